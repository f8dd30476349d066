#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Turns the PATHs of the command line into the list of trace files to convert.
class TraceSelection {
public:
    // A file stays as it is; a folder stands for the files directly inside it whose names end
    // in ".lpt" in any case, in byte order of their names, each as FOLDER/NAME with one "/"
    // between, FOLDER spelled as on disk when it was typed in another case. A folder without such
    // files, or one that cannot be read, is reported on `errors`; `unreadable` is set for the
    // latter.
    static std::vector<std::string> Expand(const std::vector<std::string>& paths, std::FILE* errors,
                                           bool& unreadable);

    // The names of the trace files directly inside `folder`, sorted; false when the folder
    // cannot be read (`error` then says why).
    static bool ListFolder(const std::string& folder, std::vector<std::string>& names,
                           std::string& error);
};
