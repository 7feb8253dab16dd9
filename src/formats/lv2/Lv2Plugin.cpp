#include "formats/lv2/Lv2Plugin.h"

#include "formats/lv2/Lv2Ports.h"
#include "plugin/StateBlob.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#if JUCE_INTEL
#include <xmmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace
{
// Blocks are processed in pieces of at most this many samples when the host
// announced no longer ones; a host that announces longer blocks gets them
// whole, up to the ceiling.
constexpr uint32_t defaultBlockCapacity = 4096;
constexpr uint32_t blockCapacityCeiling = 65536;

// Flushes denormal numbers to zero while the kernel runs, as the processor's
// processBlock does. Hosts mostly run their audio threads so already (Ardour
// and Carla do): then the control register is only read, since writing it
// costs more than a small block can spare.
class DenormalsOff
{
public:
#if JUCE_INTEL
    DenormalsOff() : previous (_mm_getcsr())
    {
        if ((previous & flushBits) != flushBits)
            _mm_setcsr (previous | flushBits);
    }
    ~DenormalsOff()
    {
        if ((previous & flushBits) != flushBits)
            _mm_setcsr (previous);
    }

private:
    // Flush-to-zero and denormals-are-zero.
    static constexpr unsigned flushBits = 0x8040;
    const unsigned previous;
#else
private:
    const juce::ScopedNoDenormals noDenormals;
#endif
};

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// A whole number of any width a host stores an option in: hosts send the
// block lengths as atom:Int with a 4-byte body, or with an 8-byte one
// (a size_t, as Audacity does), or as atom:Long.
std::optional<int64_t> integerOption (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType)
{
    if (option.value == nullptr || (option.type != intType && option.type != longType))
        return std::nullopt;
    if (option.size == sizeof (int32_t))
    {
        int32_t v;
        std::memcpy (&v, option.value, sizeof v);
        return v;
    }
    if (option.size == sizeof (int64_t))
    {
        int64_t v;
        std::memcpy (&v, option.value, sizeof v);
        return v;
    }
    return std::nullopt;
}
} // namespace

Lv2ChorusInstance::Lv2ChorusInstance (double rate, const LV2_Feature* const* features) : sampleRate (rate)
{
    map = static_cast<LV2_URID_Map*> (const_cast<void*> (featureData (features, LV2_URID__map)));
    if (map != nullptr)
    {
        // Without a map no transport is heard: the plug-in runs free, as
        // in a host that has none.
        transport.mapUris (map);
        atomString = map->map (map->handle, LV2_ATOM__String);
        stateKey = map->map (map->handle, Lv2Ports::stateKey);
        previousStateKey = map->map (map->handle, Lv2Ports::previousStateKey);
        const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
        const LV2_URID intType = map->map (map->handle, LV2_ATOM__Int), longType = map->map (map->handle, LV2_ATOM__Long);
        const LV2_URID maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        for (auto* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == maxKey && o->context == LV2_OPTIONS_INSTANCE)
                if (const auto length = integerOption (*o, intType, longType); length.has_value() && *length > 0)
                    blockCapacity = static_cast<uint32_t> (std::min<int64_t> (*length, blockCapacityCeiling));
    }

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    processor = std::make_unique<ChorusProcessor>();
    kernelPointer = dynamic_cast<FilterDSPKernel*> (&processor->getKernel());
    if (kernelPointer == nullptr || kernelPointer->inputChannels.empty() || kernelPointer->outputChannels.empty())
        throw std::runtime_error ("the processor's kernel takes no audio buses");
    for (auto* p : processor->getKernel().getParameterList()->getParameters())
    {
        auto* parameter = processor->getParameters().getParameter (juce::String (p->id));
        jassert (parameter != nullptr);
        parameters.push_back (parameter);
        slots.push_back (p->index);
    }
    controls.assign (parameters.size(), nullptr);
    seen.assign (parameters.size(), std::numeric_limits<float>::quiet_NaN());
    unreported = std::make_unique<std::atomic<bool>[]> (parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        unreported[i].store (false);

    work.assign (size_t (blockCapacity) * 2, 0.0f);
    workChannels[0] = work.data();
    workChannels[1] = work.data() + blockCapacity;

    processor->setRateAndBufferSizeDetails (sampleRate, int (blockCapacity));
    processor->prepareToPlay (sampleRate, int (blockCapacity));
    startTimerHz (30);
}

Lv2ChorusInstance::~Lv2ChorusInstance()
{
    stopTimer();
    // A timer callback may be running on the message thread right now: one
    // message through that thread's queue waits for it to end.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        auto passed = std::make_shared<juce::WaitableEvent>();
        juce::MessageManager::callAsync ([passed] { passed->signal(); });
        passed->wait (1000);
    }
    processor.reset();
}

