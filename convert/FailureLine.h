#pragma once

#include <string>
#include <string_view>

// One failed step of a run as a window's Copy Failures gives it: "PATH: reason" and a line feed.
// Path and reason read as the log shows names, their control characters escaped, so that each
// failure keeps to its line; a failure with no reason known reads "failed".
namespace FailureLine {
std::string Of(std::string_view path, std::string_view reason);
}  // namespace FailureLine
