/*
 * Chooses thread counts: a default from the reported cores and a strict parse of user text, both
 * kept within 1 to kMax.
 */
#include "convert/JobCount.h"

#include <thread>

namespace quorrel {

unsigned JobCount::Default() {
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores < kMax ? cores : kMax;
}

std::optional<unsigned> JobCount::Parse(std::string_view text) {
    // Three digits keep the count under 1000, so it cannot overflow; "0" and "300" then fail the
    // range check.
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    if (count < 1 || count > kMax) return std::nullopt;
    return count;
}

}  // namespace quorrel
