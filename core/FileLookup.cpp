#include "FileLookup.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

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

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) || fs::exists(path, ec);
}

// Names in `folder` that match `part` without regard to case: the exact one first, then the
// others in sorted order.
std::vector<fs::path> Candidates(const fs::path& folder, const fs::path& part) {
    std::vector<fs::path> found;
    const fs::path exact = folder / part;
    if (Exists(exact)) found.push_back(exact);
    const std::string wanted = part.string();
    std::vector<fs::path> others;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path name = it->path().filename();
        const std::string text = name.string();
        if (text != wanted && SameIgnoringAsciiCase(text, wanted)) others.push_back(folder / name);
    }
    std::sort(others.begin(), others.end());
    found.insert(found.end(), others.begin(), others.end());
    return found;
}

// Depth first over the parts from `index` on, below `folder`.
std::optional<fs::path> Walk(const fs::path& folder, const std::vector<fs::path>& parts,
                             std::size_t index) {
    if (index == parts.size()) return folder;
    const fs::path& part = parts[index];
    if (part == "." || part == "..") return Walk(folder / part, parts, index + 1);
    for (const fs::path& candidate : Candidates(folder, part)) {
        if (index + 1 < parts.size()) {
            std::error_code ec;
            if (!fs::is_directory(candidate, ec)) continue;
        }
        if (std::optional<fs::path> whole = Walk(candidate, parts, index + 1)) return whole;
    }
    return std::nullopt;
}

std::optional<std::string> Lookup(const std::string& path) {
    const fs::path given(path);
    if (Exists(given)) return path;
    std::vector<fs::path> parts;
    for (const fs::path& part : given.relative_path()) {
        if (!part.empty()) parts.push_back(part);
    }
    if (parts.empty()) return std::nullopt;
    const std::optional<fs::path> found = Walk(given.root_path(), parts, 0);
    if (!found) return std::nullopt;
    return found->string();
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
