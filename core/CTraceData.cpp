#include "CTraceData.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "BigEndian.h"
#include "BlockBuffer.h"
#include "CsvText.h"
#include "FileLookup.h"
#include "FolderListings.h"
#include "SaveFile.h"
#include "TraceFile.h"
#include "WarningHook.h"

namespace {

constexpr char kCaption[] = "Error";
constexpr char kNameMessage[] = "Please specify a filename";
constexpr char kMemoryMessage[] = "Not enough memory\n";

constexpr std::uint32_t kFileMagic = 0xFD6E7F7A;
constexpr std::uint32_t kBlockMagic = 0x49B0F6AE;
constexpr std::uint32_t kFileHeaderLength = 24;
constexpr std::uint32_t kBlockHeaderLength = 28;
constexpr std::uint32_t kBlockKind = 2;
constexpr std::int32_t kMaxPointCount = 32000;

// Why a load or a save failed, as LastError() tells it.
constexpr char kNoNameReason[] = "no file name was given";
constexpr char kNoExtensionReason[] = "the name does not contain \".LPT\"";
constexpr char kMemoryReason[] = "not enough memory";

void UpperCaseInPlace(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Opens the file the caller named: the name as given, else the one found without regard to case.
// On failure `reason` says why the name as given could not be opened, or why the one found could
// not.
bool OpenChosen(TraceFile& file, const std::string& chosen, std::string& reason) {
    if (file.Open(chosen, reason)) return true;
    const std::optional<std::string> found = FileLookup::Resolve(chosen);
    if (!found || *found == chosen) return false;
    return file.Open(*found, reason);
}

struct Words {
    explicit Words(const unsigned char* bytes) : bytes_(bytes) {}
    std::uint32_t operator[](int index) const { return BigEndian::Word(bytes_ + 4 * index); }
    const unsigned char* bytes_;
};

// Why a file header is not a trace's, or empty when it is one.
std::string FileHeaderFault(const Words& file) {
    const char* prefix = "the file header is not a trace's: ";
    if (file[3] != kFileMagic) {
        return prefix + Format("its magic word is 0x%08X, not 0x%08X", file[3], kFileMagic);
    }
    if (file[0] != 0) return prefix + Format("its first word is 0x%08X, not 0", file[0]);
    if (file[1] < kFileHeaderLength) {
        return prefix +
               Format("its first block offset is %u, less than %u", file[1], kFileHeaderLength);
    }
    if (file[4] == 0) return "the file header's block count is 0";
    return {};
}

// What a read that failed means: the system's text, or bytes that the end of the file cuts off.
std::string ReadFault(const std::string& systemText, const std::string& cutOff) {
    return systemText.empty() ? cutOff : "the file cannot be read: " + systemText;
}

}  // namespace

bool CTraceData::LoadTrace(char* path) {
    lastError_.clear();
    if (path == nullptr) {
        lastError_ = kNoNameReason;
        WarningHook::Show(kNameMessage, kCaption);
        return false;
    }
    // The points of the last valid block so far; `points` takes them only when the load ends
    // well, or when a memory failure ends it after an earlier block.
    std::vector<TracePoint> delivered;
    bool found = false;
    try {
        const std::string chosen(path);  // the name as the caller chose it, before upper-casing
        UpperCaseInPlace(path);
        if (std::strstr(path, ".LPT") == nullptr) {
            lastError_ = kNoExtensionReason;
            WarningHook::Show(kNameMessage, kCaption);
            return false;
        }

        TraceFile input;
        if (!OpenChosen(input, chosen, lastError_)) return false;

        std::string readError;
        unsigned char fileHeader[kFileHeaderLength];
        if (!input.Read(fileHeader, sizeof fileHeader, readError)) {
            lastError_ = ReadFault(
                readError, Format("the file header is not a trace's: the file has %llu byte%s, "
                                  "fewer than %u",
                                  static_cast<unsigned long long>(input.Size()),
                                  input.Size() == 1 ? "" : "s", kFileHeaderLength));
            return false;
        }
        const Words file(fileHeader);
        lastError_ = FileHeaderFault(file);
        if (!lastError_.empty()) return false;
        const std::uint32_t blockCount = file[4];

        input.MoveTo(file[1]);
        std::uint32_t visited = 0;
        for (std::uint32_t i = 1;; ++i) {
            unsigned char blockHeader[kBlockHeaderLength];
            // A block header that the file cannot fill whole ends the visit.
            if (!input.Read(blockHeader, sizeof blockHeader, readError)) {
                if (!readError.empty()) {
                    lastError_ = ReadFault(readError, {});
                    return false;
                }
                break;
            }
            ++visited;
            const Words block(blockHeader);
            const std::uint32_t headerLength = block[0];
            const std::int32_t pointCount = BigEndian::SignedFromBits(block[2]);
            const bool valid = headerLength >= kBlockHeaderLength && block[3] == kBlockKind &&
                               block[4] == 0 && block[6] == kBlockMagic && pointCount >= 0 &&
                               pointCount <= kMaxPointCount;
            // An invalid header is followed right away by the next one: nothing is skipped.
            if (valid) {
                input.Skip(headerLength - kBlockHeaderLength);
                const std::size_t count = static_cast<std::size_t>(pointCount);
                const std::size_t arrayBytes = count * 4;
                std::unique_ptr<unsigned char[]> x, y;
                if (count != 0) {  // an empty block has no arrays to hold
                    x = BlockBuffer::Obtain(arrayBytes);
                    if (x) y = BlockBuffer::Obtain(arrayBytes);
                    if (!y) {
                        if (found) points.swap(delivered);
                        lastError_ = kMemoryReason;
                        WarningHook::Show(kMemoryMessage, kCaption);
                        return false;
                    }
                }
                // Arrays that the file cannot fill whole make the load fail.
                const std::uint64_t remaining = input.Remaining();
                if (!input.Read(x.get(), arrayBytes, readError) ||
                    !input.Read(y.get(), arrayBytes, readError)) {
                    lastError_ = ReadFault(
                        readError,
                        Format("block %u's arrays are cut off by the end of the file: they need "
                               "%llu bytes, %llu remain",
                               i, static_cast<unsigned long long>(2 * arrayBytes),
                               static_cast<unsigned long long>(remaining)));
                    return false;
                }

                delivered.resize(count);  // keeps what it held if the memory cannot be had
                const Words xWords(x.get());
                const Words yWords(y.get());
                for (std::size_t k = 0; k < count; ++k) {
                    delivered[k].xHz = BigEndian::FloatFromBits(xWords[static_cast<int>(k)]);
                    delivered[k].yMilliDbHz =
                        BigEndian::SignedFromBits(yWords[static_cast<int>(k)]);
                }
                found = true;
            }
            if (i == blockCount) break;
        }
        if (!found) {
            lastError_ = Format("no block is valid: %u block header%s visited", visited,
                                visited == 1 ? "" : "s");
            return false;
        }
        points.swap(delivered);
        return true;
    } catch (const std::bad_alloc&) {
        if (found) points.swap(delivered);
        lastError_ = kMemoryReason;
        WarningHook::Show(kMemoryMessage, kCaption);
        return false;
    } catch (const std::exception& e) {
        lastError_ = std::string("the file cannot be read: ") + e.what();
        return false;
    }
}

bool CTraceData::SaveCsv(const char* path) const {
    return Save(path, nullptr);
}

bool CTraceData::SaveCsv(const char* path, const std::string& csv) const {
    return Save(path, &csv);
}

bool CTraceData::Save(const char* path, const std::string* csv) const {
    lastError_.clear();
    try {
        if (path == nullptr) {
            lastError_ = kNoNameReason;
            return false;
        }
        const bool saved = csv != nullptr
                               ? SaveFile::Replace(path, *csv, lastError_)
                               : SaveFile::Replace(path, CsvText::Format(points), lastError_);
        FolderListings::Added(path);  // a lookup later in the run must find the new CSV
        return saved;
    } catch (const std::exception& failure) {
        try {
            const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
            lastError_ = memory ? kMemoryReason : failure.what();
        } catch (const std::bad_alloc&) {  // no memory left even for the reason
        }
        return false;
    }
}
