#pragma once

namespace quorrel {

// How a program that works ahead on threads uses memory. Memory that one file's work frees is
// kept for the next file's work, rather than given back to the system and faulted in anew page by
// page (a run frees on its own thread memory that the workers took), and every thread draws on one
// heap, so that what one frees another can use. Threads get stacks of a size their work needs:
// an address space that one thread does with leaves room for several. Where the C library offers
// no such settings, nothing changes.
namespace WorkerMemory {
// Call once, before any thread starts.
void Tune();
}  // namespace WorkerMemory

}  // namespace quorrel
