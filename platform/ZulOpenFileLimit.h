// The number of files the process may hold open. A command server holds one descriptor per
// connection: the usual soft limit of 1024 would let a few hundred idle clients refuse every
// other one, so the program raises it to what the system allows before it serves.
#pragma once

#include <cstdint>

// Raises the soft limit on open files to the hard limit. Returns the soft limit in force
// afterwards; the limit as it was when the system refuses the change.
uint64_t ZulRaiseOpenFileLimit();
// The soft limit on open files now in force; 0 when the system does not say.
uint64_t ZulOpenFileLimit();
// Grows the process's table of descriptors to hold lCount of them (at most the soft limit)
// and leaves no descriptor open for it. The table never shrinks. Once the process has more
// than one thread, the system waits for every thread to pass a quiet point each time the
// table grows (tens of ms on a busy machine), and a crowd of clients connecting at once would
// meet those waits one after another; grown at the start, before the threads, it never grows
// under load. False when the system refuses.
bool ZulReserveDescriptors(uint64_t lCount);
