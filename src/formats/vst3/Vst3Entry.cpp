// The VST3 module's entry: JUCE's factory behind one of our own, whose audio
// component splits a process call longer than the host announced into
// slices of the announced length.
//
// JUCE's wrapper copies each call's audio into scratch buffers sized by
// setupProcessing's maxSamplesPerBlock, without checking the call against
// it: a host that sends more than it announced would make it write past
// them. Hosts must not, but a careless one gets correct audio here.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <atomic>
#include <cstring>

// JUCE's own entry, renamed when its wrapper is compiled.
extern "C" Steinberg::IPluginFactory* PLUGIN_API juceVst3GetPluginFactory();

namespace
{
using namespace Steinberg;

// Every queryInterface below matches the requested id through this one comparison, so the
// component and the factory answer ids the same way.
bool sameIid (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}

// Reference counting for our own COM objects.
class RefCounted
{
protected:
    // The count starts at one (see count), so whoever creates an object already holds one
    // reference without calling addRef; objects handed to the host carry that starting reference.
    uint32 addReference() { return ++count; }
    uint32 releaseReference()
    {
        // The decrement and the read are one atomic step, so when two threads release at once each
        // sees its own result and only the one that reaches zero deletes.
        const auto left = --count;
        if (left == 0)
            delete this;
        // Returns the local copy rather than count, because after the last release the object is
        // already gone.
        return left;
    }
    // Virtual so that the delete in releaseReference runs the derived destructor, which releases
    // the wrapped JUCE objects.
    virtual ~RefCounted() = default;

private:
    std::atomic<uint32> count { 1 };
};

// The component as the host sees it: JUCE's, with process() guarded.
class SlicingComponent final : public Vst::IComponent, public Vst::IAudioProcessor, private RefCounted
{
public:
    // Takes over one reference to each pointer, both obtained by createInstance from the same JUCE
    // object; the destructor releases them.
    SlicingComponent (Vst::IComponent* component, Vst::IAudioProcessor* processor)
        : inner (component), innerProcessor (processor)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        // FUnknown and IPluginBase are answered with the IComponent base, which derives from both,
        // so a host that casts either id gets a valid pointer.
        if (sameIid (iid, FUnknown::iid) || sameIid (iid, IPluginBase::iid) || sameIid (iid, Vst::IComponent::iid))
        {
            addRef();
            *object = static_cast<Vst::IComponent*> (this);
            return kResultOk;
        }
        if (sameIid (iid, Vst::IAudioProcessor::iid))
        {
            addRef();
            *object = static_cast<Vst::IAudioProcessor*> (this);
            return kResultOk;
        }
        // Everything else (connection point, unit info, context
        // requirements, JUCE's own link to its controller) is JUCE's.
        return inner->queryInterface (iid, object);
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    // IPluginBase, IComponent
    tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
    // These calls, down to getTailSamples, only forward to JUCE's object; setupProcessing and
    // process are the only two that add anything.
    tresult PLUGIN_API terminate() override { return inner->terminate(); }
    tresult PLUGIN_API getControllerClassId (TUID classId) override { return inner->getControllerClassId (classId); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return inner->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override
    {
        return inner->getBusCount (type, dir);
    }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return inner->getBusInfo (type, dir, index, bus);
    }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override
    {
        return inner->getRoutingInfo (in, out);
    }
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return inner->activateBus (type, dir, index, state);
    }
    tresult PLUGIN_API setActive (TBool state) override { return inner->setActive (state); }
    tresult PLUGIN_API setState (IBStream* state) override { return inner->setState (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return inner->getState (state); }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        return innerProcessor->setBusArrangements (inputs, numIns, outputs, numOuts);
    }
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override
    {
        return innerProcessor->getBusArrangement (dir, index, arrangement);
    }
    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return innerProcessor->canProcessSampleSize (size); }
    uint32 PLUGIN_API getLatencySamples() override { return innerProcessor->getLatencySamples(); }
    tresult PLUGIN_API setProcessing (TBool state) override { return innerProcessor->setProcessing (state); }
    uint32 PLUGIN_API getTailSamples() override { return innerProcessor->getTailSamples(); }

    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        // JUCE sizes its buffers by this; no length at all would leave them empty.
        auto checked = setup;
        // Example: a host announcing 0 or -5 samples has JUCE set up for 1024, and calls up to
        // 1024 samples then pass straight through.
        if (checked.maxSamplesPerBlock < 1)
            checked.maxSamplesPerBlock = defaultLength;
        // Only a setup JUCE accepted changes the slicing length; after a refused one the earlier
        // length stays, 1024 if none was accepted yet.
        const auto result = innerProcessor->setupProcessing (checked);
        if (result == kResultOk || result == kResultTrue)
            announcedLength.store (checked.maxSamplesPerBlock, std::memory_order_relaxed);
        return result;
    }

    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        const int32 limit = announcedLength.load (std::memory_order_relaxed);
        // Calls within the announced length, the usual case, reach JUCE untouched, with no pointer
        // copying.
        if (data.numSamples <= limit)
            return innerProcessor->process (data);
        // Example: 2500 samples with a limit of 1024 become slices of 1024, 1024 and 452 samples.
        return processInSlices (data, limit);
    }

