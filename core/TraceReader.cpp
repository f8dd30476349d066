#include "core/TraceReader.h"

#include <cstdio>
#include <memory>
#include <new>

#include "core/BigEndian.h"
#include "core/BlockBuffer.h"
#include "core/ByteReader.h"
#include "core/TraceFile.h"

namespace quorrel {

namespace {

constexpr std::uint32_t kFileMagic = 0xFD6E7F7A;
constexpr std::uint32_t kBlockMagic = 0x49B0F6AE;
constexpr std::uint32_t kBlockKind = 2;
constexpr char kNotATrace[] = "the file header is not a trace's: ";

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

template <std::size_t N>
void DecodeWords(std::span<const unsigned char, 4 * N> bytes, std::uint32_t (&words)[N]) {
    for (std::size_t i = 0; i < N; ++i) words[i] = BigEndian::Word(bytes.data() + 4 * i);
}

// What a read that failed means: the system's text, or bytes that the end of the source cuts off.
std::string ReadFault(const std::string& systemText, std::string cutOff) {
    return systemText.empty() ? cutOff : "the file cannot be read: " + systemText;
}

// Reads and checks the file header; false with the reason otherwise.
template <typename Source>
bool ReadFileHeader(Source& source, TraceReader::FileHeader& header, std::string& error) {
    unsigned char bytes[TraceReader::kFileHeaderLength];
    std::string readError;
    if (!source.Read(bytes, sizeof bytes, readError)) {
        const unsigned long long size = source.Size();
        error = ReadFault(readError,
                          Format("%sthe file has %llu byte%s, fewer than %zu", kNotATrace, size,
                                 size == 1 ? "" : "s", TraceReader::kFileHeaderLength));
        return false;
    }
    header = TraceReader::DecodeFileHeader(bytes);
    error = TraceReader::FileHeaderFault(header);
    return error.empty();
}

enum class Step { Done, End, Failed, NoMemory };

// Reads the next block header: End when the source cannot fill it whole. `readError` is the
// walk's own, kept from one header to the next.
template <typename Source>
Step ReadBlockHeader(Source& source, TraceReader::BlockHeader& header, std::string& readError,
                     std::string& error) {
    unsigned char bytes[TraceReader::kBlockHeaderLength];
    if (!source.Read(bytes, sizeof bytes, readError)) {
        if (readError.empty()) return Step::End;
        error = ReadFault(readError, {});
        return Step::Failed;
    }
    header = TraceReader::DecodeBlockHeader(bytes);
    return Step::Done;
}

// Reads the arrays of the valid block `header`, the `index`-th visited, into two buffers and
// decodes them into `points`. Arrays that the source cannot fill whole fail the load.
template <typename Source>
Step ReadArrays(Source& source, const TraceReader::BlockHeader& header, std::uint32_t index,
                std::vector<TracePoint>& points, std::string& readError, std::string& error) {
    source.Skip(header.HeaderLength() -
                static_cast<std::uint32_t>(TraceReader::kBlockHeaderLength));
    const std::size_t count = static_cast<std::size_t>(header.PointCount());
    if (count == 0) {  // an empty block has no arrays to hold or read, wherever it lies
        points.clear();
        return Step::Done;
    }
    const std::size_t arrayBytes = count * 4;
    std::unique_ptr<unsigned char[]> x = BlockBuffer::Obtain(arrayBytes);
    std::unique_ptr<unsigned char[]> y;
    if (x) y = BlockBuffer::Obtain(arrayBytes);
    if (!y) return Step::NoMemory;
    const std::uint64_t remaining = source.Remaining();
    if (!source.Read(x.get(), arrayBytes, readError) ||
        !source.Read(y.get(), arrayBytes, readError)) {
        error = ReadFault(readError,
                          Format("block %u's arrays are cut off by the end of the file: they "
                                 "need %llu bytes, %llu remain",
                                 index, static_cast<unsigned long long>(2 * arrayBytes),
                                 static_cast<unsigned long long>(remaining)));
        return Step::Failed;
    }
    TraceReader::DecodeArrays(x.get(), y.get(), count, points);
    return Step::Done;
}

}  // namespace

bool TraceReader::BlockHeader::IsValid() const {
    return HeaderLength() >= kBlockHeaderLength && words[3] == kBlockKind && words[4] == 0 &&
           words[6] == kBlockMagic && PointCount() >= 0 && PointCount() <= kMaxPointCount;
}

TraceReader::FileHeader TraceReader::DecodeFileHeader(
    std::span<const unsigned char, kFileHeaderLength> bytes) {
    FileHeader header;
    DecodeWords(bytes, header.words);
    return header;
}

TraceReader::BlockHeader TraceReader::DecodeBlockHeader(
    std::span<const unsigned char, kBlockHeaderLength> bytes) {
    BlockHeader header;
    DecodeWords(bytes, header.words);
    return header;
}

std::string TraceReader::FileHeaderFault(const FileHeader& header) {
    const std::uint32_t* words = header.words;
    if (words[3] != kFileMagic) {
        return kNotATrace + Format("its magic word is 0x%08X, not 0x%08X", words[3], kFileMagic);
    }
    if (words[0] != 0) return kNotATrace + Format("its first word is 0x%08X, not 0", words[0]);
    if (header.FirstBlockOffset() < kFileHeaderLength) {
        return kNotATrace + Format("its first block offset is %u, less than %zu",
                                   header.FirstBlockOffset(), kFileHeaderLength);
    }
    if (header.BlockCount() == 0) return "the file header's block count is 0";
    return {};
}

void TraceReader::DecodeArrays(const unsigned char* x, const unsigned char* y, std::size_t count,
                               std::vector<TracePoint>& points) {
    points.resize(count);  // keeps what it held if the memory cannot be had
    for (std::size_t k = 0; k < count; ++k) {
        points[k].xHz = BigEndian::FloatFromBits(BigEndian::Word(x + 4 * k));
        points[k].yMilliDbHz = BigEndian::SignedFromBits(BigEndian::Word(y + 4 * k));
    }
}

template <typename Source>
TraceReader::Result TraceReader::Read(Source& source, std::vector<TracePoint>& points) {
    Result result;
    try {
        FileHeader file;
        if (!ReadFileHeader(source, file, result.error)) return result;

        source.MoveTo(file.FirstBlockOffset());
        std::string readError;
        std::uint32_t visited = 0;
        // At most blockCount rounds, the counter never wraps; a block header that the source
        // cannot fill whole ends the visit.
        for (std::uint32_t i = 1;; ++i) {
            BlockHeader block;
            const Step header = ReadBlockHeader(source, block, readError, result.error);
            if (header == Step::Failed) return result;
            if (header == Step::End) break;
            ++visited;
            // An invalid header is followed right away by the next one: nothing is skipped.
            if (block.IsValid()) {
                switch (ReadArrays(source, block, i, points, readError, result.error)) {
                    case Step::Done:
                        result.hasBlock = true;
                        break;
                    case Step::NoMemory:
                        result.outcome = Outcome::NoMemory;
                        return result;
                    default:
                        return result;
                }
            }
            if (i == file.BlockCount()) break;
        }
        if (!result.hasBlock) {
            result.error = Format("no block is valid: %u block header%s visited", visited,
                                  visited == 1 ? "" : "s");
            return result;
        }
        result.outcome = Outcome::Loaded;
    } catch (const std::bad_alloc&) {
        result.outcome = Outcome::NoMemory;
    }
    return result;
}

template TraceReader::Result TraceReader::Read(TraceFile&, std::vector<TracePoint>&);
template TraceReader::Result TraceReader::Read(ByteReader&, std::vector<TracePoint>&);

}  // namespace quorrel
