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
