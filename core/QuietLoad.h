#pragma once

#include <string>
#include <vector>

#include "core/TracePoint.h"

namespace quorrel {

// A load for a front end that words every failure itself (the viewer, quorrel-figures): the
// reader's message boxes are not shown, and their text stands in for a reason where the reader
// gives none.
namespace QuietLoad {
// Reads the trace at `path` (UTF-8, as LoadTrace takes it; `path` itself is not upper-cased)
// into `points`. False otherwise, with `reason` worded for a user ("No such file or
// directory", "not enough memory") and `points` as it was.
bool Load(const std::string& path, std::vector<TracePoint>& points, std::string& reason);
}  // namespace QuietLoad

}  // namespace quorrel
