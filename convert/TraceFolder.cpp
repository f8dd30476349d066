#include "convert/TraceFolder.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "convert/OutputNaming.h"
#include "core/FileLookup.h"
#include "core/FolderListings.h"
#include "core/TraceName.h"
#include "core/Utf8Path.h"

namespace quorrel {

namespace fs = std::filesystem;

bool TraceFolder::List(const std::string& folder, std::vector<std::string>& names,
                       std::string& error) {
    // The run's one listing of the folder, already in byte order. Every entry with a trace's name
    // is taken but a folder: one that is no regular file (a link that leads nowhere, a pipe, a
    // socket) fails its load with its reason.
    const auto all = FolderListings::Names(folder, error);
    if (!all) return false;
    const fs::path where = Utf8Path::ToPath(folder);
    for (const std::string& name : *all) {
        if (!TraceName::Is(name)) continue;
        std::error_code ec;
        if (fs::is_directory(where / Utf8Path::ToPath(name), ec)) continue;
        names.push_back(name);
    }
    return true;
}

TraceFolder::Result TraceFolder::Add(const std::string& path, std::vector<std::string>& files,
                                     std::string& error) {
    std::error_code ec;
    std::string real = path;  // the folder as it is spelled on disk
    const fs::file_status status = fs::status(Utf8Path::ToPath(path), ec);
    if (!fs::is_directory(status)) {
        // A file, or a PATH that cannot be examined as given: it is loaded (and fails) as named,
        // unless it is a folder typed in another case.
        const auto found = ec ? FileLookup::Resolve(path) : std::nullopt;
        if (!found || !fs::is_directory(Utf8Path::ToPath(*found), ec)) return Result::NotAFolder;
        real = *found;
    }
    std::vector<std::string> names;
    if (!List(real, names, error)) return Result::Unreadable;
    // Under the folder's own spelling, each file opens as named, with no lookup.
    for (std::string& name : names) name = OutputNaming::Join(real, name);
    files.reserve(files.size() + names.size());
    files.insert(files.end(), std::make_move_iterator(names.begin()),
                 std::make_move_iterator(names.end()));
    return Result::Listed;
}

}  // namespace quorrel
