/*
 * Holds the parts of saving that need no system calls: making and recognising hidden names, the
 * once-per-folder leftover sweep, the leftover line, and Replace's checks on the target's name
 * before ReplaceFile takes over. HiddenName draws its digits from NextSuffix. Sweep is shared
 * state behind one mutex: OnLeftoverRemoved installs a handler and forgets the folders already
 * looked through, and SweepOnce records each folder's key so that its removal runs at most once
 * per installed handler.
 */
#include "core/SaveFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "core/SaveFileParts.h"
#include "core/ShownText.h"
#include "core/Utf8Path.h"

namespace quorrel {

namespace fs = std::filesystem;
using namespace SaveFileParts;

namespace {

std::uint64_t NextSuffix() {
    // Seeded once, on the first call, from the steady clock and, where the device works,
    // random_device bits. Each call then advances the one atomic state, so callers on different
    // threads never share a state.
    static std::atomic<std::uint64_t> state = [] {
        std::uint64_t seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // random_device may throw where the system has none; the clock seed alone is then used.
        try {
            std::random_device device;
            seed ^= (std::uint64_t{device()} << 32) | device();
        } catch (...) {
        }
        return seed;
    }();
    // splitmix64
    std::uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr char kHiddenPrefix[] = ".quorrel-";

// The handler told of removed leftovers, and the folders looked through since it was installed.
struct Sweep {
    std::mutex mutex;
    SaveFile::LeftoverHandler handler;
    std::set<std::string> swept;  // the folders' identities
};
Sweep sweep;

}  // namespace

bool SaveFileParts::Fail(std::string& reason, int error) {
    reason = std::strerror(error);
    return false;
}

std::string SaveFileParts::HiddenName() {
    // The prefix's 9 bytes, 16 digits and the terminator make 26, which fits in 32.
    char name[32];
    std::snprintf(name, sizeof name, "%s%016llx", kHiddenPrefix,
                  static_cast<unsigned long long>(NextSuffix()));
    return name;
}

bool SaveFileParts::IsHiddenName(const char* name) {
    constexpr std::size_t prefixLength = sizeof kHiddenPrefix - 1;
    if (std::strncmp(name, kHiddenPrefix, prefixLength) != 0) return false;
    const char* digits = name + prefixLength;
    for (int i = 0; i < 16; ++i) {
        const char c = digits[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    // The loop stops at a terminator, since it is not a hex digit, so it never reads past a short
    // name; this check turns down a longer one.
    return digits[16] == '\0';
}

void SaveFileParts::SweepOnce(const std::string& key,
                              const std::function<void(const SaveFile::LeftoverHandler&)>& remove) {
    std::lock_guard<std::mutex> lock(sweep.mutex);
    // A folder is recorded only while a handler is installed, so saves made with none installed
    // leave every folder to be swept later.
    if (!sweep.handler || !sweep.swept.insert(key).second) return;
    remove(sweep.handler);
}

SaveFile::LeftoverHandler SaveFile::OnLeftoverRemoved(LeftoverHandler handler) {
    std::lock_guard<std::mutex> lock(sweep.mutex);
    // With the set cleared, each folder is swept again at its first save under the new handler.
    sweep.swept.clear();
    return std::exchange(sweep.handler, std::move(handler));
}

void SaveFile::PrintLeftoverRemoved(std::FILE* stream, std::string_view program,
                                    std::string_view path) {
    std::fwrite(program.data(), 1, program.size(), stream);
    std::fputs(": ", stream);
    ShownText::Print(stream, path);
    std::fputs(": ", stream);
    std::fputs(kLeftoverRemoved, stream);
    std::fputc('\n', stream);
}

bool SaveFile::Replace(const std::string& target, std::string_view bytes, std::string& reason) {
    reason.clear();
    // An empty path is reported as a missing file, and a path that ends in a separator, which has
    // no file name, as a folder.
    if (target.empty()) return Fail(reason, ENOENT);
    const fs::path where = Utf8Path::ToPath(target);
    if (!where.has_filename()) return Fail(reason, EISDIR);
    return ReplaceFile(where, bytes, reason);
}

}  // namespace quorrel
