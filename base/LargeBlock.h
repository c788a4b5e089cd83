#pragma once
// Memory for the large blocks an engine makes once, at construction: its
// own object, the layer records of the sample memory, the parameter grids.
// A block of 2 MiB or more is aligned to 2 MiB and the system is asked to
// back its whole 2 MiB pages with huge pages where it offers them on
// request, so that their first touch costs one page fault per 2 MiB instead
// of one per 4 KiB; its last part stays on small pages unless nearly whole.
// Smaller blocks come from malloc. Either kind is given back with
// freeLargeBlock.

#include <cstddef>
#include <new>

namespace Kel {

void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block) noexcept;

// Whole small pages fresh from the system, all bytes zero, for a block
// that may stay unwritten for the engine's life (a list filled only when a
// rare event comes): its pages become resident only where written, where
// the heap's neighbouring blocks would make every page of it resident.
// Null when there is no memory. Given back with freeUntouchedBlock and the
// same size.
void* allocateUntouchedBlock(std::size_t bytes) noexcept;
void freeUntouchedBlock(void* block, std::size_t bytes) noexcept;

} // namespace Kel

// Class operators that take the class's objects and arrays from
// allocateLargeBlock: the plain forms throw std::bad_alloc as new does when
// it fails, the nothrow forms give none.
#define KEL_LARGE_BLOCK_OPERATORS                                                                              \
    static void* operator new(std::size_t bytes) { return Kel::allocateLargeBlockOrThrow(bytes); }             \
    static void* operator new[](std::size_t bytes) { return Kel::allocateLargeBlockOrThrow(bytes); }           \
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {                             \
        return Kel::allocateLargeBlock(bytes);                                                                 \
    }                                                                                                          \
    static void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {                           \
        return Kel::allocateLargeBlock(bytes);                                                                 \
    }                                                                                                          \
    static void operator delete(void* block) noexcept { Kel::freeLargeBlock(block); }                          \
    static void operator delete[](void* block) noexcept { Kel::freeLargeBlock(block); }                        \
    static void operator delete(void* block, const std::nothrow_t&) noexcept { Kel::freeLargeBlock(block); }   \
    static void operator delete[](void* block, const std::nothrow_t&) noexcept { Kel::freeLargeBlock(block); }

namespace Kel {
void* allocateLargeBlockOrThrow(std::size_t bytes);
} // namespace Kel
