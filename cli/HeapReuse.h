#pragma once

// Memory that one file's work frees is kept for the next file's work, rather than given back to
// the system and faulted in anew page by page: a run that loads and formats on worker threads
// frees, on the run's thread, memory that the workers took. Where the C library offers no such
// setting, nothing changes.
class HeapReuse {
public:
    // Call once, before any thread starts.
    static void Keep();
};
