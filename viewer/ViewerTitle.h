#pragma once

namespace quorrel {

// The viewer's name: its window's title, its message boxes', and the creator of what it exports.
inline constexpr char kViewerTitle[] = "Quorrel Viewer";

}  // namespace quorrel
