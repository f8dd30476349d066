#include "FileLookup.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 'a' + 'A');
        if (ca != cb) return false;
    }
    return true;
}

// True when `path` names something, a link that leads nowhere included.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The entry of `folder` that matches `part` without regard to ASCII case and comes first in byte
// order, or nothing. Reads the folder once.
std::optional<std::string> FirstMatch(const fs::path& folder, const std::string& part) {
    std::optional<std::string> first;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = Utf8Path::FromPath(it->path().filename());
        if (SameIgnoringAsciiCase(name, part) && (!first || name < *first)) first = std::move(name);
    }
    return first;
}

// Each part in turn: the exact spelling where it exists, else the first match in byte order.
// Nothing is tried again with another choice, so the cost follows what the folders hold, not the
// number of ways to spell the path.
std::optional<std::string> Lookup(const std::string& path) {
    const fs::path given = Utf8Path::ToPath(path);
    if (Exists(given)) return path;
    fs::path found = given.root_path();
    for (const fs::path& part : given.relative_path()) {
        if (part.empty()) {  // a trailing separator: what it follows must be a folder
            std::error_code ec;
            if (!fs::is_directory(found, ec)) return std::nullopt;
            found /= part;
            continue;
        }
        if (part == "." || part == ".." || Exists(found / part)) {
            found /= part;
            continue;
        }
        const std::optional<std::string> match = FirstMatch(found, Utf8Path::FromPath(part));
        if (!match) return std::nullopt;
        found /= Utf8Path::ToPath(*match);
    }
    // A file used as a folder on the way is refused here, as the system refuses it.
    if (!Exists(found)) return std::nullopt;
    return Utf8Path::FromPath(found);
}

}  // namespace

std::optional<std::string> FileLookup::Resolve(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        return Lookup(path);
    } catch (const std::exception&) {
        return std::nullopt;  // out of memory, or a name the file system cannot represent
    }
}
