#pragma once

#include <string>
#include <vector>

namespace quorrel {

// Runs other programs from a benchmark (POSIX only).
namespace ChildProcess {
// Runs `args` (the program first, looked up on PATH) with its standard output on /dev/null
// and waits for it; true when it exits 0.
bool Run(const std::vector<std::string>& args);

// The same, and `peakKilobytes` set to the most memory the program held at once (its peak
// resident set, in KiB), measured by peak_memory so that this process's own does not count.
bool Run(const std::vector<std::string>& args, long& peakKilobytes);

// The processor time (user and system) of the children waited for so far, in seconds.
double ChildrenCpu();
}  // namespace ChildProcess

}  // namespace quorrel
