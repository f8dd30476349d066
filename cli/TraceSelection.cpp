#include "TraceSelection.h"

#include <filesystem>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>

#include "FailureLine.h"
#include "FileLookup.h"
#include "FolderListings.h"
#include "OutputNaming.h"
#include "ShownText.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

bool EndsInLpt(const std::string& name) {
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'l' && (tail[2] | 0x20) == 'p' &&
           (tail[3] | 0x20) == 't';
}

}  // namespace

bool TraceSelection::ListFolder(const std::string& folder, std::vector<std::string>& names,
                                std::string& error) {
    // The run's one listing of the folder, already in byte order. Every entry with a trace's name
    // is taken but a folder: one that is no regular file (a link that leads nowhere, a pipe, a
    // socket) fails its load with its reason.
    const auto all = FolderListings::Names(folder, error);
    if (!all) return false;
    const fs::path where = Utf8Path::ToPath(folder);
    for (const std::string& name : *all) {
        if (!EndsInLpt(name)) continue;
        std::error_code ec;
        if (fs::is_directory(where / Utf8Path::ToPath(name), ec)) continue;
        names.push_back(name);
    }
    return true;
}

std::optional<std::string> TraceSelection::Unexaminable(const std::string& path) {
    std::error_code ec;
    (void)fs::status(Utf8Path::ToPath(path), ec);
    if (!ec) return std::nullopt;
    // Typed in another case: what is found there is examined. A link that leads nowhere or to
    // itself is found as it is, and fails as it would be followed.
    const std::optional<std::string> found = FileLookup::Resolve(path);
    if (found && *found != path) {
        std::error_code foundError;
        (void)fs::status(Utf8Path::ToPath(*found), foundError);
        if (!foundError) return std::nullopt;
        return foundError.message();
    }
    return ec.message();
}

std::vector<std::string> TraceSelection::Expand(const std::vector<std::string>& paths,
                                                std::FILE* errors, bool& failed) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        try {
            Add(path, files, errors, failed);
        } catch (const std::bad_alloc&) {
            FailureLine::Print(errors, path, "not enough memory");
            failed = true;
        }
    }
    return files;
}

void TraceSelection::Add(const std::string& path, std::vector<std::string>& files,
                         std::FILE* errors, bool& failed) {
    std::error_code ec;
    std::string real = path;  // the folder as it is spelled on disk
    const fs::file_status status = fs::status(Utf8Path::ToPath(path), ec);
    if (!fs::is_directory(status)) {
        // A file, or a PATH that cannot be examined as given: it is loaded (and fails) as named.
        const auto found = ec ? FileLookup::Resolve(path) : std::nullopt;
        if (!found || !fs::is_directory(Utf8Path::ToPath(*found), ec)) {
            files.push_back(path);
            return;
        }
        real = *found;
    }
    std::vector<std::string> names;
    std::string error;
    if (!ListFolder(real, names, error)) {
        FailureLine::Print(errors, path, "the folder cannot be read: " + error);
        failed = true;
        return;
    }
    if (names.empty()) {
        std::fprintf(errors, "%s: no trace files (*.lpt) in folder ", FailureLine::Program());
        ShownText::Print(errors, path);
        std::fputc('\n', errors);
        return;
    }
    // Under the folder's own spelling, each file opens as named, with no lookup. A folder is
    // taken whole or not at all.
    for (std::string& name : names) name = OutputNaming::Join(real, name);
    files.reserve(files.size() + names.size());
    files.insert(files.end(), std::make_move_iterator(names.begin()),
                 std::make_move_iterator(names.end()));
}
