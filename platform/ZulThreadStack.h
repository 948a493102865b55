// The calling thread's stack as the system gave it: how far it may still grow, so
// a recursive interpreter can stop before it runs into the guard page.
#pragma once

#include <cstddef>
#include <cstdint>

// The stack size the program gives the threads it starts to run scripts and jobs,
// ample for the script language's deepest recursion even in a sanitizer build.
constexpr size_t kZulWorkerStackSize = size_t(64) << 20;

// Lets the main thread's stack grow to kZulWorkerStackSize (or as far as the hard
// limit allows): it runs scripts too. Call first thing in main(), before any thread
// starts. False when the limit could not be raised; the stack keeps what it had.
bool ZulGrowMainThreadStack();

// The lowest address the calling thread's stack may reach (the stack grows down);
// 0 when the system does not tell. Looked up once per thread.
uintptr_t ZulThreadStackLimit();
