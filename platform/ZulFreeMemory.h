// TZulFreeMemory: hands the memory the allocator keeps free back to the system once enough of
// it has gathered. After a burst of load (a thousand clients' buffers, a large job) the freed
// blocks would otherwise stay counted to the program for good; handed back, the program shrinks
// to what it holds in use.
//
//   TZulFreeMemory memory;
//   memory.Check();  // now and then, on any one thread
#pragma once

#include <cstddef>
#include <functional>

class TZulFreeMemory
{
public:
    // How much more the allocator must hold free than after the last return before it is
    // worth handing back (a return walks every free block).
    static constexpr std::size_t kMinimumBytes = std::size_t(4) << 20;

    // The allocator's free bytes and its return of them; the process's own by default.
    using TFreeBytes = std::function<std::size_t()>;
    using TGiveBack = std::function<void()>;
    TZulFreeMemory();
    TZulFreeMemory(TFreeBytes lFreeBytes, TGiveBack lGiveBack);

    // Hands the free memory back when the allocator holds kMinimumBytes more free than it kept
    // after the last return (what it cannot hand back, small gaps between blocks in use, is
    // not counted again). Answers whether it did.
    bool Check();

private:
    TFreeBytes fFreeBytes;
    TGiveBack fGiveBack;
    std::size_t fKept = 0;  // free bytes left after the last return
};
