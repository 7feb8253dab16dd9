#pragma once

#include "parameters/Parameter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ParameterBufferList;

// Owns every entry of one product's parameters, each at a fixed slot index.
// Built completely by the concrete list's constructor; never changes shape.
class ParameterList
{
public:
    explicit ParameterList (size_t slotCount);
    virtual ~ParameterList();

    ParameterList (const ParameterList&) = delete;
    ParameterList& operator= (const ParameterList&) = delete;

    // Groups of four slot indices whose controls work together.
    virtual std::vector<std::array<int, 4>> linkedParameterGroups() const = 0;
    // Slot indices that randomisation leaves alone.
    virtual std::vector<int> randomizeExclusions() const { return {}; }
    // Layout revision of the list; every list of this program is revision 1.
    virtual int layoutRevision() const { return 1; }

    size_t slotCount() const { return entriesByIndex.size(); }
    ParameterBase* entryAt (int index) const;
    // The host parameter at a slot, or null when the slot holds something else.
    Parameter* parameterAt (int index) const;
    // Host parameters in creation order (the host parameter order).
    const std::vector<Parameter*>& getParameters() const { return parameters; }
    Parameter* findById (const std::string& id) const;

    // Advances every glide by one block and publishes the changed buffers;
    // meant for one buffer list, which keeps what was published to it.
    void fillBuffers (size_t numSamples, ParameterBufferList& bufferList);

protected:
    Parameter* addParameter (int index, std::string id, const ParameterTemplate& from, float defaultValue);
    void addEntry (int index, std::unique_ptr<ParameterBase> entry);

private:
    std::vector<std::unique_ptr<ParameterBase>> entriesByIndex;
    std::vector<Parameter*> parameters;
    // The glides of the smoothed parameters and their slots, side by side for
    // the per-block fill.
    struct SmoothedSlot
    {
        ParameterRamp* ramp;
        int index;
    };
    std::vector<SmoothedSlot> smoothed;
    // Counted up by every glide request; with none since the last full pass
    // and every glide at rest for at least `restingLength` samples, a block
    // finds every buffer as it stands.
    std::atomic<uint32_t> requestCount { 0 };
    uint32_t requestsSeen = 0;
    size_t restingLength = 0;
};
