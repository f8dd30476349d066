#pragma once

namespace quorrel {

// The forms of a report of figures: a block per trace for people (table), a row per trace and
// band (csv), or one array of an object per trace (json).
enum class FiguresFormat { Table, Csv, Json };

}  // namespace quorrel
