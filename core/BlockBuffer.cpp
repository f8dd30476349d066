/*
 * Hands out the reader's block buffers with a non-throwing new, after asking an optional gate held
 * in a function-local static that InstallGate swaps.
 */
#include "core/BlockBuffer.h"

#include <new>
#include <utility>

namespace quorrel {

namespace {
BlockBuffer::Gate& CurrentGate() {
    static BlockBuffer::Gate gate;
    return gate;
}
}  // namespace

std::unique_ptr<unsigned char[]> BlockBuffer::Obtain(std::size_t bytes) {
    if (CurrentGate() && !CurrentGate()(bytes)) return nullptr;
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

BlockBuffer::Gate BlockBuffer::InstallGate(Gate gate) {
    return std::exchange(CurrentGate(), std::move(gate));
}

}  // namespace quorrel
