#pragma once

#include <filesystem>
#include <string>

namespace quorrel {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Its name holds letters of three scripts (µ, Cyrillic, CJK).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path() / name, as a UTF-8 string; `name` is UTF-8 too.
    std::string operator/(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace quorrel
