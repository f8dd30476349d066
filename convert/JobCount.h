#pragma once

#include <optional>
#include <string_view>

// How many threads a run works on: the value of a --jobs option, and its default.
class JobCount {
public:
    // The number of cores the system reports, at least 1.
    static unsigned Default();

    // `text` as a count of threads: a whole number from 1 to kMax, digits only; nothing otherwise.
    static std::optional<unsigned> Parse(std::string_view text);

    static constexpr unsigned kMax = 256;
};
