#include "core/FileLookup.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "core/FolderListings.h"
#include "core/Utf8Path.h"

namespace quorrel {

namespace fs = std::filesystem;

namespace {

// True when `path` names something, a link that leads nowhere included.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The entry of `folder` that matches `part` without regard to ASCII case and comes first in byte
// order, or nothing. The run's listing of the folder serves; one that names an entry gone since
// is read anew.
std::optional<std::string> FirstMatch(const fs::path& folder, const std::string& part) {
    const std::string where = Utf8Path::FromPath(folder);
    std::optional<std::string> match = FolderListings::FirstMatch(where, part);
    if (match && !Exists(folder / Utf8Path::ToPath(*match))) {
        match = FolderListings::FirstMatch(where, part, true);
    }
    return match;
}

// Each part in turn: the exact spelling where it exists, else the first match in byte order.
// Nothing is tried again with another choice, so the cost follows what the folders hold, not the
// number of ways to spell the path.
std::optional<std::string> Lookup(const std::string& path) {
    const fs::path given = Utf8Path::ToPath(path);
    if (Exists(given)) return path;
    // Found before in this run, and still there.
    if (std::optional<std::string> earlier = FolderListings::Found(path)) {
        if (Exists(Utf8Path::ToPath(*earlier))) return earlier;
    }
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
    std::string result = Utf8Path::FromPath(found);
    FolderListings::RememberFound(path, result);
    return result;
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

}  // namespace quorrel