void Lv2ChorusInstance::connectPort (uint32_t port, void* data)
{
    switch (port)
    {
        case Lv2Ports::audioInLeft:
        case Lv2Ports::audioInRight: audioIn[port - Lv2Ports::audioInLeft] = static_cast<const float*> (data); return;
        case Lv2Ports::audioOutLeft:
        case Lv2Ports::audioOutRight: audioOut[port - Lv2Ports::audioOutLeft] = static_cast<float*> (data); return;
        default: break;
    }
    if (port >= Lv2Ports::firstControl && port - Lv2Ports::firstControl < controls.size())
        controls[port - Lv2Ports::firstControl] = static_cast<const float*> (data);
    else if (port == Lv2Ports::transport (controls.size()))
        transportIn = static_cast<const LV2_Atom*> (data);
}

void Lv2ChorusInstance::activate()
{
    // Every block after activation sounds as if the plug-in had just been
    // made with the ports' values: filter, delay lines and modulation start
    // from rest, on those values (the signal blocks take their starting
    // points from them as they prepare), with no glide left over from
    // before. Ports a host connects only later are taken as the first run
    // finds them.
    applyPortValues();
    snapGlides();
    processor->prepareToPlay (sampleRate, int (blockCapacity));
    snapOnNextRun = true;
    active.store (true);
}

void Lv2ChorusInstance::snapGlides()
{
    for (auto* p : processor->getKernel().getParameterList()->getParameters())
        if (auto* ramp = p->valueState.getRamp())
            ramp->snap();
}

void Lv2ChorusInstance::deactivate()
{
    active.store (false);
    processor->releaseResources();
}

std::optional<float> Lv2ChorusInstance::portValue (size_t control) const
{
    if (control >= controls.size() || controls[control] == nullptr)
        return std::nullopt;
    return *controls[control];
}

void Lv2ChorusInstance::applyPortValues()
{
    // Every block of every run: kept to a load and a compare per port, the
    // rest out of line for the rare port that moved.
    const float* const* ports = controls.data();
    const float* last = seen.data();
    for (size_t i = 0, count = controls.size(); i < count; ++i)
        if (ports[i] != nullptr && *ports[i] != last[i])
            applyPortValue (i, *ports[i]);
}

void Lv2ChorusInstance::applyPortValue (size_t i, float value)
{
    // No number at all leaves the parameter as it is.
    if (! std::isfinite (value))
        return;
    seen[i] = value;

    auto* parameter = parameters[i];
    const float normalised = parameter->convertTo0to1 (parameter->getNormalisableRange().getRange().clipValue (value));
    if (normalised == parameter->getValue())
        return;
    parameter->setValue (normalised);
    // What JUCE's listener would pass on: the legal plain value.
    processor->parameterChanged (slots[i], parameter->convertFrom0to1 (parameter->getValue()));
    unreported[i].store (true, std::memory_order_release);
    anyUnreported.store (true, std::memory_order_release);
}

void Lv2ChorusInstance::run (uint32_t sampleCount)
{
    applyPortValues();
    if (snapOnNextRun)
    {
        snapOnNextRun = false;
        snapGlides();
    }

    // Mono: a host that connects only the left pair hears the stereo chorus
    // of its signal fed to both sides, left side out.
    const float* in[2] = { audioIn[0], audioIn[1] != nullptr ? audioIn[1] : audioIn[0] };
    float* out[2] = { audioOut[0], audioOut[1] };

    // The kernel reads each channel's input while it writes that channel's
    // output, slice by slice: in place, or from separate buffers, it runs on
    // the host's memory. An output that is the other channel's input (LV2
    // lets hosts pair buffers any way; a mono host's in-place buffer is
    // both sides' input) goes through buffers of our own.
    const bool direct = out[1] != nullptr && out[0] != in[1] && out[1] != in[0];
    const DenormalsOff denormalsOff;

    // A position from the host ends the piece before it: the kernel hears
    // it at its own frame. One stamped past the block's end, or before the
    // position before it, counts at the nearest frame that keeps the order
    // inside the block.
    uint32_t done = 0;
    if (transportIn != nullptr && transport.canListen())
    {
        Lv2Transport::Positions positions (transport, transportIn);
        int64_t frame = 0;
        const uint8_t* object = nullptr;
        uint32_t size = 0;
        while (positions.next (frame, object, size))
        {
            const auto at = static_cast<uint32_t> (std::clamp<int64_t> (frame, done, sampleCount));
            render (in, out, direct, done, at);
            done = at;
            transport.apply (object, size);
        }
    }
    render (in, out, direct, done, sampleCount);
}

