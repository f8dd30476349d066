#include "cli/TraceSelection.h"

#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "convert/FailureLine.h"
#include "convert/TraceFolder.h"
#include "core/FileLookup.h"
#include "core/NotEnoughMemory.h"
#include "core/ShownText.h"
#include "core/Utf8Path.h"

namespace quorrel {

namespace fs = std::filesystem;

namespace {

// Adds what `path` stands for to `files`; throws std::bad_alloc with `files` as it was.
void Add(const std::string& path, std::vector<std::string>& files, std::FILE* errors,
         bool& failed) {
    const std::size_t before = files.size();
    std::string error;
    switch (TraceFolder::Add(path, files, error)) {
        case TraceFolder::Result::NotAFolder:
            files.push_back(path);
            break;
        case TraceFolder::Result::Unreadable:
            FailureLine::Print(errors, path, "the folder cannot be read: " + error);
            failed = true;
            break;
        case TraceFolder::Result::Listed:
            if (files.size() == before) {
                std::fprintf(errors, "%s: no trace files (*.lpt) in folder ",
                             FailureLine::Program());
                ShownText::Print(errors, path);
                std::fputc('\n', errors);
            }
            break;
    }
}

}  // namespace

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
            FailureLine::Print(errors, path, kNotEnoughMemory);
            failed = true;
        }
    }
    return files;
}

}  // namespace quorrel
