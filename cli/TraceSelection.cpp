#include "TraceSelection.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <new>
#include <system_error>

#include "FailureLine.h"
#include "FileLookup.h"
#include "OutputNaming.h"
#include "RunLog.h"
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
    std::error_code ec;
    fs::directory_iterator it(Utf8Path::ToPath(folder), ec);
    const fs::directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = Utf8Path::FromPath(it->path().filename());
        if (!EndsInLpt(name)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        names.push_back(std::move(name));
    }
    if (ec) {
        error = ec.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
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
    if (!fs::is_directory(Utf8Path::ToPath(path), ec)) {
        const auto found = FileLookup::Resolve(path);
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
        std::fputs("quorrel-convert: no trace files (*.lpt) in folder ", errors);
        RunLog::PrintShown(errors, path);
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
