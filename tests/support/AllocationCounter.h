#pragma once

// Counts heap allocations and frees made by the current thread while an
// AllocationCounter lives. The test executable that includes this replaces
// malloc and friends (see AllocationCounter.cpp), so JUCE's direct malloc
// calls are seen as well as operator new.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int allocations() const;
    int frees() const;
};
