#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// The log of one Convert run as it grows. Room is always kept at its end for the texts that
// close a step ("...Done", "...Fail!") and for the summary, so that a run that runs out of memory
// still closes the step at hand and ends with its summary.
class RunLog {
public:
    // Makes the room kept at the end; false when even that much memory cannot be had.
    bool Start() noexcept;

    const std::string& Text() const { return text_; }

    // Appends `label` and then `path`, with each control character of the path escaped (see
    // ShownPath), and makes the room kept at the end anew. Throws std::bad_alloc when memory for
    // that cannot be had; the log is then as it was.
    void Open(std::string_view label, std::string_view path);

    // Appends `first` and `second` from the room kept, never asking for memory, when room for the
    // summary stays after them; false (and nothing appended) when it would not.
    bool Close(std::string_view first, std::string_view second = {}) noexcept;

    // Appends the summary line (shorter than kSummaryRoom) from the room kept.
    void End(std::string_view summary) noexcept;

    // Replaces the whole text by `text` (shorter than kSummaryRoom).
    void Replace(std::string_view text) noexcept;

    // A path as the log shows it: each control character (bytes 0x01 to 0x1F, and 0x7F) as "\x"
    // and two upper-case hex digits, every other byte as it is.
    static std::string ShownPath(std::string_view path);

    // Writes `text` to `stream` escaped as ShownPath escapes a path, without asking for memory.
    static void PrintShown(std::FILE* stream, std::string_view text);

    static constexpr std::size_t kSummaryRoom = 128;

private:
    // Room for a closing text, for a step opened and failed at once ("Saving: ...Fail!"), and
    // for the summary.
    static constexpr std::size_t kRoom = 256;

    static bool IsControl(unsigned char c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }
    static std::size_t ShownLength(std::string_view path);
    // Appends ShownPath(path) to `out`, whose capacity must already hold it.
    static void AppendShown(std::string& out, std::string_view path);
    // `c` as "\x" and two hex digits, into `out`.
    static void EscapeInto(unsigned char c, char out[4]);

    std::string text_;
};
