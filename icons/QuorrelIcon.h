#pragma once

#include <QIcon>

namespace quorrel {

// The sizes, in pixels, that the program's icon is drawn at.
inline constexpr int kQuorrelIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Icon 128: the program's icon at every size it is drawn at, for the windows, the About box and
// the minimised paint.
QIcon QuorrelIcon();

}  // namespace quorrel
