/*
 * Splits paths at their last separator and rebuilds them. FileName and Folder share NameStart's
 * index, and Join reattaches a name with one "/". Automatic swaps the name's extension for ".csv",
 * and BesideTrace joins one path's folder to another path's name.
 */
#include "convert/OutputNaming.h"

namespace quorrel {

bool OutputNaming::IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

namespace {

// Index just past the last separator of `path` (0 when it has none).
std::size_t NameStart(const std::string& path) {
    // Scans backwards, so "a/b/c.lpt" gives 4 and a name without separators gives 0.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (OutputNaming::IsSeparator(path[i - 1])) return i;
    }
    return 0;
}

}  // namespace

std::string OutputNaming::FileName(const std::string& path) {
    return path.substr(NameStart(path));
}

std::string OutputNaming::Folder(const std::string& path) {
    return path.substr(0, NameStart(path));
}

std::string OutputNaming::Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    std::size_t end = folder.size();
    while (end > 0 && folder[end - 1] != ':' && IsSeparator(folder[end - 1])) --end;
    return folder.substr(0, end) + "/" + name;
}

std::string OutputNaming::Automatic(const std::string& upperPath) {
    const std::size_t dot = upperPath.rfind('.');
    // A dot before NameStart lies in a folder: "DIR.X/TRACE" gives "DIR.X/TRACE.csv", while
    // "DIR/T.LPT" gives "DIR/T.csv".
    if (dot == std::string::npos || dot < NameStart(upperPath)) return upperPath + ".csv";
    return upperPath.substr(0, dot) + ".csv";
}

std::string OutputNaming::BesideTrace(const std::string& realTracePath,
                                      const std::string& shownPath) {
    return Folder(realTracePath) + FileName(shownPath);
}

}  // namespace quorrel
