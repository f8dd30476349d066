#pragma once

#include <string>
#include <string_view>

// Writes a file beside its target and replaces the target only when every byte is written.
class SaveFile {
public:
    // Makes `bytes` the whole content of the file `target`. The bytes go into a new file with a
    // unique name in the target's folder, which is renamed over the target once every byte has
    // been written, flushed and closed. On any failure the new file is removed, an existing target
    // keeps its content, and the result is false. A target that is a folder, that lies in a
    // folder that does not exist, or that exists but cannot be opened for writing is a failure.
    // A symbolic link is followed: the file it names is replaced. An existing target that is no
    // regular file (a device, a pipe) is written in place.
    static bool Replace(const std::string& target, std::string_view bytes);
};
