/*
 * Tells trace names by their extension: Is checks the last four bytes without regard to case, and
 * UpperCaseAndCheck rewrites the path and searches it.
 */
#include "core/TraceName.h"

#include <cstring>

namespace quorrel {

bool TraceName::Is(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    // Setting bit 0x20 folds ASCII upper case to lower.
    return tail[0] == '.' && (tail[1] | 0x20) == 'l' && (tail[2] | 0x20) == 'p' &&
           (tail[3] | 0x20) == 't';
}

bool TraceName::UpperCaseAndCheck(char* path) {
    for (char* c = path; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return std::strstr(path, ".LPT") != nullptr;
}

}  // namespace quorrel
