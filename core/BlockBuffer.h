#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace quorrel {

// The reader's buffers for one block's X or Y array.
namespace BlockBuffer {
// Decides whether a request for `bytes` may be served; a refused request fails as if the
// memory could not be had. Lets tests make an allocation fail.
using Gate = std::function<bool(std::size_t bytes)>;

// A buffer of `bytes` bytes, or null when the memory cannot be had.
std::unique_ptr<unsigned char[]> Obtain(std::size_t bytes);

// Installs `gate` (an empty one lets every request through) and returns the previous one.
Gate InstallGate(Gate gate);
}  // namespace BlockBuffer

}  // namespace quorrel
