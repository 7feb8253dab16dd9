/*
 * Replaces malloc, calloc, realloc, free and the aligned allocators for the whole executable,
 * forwarding each to glibc's own entry point. While an AllocationCounter lives, each call made on
 * the current thread is tallied as one allocation or one free.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// Thread-local, so calls made on other threads are never counted.
thread_local bool counting = false;
thread_local int allocationCount = 0;
thread_local int freeCount = 0;

inline void noteAllocation()
{
    if (counting)
        ++allocationCount;
}
} // namespace

AllocationCounter::AllocationCounter()
{
    // Zeroed before counting starts, so each counter reports only its own lifetime.
    allocationCount = 0;
    freeCount = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

int AllocationCounter::allocations() const
{
    return allocationCount;
}

int AllocationCounter::frees() const
{
    return freeCount;
}

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, size_t size)
    {
        // Each realloc counts as one allocation, even with a null pointer, and never as a free.
        noteAllocation();
        return __libc_realloc (memory, size);
    }

    void free (void* memory)
    {
        // Null pointers are skipped, so free (nullptr) adds nothing.
        if (counting && memory != nullptr)
            ++freeCount;
        __libc_free (memory);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        // Counted even when the allocation fails, which leaves *result untouched.
        noteAllocation();
        void* memory = __libc_memalign (alignment, size);
        if (memory == nullptr)
            return ENOMEM;
        *result = memory;
        return 0;
    }
}
