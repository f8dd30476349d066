#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace quorrel {

// The trace files that a drop on the window carries.
namespace DroppedTraces {
// The local trace files among `data`'s URLs, in the order given, with the platform's
// separators; a folder stands for the traces directly inside it, in name order. A folder
// that cannot be read gives none.
std::vector<std::string> Of(const QMimeData* data);
}  // namespace DroppedTraces

}  // namespace quorrel