private:
    // What JUCE prepares for before any setupProcessing.
    static constexpr int32 defaultLength = 1024;
    // Fixed capacity, so slicing needs no allocation on the audio thread; a call with more buses
    // or channels takes the silence path instead.
    static constexpr size_t maximumBuses = 8, maximumChannels = 64;

    // Bus buffers whose channels start `offset` samples further on.
    struct ShiftedBuses
    {
        std::array<Vst::AudioBusBuffers, maximumBuses> buses {};
        std::array<void*, maximumChannels> channels {};

        // Copies each bus's description and points its channel array at a consecutive run of
        // `channels`: buses of 2 and 2 channels get channels[0..1] and channels[2..3]. Fails on a
        // negative count, more than 8 buses or 64 channels in total, or a null array with buses
        // announced.
        bool prepare (const Vst::AudioBusBuffers* source, int32 count)
        {
            if (count < 0 || static_cast<size_t> (count) > maximumBuses || (count > 0 && source == nullptr))
                return false;
            size_t used = 0;
            for (int32 bus = 0; bus < count; ++bus)
            {
                const auto channelCount = source[bus].numChannels;
                if (channelCount < 0 || used + static_cast<size_t> (channelCount) > maximumChannels)
                    return false;
                buses[static_cast<size_t> (bus)] = source[bus];
                // In the SDK channelBuffers32 and channelBuffers64 share a union, so this one
                // pointer serves both sample sizes.
                buses[static_cast<size_t> (bus)].channelBuffers32 = reinterpret_cast<Vst::Sample32**> (channels.data() + used);
                used += static_cast<size_t> (channelCount);
            }
            return true;
        }

        // Works on raw bytes so one path handles both sample sizes: with 32-bit samples and offset
        // 1024 each pointer moves 4096 bytes. A null channel array or channel stays null. Relies
        // on a successful prepare with the same source and count.
        void shift (const Vst::AudioBusBuffers* source, int32 count, int32 offset, size_t sampleBytes)
        {
            for (int32 bus = 0; bus < count; ++bus)
            {
                auto** from = reinterpret_cast<char**> (source[bus].channelBuffers32);
                auto** to = reinterpret_cast<char**> (buses[static_cast<size_t> (bus)].channelBuffers32);
                for (int32 ch = 0; ch < source[bus].numChannels; ++ch)
                    to[ch] = from == nullptr || from[ch] == nullptr ? nullptr
                                                                    : from[ch] + static_cast<size_t> (offset) * sampleBytes;
            }
        }
    };

    // Zeroes every non-null output channel over the whole call, skipping null arrays and channels,
    // so the host gets silence rather than what the buffers held before.
    static void clearOutputs (Vst::ProcessData& data, size_t sampleBytes)
    {
        for (int32 bus = 0; data.outputs != nullptr && bus < data.numOutputs; ++bus)
        {
            auto** channels = reinterpret_cast<char**> (data.outputs[bus].channelBuffers32);
            for (int32 ch = 0; channels != nullptr && ch < data.outputs[bus].numChannels; ++ch)
                if (channels[ch] != nullptr)
                    std::memset (channels[ch], 0, static_cast<size_t> (data.numSamples) * sampleBytes);
        }
    }

    tresult processInSlices (Vst::ProcessData& data, int32 limit)
    {
        // Only kSample64 means doubles; any other value is treated as 32-bit floats.
        const size_t sampleBytes = data.symbolicSampleSize == Vst::kSample64 ? sizeof (Vst::Sample64) : sizeof (Vst::Sample32);
        if (! inputs.prepare (data.inputs, data.numInputs) || ! outputs.prepare (data.outputs, data.numOutputs))
        {
            // More buses or channels than a chorus ever has: silence.
            clearOutputs (data, sampleBytes);
            return kResultOk;
        }

        // A copy, because advance rewrites its positions for each slice while the host's context
        // stays as the host gave it.
        Vst::ProcessContext context {};
        if (data.processContext != nullptr)
            context = *data.processContext;

        tresult result = kResultOk;
        // The loop ends at the first slice JUCE does not accept, and that result is what the host
        // gets back.
        for (int32 done = 0; done < data.numSamples && (result == kResultOk || result == kResultTrue); done += limit)
        {
            // The last slice takes the remainder, so the slice lengths add up to numSamples.
            const int32 length = data.numSamples - done < limit ? data.numSamples - done : limit;
            const bool first = done == 0, last = done + length == data.numSamples;
            // Pointers are rebuilt every slice from the host's originals at absolute offset done,
            // so shifts never add up across slices.
            inputs.shift (data.inputs, data.numInputs, done, sampleBytes);
            outputs.shift (data.outputs, data.numOutputs, done, sampleBytes);

            Vst::ProcessData slice = data;
            slice.numSamples = length;
            // With no buses the slice carries null, as the host's own zero count implies, not the
            // unused scratch arrays.
            slice.inputs = data.numInputs > 0 ? inputs.buses.data() : nullptr;
            slice.outputs = data.numOutputs > 0 ? outputs.buses.data() : nullptr;
            // Changes and events arrive with the first slice, the plug-in's
            // own go out with the last.
            slice.inputParameterChanges = first ? data.inputParameterChanges : nullptr;
            slice.inputEvents = first ? data.inputEvents : nullptr;
            slice.outputParameterChanges = last ? data.outputParameterChanges : nullptr;
            slice.outputEvents = last ? data.outputEvents : nullptr;
            if (data.processContext != nullptr)
            {
                slice.processContext = &context;
                // Each slice's positions are computed from the host's untouched context, so they
                // do not drift across slices.
                advance (context, *data.processContext, done);
            }
            result = innerProcessor->process (slice);
        }
        return result;
    }

    // The transport `offset` samples into the call.
    static void advance (Vst::ProcessContext& context, const Vst::ProcessContext& start, int32 offset)
    {
        // The project position in samples is always advanced; the other positions only when the
        // host's flags mark them valid.
        context.projectTimeSamples = start.projectTimeSamples + offset;
        if ((start.state & Vst::ProcessContext::kContTimeValid) != 0)
            context.continousTimeSamples = start.continousTimeSamples + offset;
        // Musical time grows by seconds times beats per second: 24000 samples at 48000 Hz and 120
        // BPM is 0.5 s, so projectTimeMusic grows by 1.0 quarter note.
        if ((start.state & Vst::ProcessContext::kProjectTimeMusicValid) != 0
            && (start.state & Vst::ProcessContext::kTempoValid) != 0 && start.sampleRate > 0.0)
            context.projectTimeMusic = start.projectTimeMusic + offset / start.sampleRate * start.tempo / 60.0;
    }

    Vst::IComponent* const inner;
    Vst::IAudioProcessor* const innerProcessor;
    // Starts at 1024 so process still slices if the host calls it before any setupProcessing.
    std::atomic<int32> announcedLength { defaultLength };
    ShiftedBuses inputs, outputs;

    // Private, so only releaseReference reaching zero destroys the object; drops the two
    // references taken in createInstance.
    ~SlicingComponent() override
    {
        innerProcessor->release();
        inner->release();
    }
};

