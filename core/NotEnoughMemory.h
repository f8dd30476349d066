#pragma once

namespace quorrel {

// The reason given, in the log, on standard error and by LastError(), for whatever fails when
// memory runs out.
inline constexpr char kNotEnoughMemory[] = "not enough memory";

}  // namespace quorrel
