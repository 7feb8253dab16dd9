#pragma once

#include <cstddef>
#include <vector>

// Per-sample parameter values of the current block, by slot index.
// Sized once for every slot of the kernel's list, so publishing a buffer on
// the audio thread never allocates.
class ParameterBufferList
{
public:
    explicit ParameterBufferList (size_t slotCount) : entries (slotCount) {}

    // The slot's buffer, or null when that slot has no smoothed parameter.
    const float* getBuffer (int index) const
    {
        return index >= 0 && static_cast<size_t> (index) < entries.size() ? entries[static_cast<size_t> (index)].data
                                                                              : nullptr;
    }
    // Whether every sample of the slot's buffer holds the same value, so that
    // a block may work out what it derives from it once.
    bool isConstant (int index) const
    {
        return index >= 0 && static_cast<size_t> (index) < entries.size() && entries[static_cast<size_t> (index)].constant;
    }
    void publish (int index, const float* data, bool constant = false)
    {
        if (index < 0 || static_cast<size_t> (index) >= entries.size())
            return;
        auto& entry = entries[static_cast<size_t> (index)];
        entry.data = data;
        entry.hasData = true;
        entry.constant = constant;
    }

    size_t numSamples = 0;

private:
    struct Entry
    {
        const float* data = nullptr;
        bool hasData = false;
        bool constant = false;
    };
    std::vector<Entry> entries;
};