void Lv2ChorusInstance::render (const float* const* in, float* const* out, bool direct, uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    if (in[0] == nullptr || out[0] == nullptr)
    {
        // Nothing to play, but the song moves on.
        transport.advance (to - from, sampleRate);
        return;
    }
    const bool listening = transportIn != nullptr && transport.canListen();
    for (uint32_t done = from; done < to;)
    {
        const uint32_t count = direct ? to - done : std::min (to - done, blockCapacity);
        // What the kernel reads as the host's report for its first sample.
        if (listening)
            transport.fill (*kernelPointer);
        else
            Lv2Transport::fillUnknown (*kernelPointer);
        if (direct)
        {
            const float* pieceIn[2] = { in[0] + done, in[1] + done };
            float* pieceOut[2] = { out[0] + done, out[1] + done };
            process (pieceIn, pieceOut, count);
        }
        else
        {
            std::memcpy (workChannels[0], in[0] + done, count * sizeof (float));
            std::memcpy (workChannels[1], in[1] + done, count * sizeof (float));
            process (workChannels, workChannels, count);
            std::memcpy (out[0] + done, workChannels[0], count * sizeof (float));
            if (out[1] != nullptr)
                std::memcpy (out[1] + done, workChannels[1], count * sizeof (float));
        }
        transport.advance (count, sampleRate);
        done += count;
    }
}

// What the processor's processBlock does for an LV2 host, which sends no
// MIDI: the kernel on the block's channels, in the slices it holds.
void Lv2ChorusInstance::process (const float* const* in, float* const* out, uint32_t count)
{
    auto& kernel = *kernelPointer;
    for (size_t ch = 0; ch < FilterDSPKernel::maximumChannelsPerBus; ++ch)
    {
        kernel.inputChannels[0][ch] = const_cast<float*> (in[ch]);
        kernel.outputChannels[0][ch] = out[ch];
    }
    for (uint32_t done = 0; done < count;)
    {
        const auto slice = std::min<uint32_t> (count - done, uint32_t (DSPKernel::maximumBlockSize));
        kernel.process (slice, done, 0);
        done += slice;
    }
}

void Lv2ChorusInstance::reportHostValues()
{
    if (! anyUnreported.exchange (false, std::memory_order_acquire))
        return;
    ++reportingHostValues;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (unreported[i].exchange (false, std::memory_order_acquire))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
    --reportingHostValues;
}

void Lv2ChorusInstance::timerCallback()
{
    reportHostValues();
}

LV2_State_Status Lv2ChorusInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    // The state reads the values the listeners keep.
    reportHostValues();
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto xml = decodeStateBlob (blob.getData(), int (blob.getSize()));
    if (xml == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2ChorusInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    juce::MemoryBlock blob;
    if (const auto* data = retrieve (handle, stateKey, &size, &type, &flags); data != nullptr)
    {
        if (type != atomString)
            return LV2_STATE_ERR_BAD_TYPE;
        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), int (std::strlen (static_cast<const char*> (data)))));
        if (xml == nullptr)
            return LV2_STATE_ERR_UNKNOWN;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    }
    else if (const auto* previous = retrieve (handle, previousStateKey, &size, &type, &flags); previous != nullptr)
    {
        // A session saved with the bundle JUCE's client built: the same
        // state, base64-encoded.
        if (type != atomString || ! blob.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (previous))))
            return LV2_STATE_ERR_BAD_TYPE;
    }
    else
        return LV2_STATE_ERR_NO_PROPERTY;

    // The same rules as a VST3 host's restore: values that are missing, not
    // finite or out of range restore as the default or clamped; the preset
    // name and its marks come back as saved.
    processor->setStateInformation (blob.getData(), int (blob.getSize()));

    // Ports the host leaves as they are keep the restored values: only a
    // port that changes from now on sets its parameter.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] != nullptr && std::isfinite (*controls[i]))
            seen[i] = *controls[i];
    return LV2_STATE_SUCCESS;
}

const LV2_Descriptor* Lv2ChorusInstance::descriptor()
{
    static const LV2_State_Interface stateInterface {
        [] (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return static_cast<Lv2ChorusInstance*> (instance)->save (store, handle); },
        [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
            const LV2_Feature* const*) { return static_cast<Lv2ChorusInstance*> (instance)->restore (retrieve, handle); }
    };

    static const LV2_Descriptor descriptor {
        VELMOR_LV2_URI,
        [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        {
            if (! (rate >= 1000.0 && rate <= 1.0e6))
                return nullptr;
            try
            {
                return new Lv2ChorusInstance (rate, features);
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2_Handle instance, uint32_t port, void* data) { static_cast<Lv2ChorusInstance*> (instance)->connectPort (port, data); },
        [] (LV2_Handle instance) { static_cast<Lv2ChorusInstance*> (instance)->activate(); },
        [] (LV2_Handle instance, uint32_t sampleCount) { static_cast<Lv2ChorusInstance*> (instance)->run (sampleCount); },
        [] (LV2_Handle instance) { static_cast<Lv2ChorusInstance*> (instance)->deactivate(); },
        [] (LV2_Handle instance) { delete static_cast<Lv2ChorusInstance*> (instance); },
        [] (const char* uri) -> const void*
        { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; }
    };
    return &descriptor;
}