class SlicingFactory;
// The factory while a host holds it; gone (and JUCE's with it) once the host
// has released every reference, as JUCE's own would be.
SlicingFactory* liveFactory = nullptr;

// JUCE's factory, handing out the guarded component.
class SlicingFactory final : public IPluginFactory3, private RefCounted
{
public:
    // Takes over the reference the caller got from JUCE's entry; the optional interfaces are asked
    // for once, here, so queryInterface offers only what JUCE's factory offers.
    explicit SlicingFactory (IPluginFactory* factory) : inner (factory)
    {
        if (inner->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&inner2)) != kResultOk)
            inner2 = nullptr;
        if (inner->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&inner3)) != kResultOk)
            inner3 = nullptr;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        // IPluginFactory2 and IPluginFactory3 are offered only when JUCE's factory has them;
        // otherwise the host is told kNoInterface and output is set to null.
        const bool offered = sameIid (iid, FUnknown::iid) || sameIid (iid, IPluginFactory::iid)
                             || (sameIid (iid, IPluginFactory2::iid) && inner2 != nullptr)
                             || (sameIid (iid, IPluginFactory3::iid) && inner3 != nullptr);
        if (! offered)
        {
            *object = nullptr;
            return kNoInterface;
        }
        // Every accepted id gets the IPluginFactory3 base, which derives from the other factory
        // interfaces.
        addRef();
        *object = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return inner->getClassInfo (index, info); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return inner2 != nullptr ? inner2->getClassInfo2 (index, info) : kNotImplemented;
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return inner3 != nullptr ? inner3->getClassInfoUnicode (index, info) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext (context) : kNotImplemented;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        FUnknown* created = nullptr;
        // Asks for FUnknown so the wrapper can look for both interfaces itself, whatever id the
        // host wanted.
        const auto result = inner->createInstance (cid, FUnknown::iid, reinterpret_cast<void**> (&created));
        if (result != kResultOk || created == nullptr)
        {
            *object = nullptr;
            return result != kResultOk ? result : kNoInterface;
        }

        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        FUnknown* offered = created;
        // Only an object that is both component and processor gets wrapped; the wrapper then owns
        // those two references and the one from creation is dropped. Anything else, such as the
        // edit controller, is handed out as JUCE made it, after releasing whichever of the two
        // queries succeeded.
        if (created->queryInterface (Vst::IComponent::iid, reinterpret_cast<void**> (&component)) == kResultOk
            && created->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) == kResultOk)
        {
            offered = static_cast<Vst::IComponent*> (new SlicingComponent (component, processor));
            created->release();
        }
        else
        {
            if (component != nullptr)
                component->release();
            if (processor != nullptr)
                processor->release();
        }
        // The host's id is answered by the wrapper or JUCE's object, then the creation reference
        // is released: on success the host holds the only remaining reference, and if no interface
        // matched this release is the last one.
        const auto found = offered->queryInterface (iid, object);
        offered->release();
        return found;
    }

private:
    ~SlicingFactory() override
    {
        // Cleared first so a later GetPluginFactory builds a fresh factory instead of returning a
        // destroyed one.
        liveFactory = nullptr;
        if (inner3 != nullptr)
            inner3->release();
        if (inner2 != nullptr)
            inner2->release();
        inner->release();
    }

    // Owns one reference to JUCE's factory, and one to each optional interface when present; all
    // are released in the destructor.
    IPluginFactory* const inner;
    IPluginFactory2* inner2 = nullptr;
    IPluginFactory3* inner3 = nullptr;
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // One factory at a time, each call handing out a reference.
    if (liveFactory != nullptr)
    {
        // Each returned pointer carries its own reference, which the host balances with a release.
        liveFactory->addRef();
        return liveFactory;
    }
    auto* juceFactory = juceVst3GetPluginFactory();
    if (juceFactory == nullptr)
        return nullptr;
    // The new factory's starting count of one is the reference returned to the host.
    liveFactory = new SlicingFactory (juceFactory);
    return liveFactory;
}
