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
    void publish (int index, const float* data)
    {
        if (index < 0 || static_cast<size_t> (index) >= entries.size())
            return;
        auto& entry = entries[static_cast<size_t> (index)];
        entry.data = data;
        entry.hasData = true;
    }

    size_t numSamples = 0;

private:
    struct Entry
    {
        const float* data = nullptr;
        bool hasData = false;
    };
    std::vector<Entry> entries;
};
