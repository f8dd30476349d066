#pragma once

#include <string>
#include <string_view>

// Writes a file so that its target holds either the old content or the whole new one.
class SaveFile {
public:
    // Makes `bytes` the whole content of the file `target` (a UTF-8 path). Returns true on
    // success; on failure false, with `reason` saying why in words for a user, and an existing
    // target keeps its content wherever it could be kept.
    //
    // The bytes go into a new file in the target's folder that has no name until every byte is
    // written (where the system cannot do that, a short hidden name of fixed length), and which
    // is then renamed over the target. An existing target's owner, group and mode are given to
    // the new file first. Where a rename would not keep the file what it was (the target has
    // other hard links, its owner or group cannot be given to a new file) or the folder refuses
    // a new file while the target may be written, the target is emptied and written in place.
    //
    // A symbolic link at the target's name is replaced by the new file, never written through;
    // links among the folders of the path are followed. A target that is a folder, a pipe, a
    // device or a socket fails at once, without being opened; so does a target that exists but
    // cannot be opened for writing, or one in a folder that does not exist.
    static bool Replace(const std::string& target, std::string_view bytes, std::string& reason);
};
