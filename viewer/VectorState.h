#pragma once

namespace quorrel {

// Some libraries that a Qt program loads, and its event processing, return with the upper
// halves of the AVX registers in use. Until they are cleared, the SSE instructions of code
// compiled for plain x86-64 pay a transition penalty on many processors: a loop that calls exp,
// log or log10 slows down many times over (the figures of a 32,000-point trace took 20 times as
// long in one measurement here). ClearUpper clears them where the processor has AVX, at the start
// of such work; elsewhere it does nothing.
namespace VectorState {

void ClearUpper();

}  // namespace VectorState

}  // namespace quorrel
