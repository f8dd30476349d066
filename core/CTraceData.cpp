#include "CTraceData.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <ios>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "BigEndian.h"
#include "BlockBuffer.h"
#include "CsvText.h"
#include "FileLookup.h"
#include "SaveFile.h"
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

// A trace file read front to back. The position is an unsigned 64-bit count of bytes from the
// start and only moves forward; a read succeeds only when the file holds every byte it asks for,
// and none starts beyond the end of the file as it was when opened.
class TraceInput {
public:
    TraceInput(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}

    void MoveTo(std::uint64_t position) {
        position_ = position;
        seekPending_ = true;
    }
    void Skip(std::uint32_t bytes) { MoveTo(position_ + bytes); }

    bool Read(unsigned char* out, std::uint64_t bytes) {
        if (bytes == 0) return true;
        if (position_ > size_ || bytes > size_ - position_) return false;
        if (seekPending_) {
            in_.seekg(static_cast<std::streamoff>(position_), std::ios::beg);
            if (!in_) return false;
            seekPending_ = false;
        }
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(bytes));
        if (in_.gcount() != static_cast<std::streamsize>(bytes)) return false;
        position_ += bytes;
        return true;
    }

private:
    std::ifstream& in_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    bool seekPending_ = false;
};

void UpperCaseInPlace(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

// Opens the file the caller named: the name as given, else the one found without regard to case.
bool OpenChosen(std::ifstream& in, const std::string& chosen) {
    in.open(chosen, std::ios::binary);
    if (in.is_open()) return true;
    const std::optional<std::string> found = FileLookup::Resolve(chosen);
    if (!found || *found == chosen) return false;
    in.open(*found, std::ios::binary);
    return in.is_open();
}

// The file's length in bytes, or nothing when it cannot be told (the file cannot be read then).
std::optional<std::uint64_t> LengthOf(std::ifstream& in) {
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || end < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

struct Words {
    explicit Words(const unsigned char* bytes) : bytes_(bytes) {}
    std::uint32_t operator[](int index) const { return BigEndian::Word(bytes_ + 4 * index); }
    const unsigned char* bytes_;
};

}  // namespace

bool CTraceData::LoadTrace(char* path) {
    if (path == nullptr) {
        WarningHook::Show(kNameMessage, kCaption);
        return false;
    }
    try {
        const std::string chosen(path);  // the name as the caller chose it, before upper-casing
        UpperCaseInPlace(path);
        if (std::strstr(path, ".LPT") == nullptr) {
            WarningHook::Show(kNameMessage, kCaption);
            return false;
        }

        std::ifstream in;
        if (!OpenChosen(in, chosen)) return false;
        const std::optional<std::uint64_t> length = LengthOf(in);
        if (!length) return false;
        TraceInput input(in, *length);

        unsigned char fileHeader[kFileHeaderLength];
        if (!input.Read(fileHeader, sizeof fileHeader)) return false;
        const Words file(fileHeader);
        const std::uint32_t firstBlockOffset = file[1];
        const std::uint32_t blockCount = file[4];
        if (file[0] != 0 || firstBlockOffset < kFileHeaderLength || file[3] != kFileMagic ||
            blockCount == 0) {
            return false;
        }

        input.MoveTo(firstBlockOffset);
        bool result = false;
        for (std::uint32_t i = 1;; ++i) {
            unsigned char blockHeader[kBlockHeaderLength];
            if (!input.Read(blockHeader, sizeof blockHeader)) break;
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
                const std::unique_ptr<unsigned char[]> x = BlockBuffer::Obtain(arrayBytes);
                if (!x) {
                    WarningHook::Show(kMemoryMessage, kCaption);
                    return false;
                }
                const std::unique_ptr<unsigned char[]> y = BlockBuffer::Obtain(arrayBytes);
                if (!y) {
                    WarningHook::Show(kMemoryMessage, kCaption);
                    return false;
                }
                // Arrays that the file cannot fill whole are no trace, and nothing can follow them.
                if (!input.Read(x.get(), arrayBytes) || !input.Read(y.get(), arrayBytes)) break;

                points.resize(count);  // leaves `points` as it was if the memory cannot be had
                const Words xWords(x.get());
                const Words yWords(y.get());
                for (std::size_t k = 0; k < count; ++k) {
                    points[k].xHz = BigEndian::FloatFromBits(xWords[static_cast<int>(k)]);
                    points[k].yMilliDbHz = BigEndian::SignedFromBits(yWords[static_cast<int>(k)]);
                }
                result = true;
            }
            if (i == blockCount) break;
        }
        return result;
    } catch (const std::bad_alloc&) {
        WarningHook::Show(kMemoryMessage, kCaption);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool CTraceData::SaveCsv(const char* path) const {
    lastError_.clear();
    try {
        if (path == nullptr) {
            lastError_ = "no file name was given";
            return false;
        }
        return SaveFile::Replace(path, CsvText::Format(points), lastError_);
    } catch (const std::exception& failure) {
        try {
            const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
            lastError_ = memory ? "not enough memory" : failure.what();
        } catch (const std::bad_alloc&) {  // no memory left even for the reason
        }
        return false;
    }
}
