#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// Turns the PATHs of the command line into the list of trace files to convert.
namespace TraceSelection {
// A file stays as it is; a folder stands for the entries directly inside it whose names end
// in ".lpt" in any case (of any kind but a folder), in byte order of their names, each as
// FOLDER/NAME with one "/" between, FOLDER spelled as on disk when it was typed in another
// case. A folder without such files is reported on `errors`. A folder that cannot be read, or a
// PATH that cannot be taken for want of memory, gives its failure line there and sets `failed`;
// the other PATHs are taken all the same.
std::vector<std::string> Expand(const std::vector<std::string>& paths, std::FILE* errors,
                                bool& failed);

// Why `path` cannot be examined (a missing folder on the way, a link loop, a folder that may
// not be entered, a name too long): the system's text when neither the path as given nor one
// found without regard to case names anything. Nothing when it names something.
std::optional<std::string> Unexaminable(const std::string& path);

}  // namespace TraceSelection

}  // namespace quorrel
