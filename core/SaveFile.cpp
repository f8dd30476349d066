#include "SaveFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// Opens `path` with the stdio `mode` ("wbx": a new file only; "wb": in place; "ab": append).
std::FILE* Open(const fs::path& path, const char* mode) {
#ifdef _WIN32
    wchar_t wideMode[4] = {};
    for (int i = 0; i < 3 && mode[i] != '\0'; ++i) wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfopen(path.c_str(), wideMode);
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Writes every byte, flushes and closes `file`; false when any step fails.
bool WriteAndClose(std::FILE* file, std::string_view bytes) {
    bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::ferror(file) == 0 && written;
    return std::fclose(file) == 0 && written;
}

// Opens an existing file for appending, which writes nothing and proves it may be written.
bool CanWrite(const fs::path& path) {
    std::FILE* file = Open(path, "ab");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::uint64_t NextSuffix() {
    static std::uint64_t state = [] {
        std::uint64_t seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (std::uint64_t{device()} << 32) | device();
        } catch (...) {
        }
        return seed;
    }();
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Creates a new file beside `target`; returns its path and stream, or a null stream.
std::FILE* CreateBeside(const fs::path& target, fs::path& created) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(NextSuffix()));
        fs::path candidate = target;
        candidate += suffix;
        errno = 0;
        if (std::FILE* file = Open(candidate, "wbx")) {
            created = candidate;
            return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace

bool SaveFile::Replace(const std::string& target, std::string_view bytes) {
    if (target.empty()) return false;
    std::error_code ec;
    fs::path where(target);
    if (!where.has_filename()) return false;
    if (fs::is_symlink(fs::symlink_status(where, ec))) {
        fs::path real = fs::weakly_canonical(where, ec);
        if (!ec) where = real;
    }
    const fs::file_status existing = fs::status(where, ec);
    if (fs::is_directory(existing)) return false;
    const bool exists = fs::exists(existing);
    if (exists && !fs::is_regular_file(existing)) {
        // Not a file on disk (a device such as the null device, a pipe): there is nothing to
        // replace and nothing to keep, so the bytes go straight into it.
        std::FILE* file = Open(where, "wb");
        return file != nullptr && WriteAndClose(file, bytes);
    }
    if (exists && !CanWrite(where)) return false;

    fs::path temporary;
    std::FILE* file = CreateBeside(where, temporary);
    if (file == nullptr) return false;
    const bool written = WriteAndClose(file, bytes);
    if (written && exists) {
        fs::permissions(temporary, existing.permissions(), ec);  // keep the target's own mode
    }
    if (written) {
        fs::rename(temporary, where, ec);
        if (!ec) return true;
    }
    fs::remove(temporary, ec);
    return false;
}
