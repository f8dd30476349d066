#pragma once

// Some libraries that a Qt program loads return with the upper halves of the AVX registers in
// use. Until they are cleared, the SSE instructions of code compiled for plain x86-64 (ours, and
// the figures' arithmetic) pay a transition penalty on many processors: the figures of a
// 32,000-point trace then cost 20 times as much (45 ms instead of 2.3 ms here). ClearUpper clears
// them where the processor has AVX, before such work; elsewhere it does nothing.
namespace VectorState {

void ClearUpper();

}  // namespace VectorState
