#include "TraceFolder.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "FileLookup.h"
#include "OutputNaming.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

bool TraceFolder::IsTraceName(const std::string& name) {
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'l' && (tail[2] | 0x20) == 'p' &&
           (tail[3] | 0x20) == 't';
}

bool TraceFolder::List(const std::string& folder, std::vector<std::string>& names,
                       std::string& error) {
    std::error_code ec;
    fs::directory_iterator it(Utf8Path::ToPath(folder), ec);
    const fs::directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = Utf8Path::FromPath(it->path().filename());
        if (!IsTraceName(name)) continue;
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

TraceFolder::Result TraceFolder::Add(const std::string& path, std::vector<std::string>& files,
                                     std::string& error) {
    std::error_code ec;
    std::string real = path;  // the folder as it is spelled on disk
    if (!fs::is_directory(Utf8Path::ToPath(path), ec)) {
        const auto found = FileLookup::Resolve(path);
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
