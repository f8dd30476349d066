#pragma once

#include <string>
#include <vector>

namespace quorrel {

// The trace files that a folder stands for, wherever a folder is given in place of traces (on
// the command line, dropped on the window): the files directly inside it whose names end in
// ".lpt" in any case, in byte order of their names.
namespace TraceFolder {
enum class Result {
    NotAFolder,  // `path` names no folder; nothing was added
    Listed,      // the folder's traces were added (none when it holds none)
    Unreadable,  // the folder cannot be read (`error` says why); nothing was added
};

// When `path` names a folder (as typed, or in another case where case tells names apart),
// appends its traces to `files`, each as FOLDER/NAME with one "/" between, FOLDER spelled as
// on disk. A folder is taken whole or not at all: on std::bad_alloc `files` is as it was.
Result Add(const std::string& path, std::vector<std::string>& files, std::string& error);

// The names ending in ".lpt" in any case of the entries directly inside `folder` that are no
// folders (a link that leads nowhere, a pipe or a socket among them: each fails its load with
// its reason), sorted, from the run's listing of it; false when the folder cannot be read
// (`error` then says why).
bool List(const std::string& folder, std::vector<std::string>& names, std::string& error);
}  // namespace TraceFolder

}  // namespace quorrel
