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
    // How much the program must have grown since the last return, with as much held free by
    // the allocator, before a return is worth it (a return walks every free block).
    static constexpr std::size_t kMinimumBytes = std::size_t(4) << 20;

    // The program's resident bytes, the allocator's free bytes and its return of them; the
    // process's own by default.
    using TBytes = std::function<std::size_t()>;
    using TGiveBack = std::function<void()>;
    TZulFreeMemory();
    TZulFreeMemory(TBytes lResidentBytes, TBytes lFreeBytes, TGiveBack lGiveBack);

    // Hands the free memory back when the program has grown by kMinimumBytes since the last
    // return (or since it was smallest after it) and the allocator holds at least that much
    // free. The allocator still counts what it handed back as free, so its free bytes alone
    // cannot tell whether anything is left to give. Answers whether it did.
    bool Check();

private:
    TBytes fResidentBytes;
    TBytes fFreeBytes;
    TGiveBack fGiveBack;
    std::size_t fFloor = 0;  // the resident bytes after the last return, or the fewest since
};
