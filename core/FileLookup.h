#pragma once

#include <optional>
#include <string>

// Finds the file a user named on a file system that tells case apart.
class FileLookup {
public:
    // The path as given when it exists; otherwise the existing path whose every part matches the
    // given one without regard to ASCII case (an exact match of a part is preferred); nullopt
    // when there is none.
    static std::optional<std::string> Resolve(const std::string& path);
};
