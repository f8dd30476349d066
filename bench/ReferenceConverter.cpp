// A plain converter written with the C library alone, as a yardstick for quorrel-convert: fread
// the words of each trace, fprintf every point.
//   reference_converter IN_FOLDER OUT_FOLDER
// converts every IN_FOLDER/*.lpt into OUT_FOLDER/NAME.csv (the same bytes quorrel-convert writes).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace quorrel {

namespace {

// Reads four bytes big-endian: 12 34 56 78 gives 0x12345678.
std::uint32_t Word(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool Convert(const std::string& in, const std::string& out) {
    std::FILE* file = std::fopen(in.c_str(), "rb");
    if (!file) return false;
    // Sized for a 28-byte block header; the 24-byte file header reuses it.
    unsigned char header[28];
    if (std::fread(header, 1, 24, file) != 24 || Word(header) != 0 ||
        Word(header + 12) != 0xFD6E7F7A) {
        std::fclose(file);
        return false;
    }
    // The word at offset 4 is where the first block starts, and the one at 16 is how many blocks
    // follow.
    std::fseek(file, static_cast<long>(Word(header + 4)), SEEK_SET);
    const std::uint32_t blocks = Word(header + 16);
    std::uint32_t count = 0;
    unsigned char* x = nullptr;
    unsigned char* y = nullptr;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        if (std::fread(header, 1, 28, file) != 28) break;
        const std::uint32_t n = Word(header + 8);
        // A block is taken only with a first word of at least 28, a 2 at offset 12, the fixed
        // marker at 24 and at most 32,000 points.
        if (Word(header) < 28 || Word(header + 12) != 2 || Word(header + 24) != 0x49B0F6AE ||
            n > 32000) {
            continue;
        }
        std::fseek(file, static_cast<long>(Word(header) - 28), SEEK_CUR);
        std::free(x);
        std::free(y);
        // Each taken block replaces the one before, so only the last is written. n + 1 keeps the
        // size nonzero, so even an empty block leaves x set, and zeroing makes words a short read
        // misses decode as 0.
        x = static_cast<unsigned char*>(std::calloc(n + 1, 4));
        y = static_cast<unsigned char*>(std::calloc(n + 1, 4));
        std::fread(x, 4, n, file);
        std::fread(y, 4, n, file);
        count = n;
    }
    std::fclose(file);
    // When no block was taken, no CSV is created.
    if (!x) return false;
    std::FILE* csv = std::fopen(out.c_str(), "wb");
    if (csv) {
        std::fprintf(csv, "X (Hz),Y (dB/Hz)\r\n");
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t bits = Word(x + 4 * k);
            float hz;
            std::memcpy(&hz, &bits, sizeof hz);
            // Y holds signed thousandths: 0xFFFE7960 is -100000, printed as -100.000000.
            const auto milli = static_cast<std::int32_t>(Word(y + 4 * k));
            std::fprintf(csv, "%f, %f\r\n", static_cast<double>(hz), milli / 1000.0);
        }
        std::fclose(csv);
    }
    std::free(x);
    std::free(y);
    return csv != nullptr;
}

}  // namespace

}  // namespace quorrel

int main(int argc, char** argv) {
    using namespace quorrel;
    if (argc != 3) {
        std::fputs("Usage: reference_converter IN_FOLDER OUT_FOLDER\n", stderr);
        return 2;
    }
    int failures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        const std::string name = entry.path().filename().string();
        // The suffix test is case-sensitive, so "A.LPT" is skipped.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".lpt") != 0) continue;
        std::string stem = name.substr(0, name.size() - 4);
        // Only ASCII letters are upper-cased: "run0001.lpt" becomes OUT_FOLDER/RUN0001.csv.
        for (char& c : stem) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (!Convert(entry.path().string(), std::string(argv[2]) + "/" + stem + ".csv")) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
