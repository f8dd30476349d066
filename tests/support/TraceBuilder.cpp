/*
 * Serializes a TraceBuilder into bytes. Bytes() writes the six header words, pads up to
 * firstBlockOffset, then emits each queued piece in the order it was added. A block goes out as
 * seven header words, zero padding, all of its X words and then all of its Y words; a raw piece
 * goes out unchanged. Curve and NoisyPll make point lists for blocks, and WriteBytes, ReadFile and
 * Upper are file and path helpers the tests share.
 */
#include "tests/support/TraceBuilder.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/Utf8Path.h"

namespace quorrel {

namespace {

// Big-endian whatever the host's byte order: 0x01020304 is appended as the bytes 01 02 03 04, most
// significant first.
void PutWord(std::vector<unsigned char>& out, std::uint32_t word) {
    out.push_back(static_cast<unsigned char>(word >> 24));
    out.push_back(static_cast<unsigned char>(word >> 16));
    out.push_back(static_cast<unsigned char>(word >> 8));
    out.push_back(static_cast<unsigned char>(word));
}

// Copies the float's object representation instead of casting the pointer, which keeps to the
// aliasing rules; on IEEE-754 targets 1.0f gives 0x3F800000.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// Only Block adds to blocks_, so raw pieces never change the default block count written in the
// header.
TraceBuilder& TraceBuilder::Block(const struct Block& block) {
    pieces_.push_back({true, block, {}});
    ++blocks_;
    return *this;
}

TraceBuilder& TraceBuilder::Raw(const std::vector<unsigned char>& bytes) {
    pieces_.push_back({false, {}, bytes});
    return *this;
}

TraceBuilder& TraceBuilder::RawWord(std::uint32_t word) {
    std::vector<unsigned char> bytes;
    PutWord(bytes, word);
    return Raw(bytes);
}

std::vector<unsigned char> TraceBuilder::Bytes() const {
    std::vector<unsigned char> out;
    PutWord(out, word0);
    PutWord(out, firstBlockOffset);
    PutWord(out, word2);
    PutWord(out, fileMagic);
    // With blockCount unset, the header claims the blocks added: two Block calls and one Raw give
    // 2.
    PutWord(out, blockCount.value_or(static_cast<std::uint32_t>(blocks_)));
    PutWord(out, word5);
    // Zero-fills from byte 24 up to the offset, and the 2^26 cap keeps a huge offset from
    // allocating that much. An offset below 24 is still written as a word, but the first piece
    // starts at byte 24.
    if (firstBlockOffset > out.size() && firstBlockOffset < (1u << 26)) {
        out.resize(firstBlockOffset, 0);
    }
    for (const Piece& piece : pieces_) {
        if (!piece.isBlock) {
            out.insert(out.end(), piece.raw.begin(), piece.raw.end());
            continue;
        }
        const struct Block& b = piece.block;
        PutWord(out, b.headerLength);
        PutWord(out, b.word1);
        // A negative pointCount goes out as its two's-complement word: -1 becomes 0xFFFFFFFF.
        PutWord(out, static_cast<std::uint32_t>(
                         b.pointCount.value_or(static_cast<std::int32_t>(b.points.size()))));
        PutWord(out, b.blockKind);
        PutWord(out, b.word4);
        PutWord(out, b.word5);
        PutWord(out, b.blockMagic);
        // The seven words above take 28 bytes. A headerLength of 36 adds 8 zero bytes, and any
        // value up to 28 adds none.
        if (b.headerLength > 28 && b.headerLength < (1u << 26)) {
            out.resize(out.size() + (b.headerLength - 28), 0);
        }
        // Every point's X word comes first, then all the Y words; the arrays are not interleaved.
        // Raw X or Y words may differ in count from points and from each other.
        if (b.xWords) {
            for (std::uint32_t w : *b.xWords) PutWord(out, w);
        } else {
            for (const TracePoint& p : b.points) PutWord(out, FloatBits(p.xHz));
        }
        if (b.yWords) {
            for (std::uint32_t w : *b.yWords) PutWord(out, w);
        } else {
            for (const TracePoint& p : b.points) {
                // Y is a signed milli-dB/Hz value, so -98765 is written for -98.765 dB/Hz.
                PutWord(out, static_cast<std::uint32_t>(p.yMilliDbHz));
            }
        }
    }
    return out;
}

void TraceBuilder::Write(const std::string& path) const {
    WriteBytes(path, Bytes());
}

std::vector<TracePoint> TraceBuilder::Curve(int count, double fromHz, double toHz, double fromDb,
                                            double toDb) {
    std::vector<TracePoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // t runs from 0 to 1 across the points. With count 1 it is 0, which avoids a division by
        // zero and yields the single point fromHz.
        const double t = count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
        // Geometric spacing: with count 4 from 10 Hz to 10 MHz, t = 0, 1/3, 2/3 and 1 give 10,
        // 1e3, 1e5 and 1e7 Hz.
        const double hz = fromHz * std::pow(toHz / fromHz, t);
        // A 1/f region that flattens into a floor, with a little ripple.
        const double db = fromDb +
                          (toDb - fromDb) * (1.0 - std::exp(-4.0 * t)) / (1.0 - std::exp(-4.0)) +
                          0.35 * std::sin(k * 0.7);
        // Rounded to whole milli-dB: the first point, with t = 0 and a ripple of sin(0) = 0, is
        // -80.0 dB, which gives -80000.
        points.push_back(
            {static_cast<float>(hz), static_cast<std::int32_t>(std::lround(db * 1000))});
    }
    return points;
}

std::vector<TracePoint> TraceBuilder::NoisyPll(int count, unsigned seed) {
    // Seeding the engine from `seed` repeats the same noise on each run of a build.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<TracePoint> points;
    points.reserve(static_cast<std::size_t>(count));
    // Levels are added as powers, not as dB: two -98 dB terms sum to about -95 dB.
    const auto power = [](double db) { return std::pow(10.0, db / 10.0); };
    for (int k = 0; k < count; ++k) {
        const double t = count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
        // Spans six decades, 10 Hz to 10 MHz. With the default 16001 points, each step is 6/16000
        // = 0.000375 decade.
        const double hz = 10.0 * std::pow(1.0e6, t);
        // Falls 30 dB per decade, a 1/f^3 slope: -50 dB at 10 Hz and -80 dB at 100 Hz.
        const double closeIn = -50.0 - 30.0 * std::log10(hz / 10.0);
        // The loop's plateau, peaking a little at its bandwidth and rolling off beyond it.
        const double r = hz / 3.0e5;
        // The Gaussian in log10(r) adds up to 2.5 dB at 300 kHz, where 10*log10(1+r^4) takes 3 dB,
        // giving about -98.5 dB there. Above that frequency the level falls 40 dB per decade.
        const double plateau = -98.0 + 2.5 * std::exp(-std::pow(std::log10(r), 2) / 0.02) -
                               10.0 * std::log10(1.0 + r * r * r * r);
        double db = 10.0 * std::log10(power(closeIn) + power(plateau) + power(-158.0)) +
                    0.4 * std::sin(40.0 * t) + noise(random);
        // A point gets 25 dB more when its log frequency lies within half a step, 0.5 * 6 / (count
        // - 1) decades, of a spur's frequency. This puts each spur on the point nearest to it.
        for (double spur : {50.0, 150.0, 1.25e3, 3.7e4, 1.0e6}) {
            if (std::abs(std::log10(hz / spur)) < 0.5 * 6.0 / (count - 1)) db += 25.0;
        }
        points.push_back(
            {static_cast<float>(hz), static_cast<std::int32_t>(std::lround(db * 1000))});
    }
    return points;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // trunc replaces an existing file, and binary keeps bytes such as 0x0A from being translated.
    std::ofstream out(Utf8Path::ToPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush show up in the stream state, as well as a
    // failed open or write.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    // Reads in binary, so the CR LF pairs of a CSV reach the test unchanged.
    std::ifstream in(Utf8Path::ToPath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Changes ASCII letters only. Every byte of a multi-byte UTF-8 character is 0x80 or above and
// passes through, so µ, Ж and 测 in a temp folder's name stay as they are.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace quorrel
