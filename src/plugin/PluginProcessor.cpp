#include "plugin/PluginProcessor.h"

#include "dsp/vector/VectorOps.h"
#include "plugin/HostParameters.h"
#include "plugin/SettingsFile.h"
#include "plugin/StateBlob.h"
#include "presets/PresetParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{
const juce::Identifier stateType { "Parameters" };
const juce::Identifier presetNameProperty { "PresetName" };
const juce::Identifier presetModifiedProperty { "HasPresetBeenModified" };
const juce::Identifier userPresetProperty { "IsUserPreset" };
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const char* const favouritesKey = "favorites";

// The preset that counts as loaded and its modified mark, as a step of the
// history: undo gives back the status before, redo the one after.
class PresetStatusChange final : public juce::UndoableAction
{
public:
    PresetStatusChange (PluginProcessor& owner, PresetStatus statusBefore, PresetStatus statusAfter)
        : processor (owner), before (std::move (statusBefore)), after (std::move (statusAfter))
    {
    }

    bool perform() override
    {
        processor.showPresetStatus (after);
        return true;
    }

    bool undo() override
    {
        processor.showPresetStatus (before);
        return true;
    }

    int getSizeInUnits() override { return static_cast<int> (sizeof (*this)); }

private:
    PluginProcessor& processor;
    const PresetStatus before, after;
};

bool isNoteEvent (const juce::MidiMessageMetadata& event)
{
    if (event.numBytes < 1)
        return false;
    const auto kind = event.data[0] & 0xf0;
    return kind == 0x80 || kind == 0x90;
}
} // namespace

PluginProcessor::PluginProcessor (DSPKernel* dspKernel, juce::String product, PresetManager* presets,
                                  const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      parameters (*this, &undoManager, stateType, createHostParameterLayout (*dspKernel->getParameterList())),
      presetManager (presets),
      kernel (dspKernel),
      productCode (std::move (product)),
      constructionTimeMs (juce::Time::getMillisecondCounterHiRes())
{
    const auto slots = kernel->getParameterList()->slotCount();
    slotParameters.assign (slots, nullptr);
    for (auto* p : kernel->getParameterList()->getParameters())
        slotParameters[static_cast<size_t> (p->index)] = parameters.getParameter (juce::String (p->id));
    modulation = std::make_unique<std::atomic<float>[]> (slots);
    requestedValues = std::make_unique<std::atomic<float>[]> (slots);
    for (size_t slot = 0; slot < slots; ++slot)
    {
        modulation[slot].store (0.0f);
        requestedValues[slot].store (std::numeric_limits<float>::quiet_NaN());
    }
    for (auto* p : kernel->getParameterList()->getParameters())
        sendToKernel (p->index, p->defaultValue);
    slotListeners = std::make_unique<ParameterSlotListeners> (
        parameters, *kernel->getParameterList(), [this] (int slot, float value) { parameterChanged (slot, value); });

    presetManager->setUp (this, kernel.get(), parameters.copyState());
    settingsFile = openSettingsFile (getName());

    // The first sort of the preset list and the favourites from the settings
    // file, here on the message thread rather than in the first audio block.
    presetManager->completeStartUp();
    // The default preset is where the history starts, not a step in it.
    undoManager.clearUndoHistory();
}

PluginProcessor::~PluginProcessor()
{
    // Closing changes nothing the user did not change: every star was
    // stored when it was set.
    slotListeners.reset();
    kernel.reset();
    settingsFile.reset();
    presetManager.reset();
}

const juce::String PluginProcessor::getName() const
{
    return JucePlugin_Name;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    // Mono in, stereo out too: a mono source gets the full stereo chorus.
    const auto input = layouts.getMainInputChannelSet();
    return input == output || (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo());
}

void PluginProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate no host really runs at (NaN, zero, negative) keeps the last one.
    if (! (sampleRate >= 1000.0 && sampleRate <= 1.0e6))
        sampleRate = kernel->sampleRate;

    const int channels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;

    vec::initialise();
    std::srand (static_cast<unsigned> (std::time (nullptr)));

    const auto rate = static_cast<float> (sampleRate);
    kernel->channelCount = channels;
    kernel->sampleRate = rate;

    const float nyquist = rate * 0.5f;
    if (nyquist != kernel->nyquist)
    {
        kernel->nyquist = nyquist;
        kernel->inverseNyquist = 1.0f / nyquist;
    }

    // Just under 20 ms: 0.02 in single precision, widened, times the rate.
    kernel->rampSamples.store (static_cast<uint64_t> (std::floor (static_cast<double> (rate) * static_cast<double> (0.02f))));
    kernel->prepare();
}

void PluginProcessor::copyTransport()
{
    kernel->timeKnown = kernel->beatKnown = false;
    kernel->isPlaying = false;
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    // A tempo or position no song has is as good as none.
    if (const auto bpm = position->getBpm(); bpm && DSPKernel::isSongTempo (*bpm))
        kernel->tempo = *bpm;
    if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
    {
        kernel->ppqPosition = *ppq;
        kernel->beatKnown = true;
    }
    if (const auto signature = position->getTimeSignature())
    {
        kernel->timeSignatureNumerator = signature->numerator;
        kernel->timeSignatureDenominator = signature->denominator;
    }
    kernel->isPlaying = position->getIsPlaying();
    if (const auto samples = position->getTimeInSamples())
    {
        kernel->timeInSamples = static_cast<double> (*samples);
        kernel->timeKnown = true;
    }
    if (const auto loop = position->getLoopPoints())
    {
        kernel->loopStartPpq = loop->ppqStart;
        kernel->loopEndPpq = loop->ppqEnd;
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    copyTransport();

    // A note event ends the current sub-block, so that the kernel hears it at
    // its own sample position; everything else joins the current sub-block.
    const int numSamples = buffer.getNumSamples();
    int start = 0;
    auto first = midi.cbegin();
    for (auto event = midi.cbegin(); event != midi.cend(); ++event)
    {
        const auto metadata = *event;
        const int position = juce::jlimit (start, numSamples, metadata.samplePosition);
        if (isNoteEvent (metadata) && position != start)
        {
            processMidiMessages ({ first, event });
            processSubBlock (buffer, position - start, start);
            start = position;
            first = event;
        }
    }
    processMidiMessages ({ first, midi.cend() });
    if (numSamples > start)
        processSubBlock (buffer, numSamples - start, start);

    // The host gets back only what the kernel produced (clear keeps the
    // buffer's storage, so nothing is freed here).
    midi.clear();
    collectMidiOutput (midi);
}

void PluginProcessor::processMidiMessages (MidiRange messages)
{
    const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - constructionTimeMs;
    for (auto event = messages.first; event != messages.second; ++event)
    {
        const auto metadata = *event;
        kernel->handleMidiMessage (metadata.data, metadata.numBytes, metadata.samplePosition + elapsedMs);
    }
}

void PluginProcessor::parameterChanged (int slot, float newValue)
{
    sendToKernel (slot, newValue);

    // A replayed step brings its own mark back; a preset load sets it afterwards.
    if (onMessageThread() && (applyingPreset || undoManager.isPerformingUndoRedo()))
        return;
    presetManager->modified.store (true);
    presetManager->presetStatusChanged.store (true);
}

void PluginProcessor::sendToKernel (int slot, float storedValue)
{
    const auto* p = kernel->getParameterList()->parameterAt (slot);
    if (p == nullptr || ! std::isfinite (storedValue))
        return;
    const auto index = static_cast<size_t> (slot);
    const float offset = modulation[index].load (std::memory_order_relaxed);
    float value = storedValue;
    if (offset != 0.0f)
    {
        value = std::clamp (storedValue + offset, p->minimum, p->maximum);
        // A stepped parameter moves by whole steps only.
        if (p->displayType == Integer || p->displayType == OnOff)
            value = std::round (value);
    }
    if (requestedValues[index].exchange (value, std::memory_order_relaxed) == value)
        return;
    kernel->setParameterValue (slot, value, kernel->rampSamples.load());
}

void PluginProcessor::setModulation (int slot, float offset)
{
    if (kernel->getParameterList()->parameterAt (slot) == nullptr || ! std::isfinite (offset))
        return;
    const auto index = static_cast<size_t> (slot);
    if (modulation[index].exchange (offset, std::memory_order_relaxed) == offset)
        return;
    if (const auto* stored = slotParameters[index])
        sendToKernel (slot, stored->convertFrom0to1 (stored->getValue()));
}

float PluginProcessor::getModulation (int slot) const
{
    return kernel->getParameterList()->parameterAt (slot) != nullptr
               ? modulation[static_cast<size_t> (slot)].load (std::memory_order_relaxed)
               : 0.0f;
}

void PluginProcessor::beginUserStep()
{
    burstSource = nullptr;
    parameters.copyState();
    undoManager.beginNewTransaction();
    statusBeforeStep = presetManager->status();
}

void PluginProcessor::beginWheelStep (const void* source, double timeMs)
{
    const bool continuesBurst = source != nullptr && source == burstSource && timeMs >= burstTimeMs
                                && timeMs - burstTimeMs < burstGapMs && undoManager.canUndo();
    if (! continuesBurst)
        beginUserStep();
    else
    {
        // No new transaction: this notch's changes join those of the notches before.
        parameters.copyState();
        statusBeforeStep = presetManager->status();
    }
    burstSource = source;
    burstTimeMs = timeMs;
}

void PluginProcessor::finishUserStep()
{
    parameters.copyState();
    updateModifiedMark();
    if (statusBeforeStep.has_value())
        recordPresetStatus (*statusBeforeStep, presetManager->status());
    statusBeforeStep.reset();
}

bool PluginProcessor::undo()
{
    burstSource = nullptr;
    parameters.copyState();
    const bool done = undoManager.undo();
    updateModifiedMark();
    return done;
}

bool PluginProcessor::redo()
{
    burstSource = nullptr;
    parameters.copyState();
    const bool done = undoManager.redo();
    updateModifiedMark();
    return done;
}

bool PluginProcessor::matchesLoadedValues() const
{
    const auto loaded = presetManager->status().values;
    if (! loaded.isValid())
        return false;
    for (auto* p : kernel->getParameterList()->getParameters())
    {
        const juce::String id (p->id);
        auto* hostParameter = parameters.getParameter (id);
        const auto stored = storedPlainValue (loaded.getChildWithProperty (idProperty, id)[valueProperty], *p);
        if (hostParameter == nullptr || ! stored.has_value())
            continue;
        // Compared where the host sees them: a value that went through the
        // parameter's range and back may differ from the stored one in its
        // last bits, a step of the user's never by this little.
        const float wanted = hostParameter->convertTo0to1 (static_cast<float> (*stored));
        if (std::abs (hostParameter->getValue() - wanted) > 1.0e-5f)
            return false;
    }
    return true;
}

void PluginProcessor::updateModifiedMark()
{
    if (! presetManager->status().values.isValid())
        return;
    const bool modified = ! matchesLoadedValues();
    if (presetManager->modified.exchange (modified) != modified)
        presetManager->presetStatusChanged.store (true);
}

bool PluginProcessor::onMessageThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}

bool PluginProcessor::isReplayingHistory() const
{
    // The history is only ever used on the message thread: elsewhere its flag is not read at all.
    return onMessageThread() && undoManager.isPerformingUndoRedo();
}

void PluginProcessor::recordPresetStatus (const PresetStatus& before, const PresetStatus& after)
{
    if (before == after)
        return;
    // Performing it makes `after` current.
    undoManager.perform (new PresetStatusChange (*this, before, after));
}

void PluginProcessor::showPresetStatus (const PresetStatus& status)
{
    presetManager->restoreStatus (status);
    // The host's program menu follows the loaded preset.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

int PluginProcessor::getNumPrograms()
{
    return juce::jmax (1, static_cast<int> (presetManager->factoryPresets().size()));
}

int PluginProcessor::getCurrentProgram()
{
    const auto& programs = presetManager->factoryPresets();
    const auto found = std::find (programs.begin(), programs.end(), presetManager->getLastLoadedPreset());
    return found != programs.end() ? static_cast<int> (found - programs.begin()) : lastChosenProgram;
}

void PluginProcessor::setCurrentProgram (int index)
{
    const auto& programs = presetManager->factoryPresets();
    if (index < 0 || index >= static_cast<int> (programs.size()))
        return;
    lastChosenProgram = index;
    presetManager->load (programs[static_cast<size_t> (index)]);
}

const juce::String PluginProcessor::getProgramName (int index)
{
    const auto& programs = presetManager->factoryPresets();
    if (index >= 0 && index < static_cast<int> (programs.size()))
        return programs[static_cast<size_t> (index)]->name;
    return soundName();
}

juce::String PluginProcessor::soundName() const
{
    const auto name = presetManager->displayedPresetName();
    return name.isNotEmpty() ? name : juce::String ("Default");
}

void PluginProcessor::randomizeParameters()
{
    beginUserStep();
    for (const auto& [parameter, value] : kernel->makeRandomValues())
    {
        auto* hostParameter = parameters.getParameter (juce::String (parameter->id));
        if (hostParameter == nullptr)
            continue;
        const auto& range = hostParameter->getNormalisableRange();
        if (range.convertFrom0to1 (hostParameter->getValue()) != value)
            hostParameter->setValueNotifyingHost (hostParameter->convertTo0to1 (range.snapToLegalValue (value)));
    }
    finishUserStep();
}

void PluginProcessor::applyState (juce::ValueTree state)
{
    burstSource = nullptr;
    // Not the state's replaceState, which would clear the history: each value
    // is set as the user's own changes are, inside one step. What the state
    // has not recorded yet belongs to the step before.
    parameters.copyState();
    undoManager.beginNewTransaction();
    {
        const juce::ScopedValueSetter<bool> applying (applyingPreset, true);
        kernel->willChangeAllParameters();
        for (auto* p : kernel->getParameterList()->getParameters())
        {
            const juce::String id (p->id);
            auto* hostParameter = parameters.getParameter (id);
            const auto stored = storedPlainValue (state.getChildWithProperty (idProperty, id)[valueProperty], *p);
            if (hostParameter == nullptr || ! stored.has_value())
                continue;
            const float normalised = hostParameter->convertTo0to1 (static_cast<float> (*stored));
            if (normalised == hostParameter->getValue())
                continue;
            // Hosts that record automation see a preset's change of each
            // parameter as a touch of that parameter, as they see a click.
            hostParameter->beginChangeGesture();
            hostParameter->setValueNotifyingHost (normalised);
            hostParameter->endChangeGesture();
        }
    }
    parameters.copyState();
}

juce::ValueTree PluginProcessor::completeState (const juce::ValueTree& source) const
{
    // One child per parameter in creation order, each with a value: the
    // value tree itself may have its children in another order (as restored)
    // and leaves out values that did not change since a restore.
    juce::ValueTree state (stateType);
    for (auto* p : kernel->getParameterList()->getParameters())
    {
        const juce::String id (p->id);
        const auto stored = storedPlainValue (source.getChildWithProperty (idProperty, id)[valueProperty], *p);
        state.appendChild (juce::ValueTree (parameterType, { { idProperty, id },
                                                             { valueProperty, stored.value_or (p->defaultValue) } }),
                           nullptr);
    }
    return state;
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree live (stateType);
    for (auto* p : kernel->getParameterList()->getParameters())
        if (const auto* value = parameters.getRawParameterValue (juce::String (p->id)))
            live.appendChild (juce::ValueTree (parameterType, { { idProperty, juce::String (p->id) },
                                                                { valueProperty, value->load() } }),
                              nullptr);
    auto state = completeState (live);
    state.setProperty (presetNameProperty, soundName(), nullptr);
    state.setProperty (presetModifiedProperty, presetManager->modified.load(), nullptr);
    state.setProperty (userPresetProperty,
                       presetManager->lastLoadedIsUserPreset() || presetManager->missingPresetIsUserPreset(), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = decodeStateBlob (data, sizeInBytes);
    // This plug-in's root exactly: XML tags are case-sensitive, and another
    // plug-in's "parameters" state would reset every value.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return;

    // Values that are missing, not finite or out of range never reach a
    // parameter: they restore as the default, or clamped to the range.
    // Replacing the state also clears the history: a project the host loads
    // starts a history of its own, whose first undo never leads back into
    // another project's sound.
    kernel->willChangeAllParameters();
    parameters.replaceState (completeState (juce::ValueTree::fromXml (*xml)));

    // A preset of the user's may share its name with a factory preset.
    presetManager->restoreProjectPreset (xml->getStringAttribute (presetNameProperty.toString()),
                                         xml->getBoolAttribute (presetModifiedProperty.toString(), false),
                                         xml->getBoolAttribute (userPresetProperty.toString()));
}

bool PluginProcessor::changeFavourites (const std::function<juce::String (const juce::String&)>& change)
{
    if (settingsFile == nullptr)
        return false;
    return settingsFile->update ([&change] (juce::StringPairArray& values)
                                 { values.set (favouritesKey, change (values.getValue (favouritesKey, {}))); });
}

void PluginProcessor::reloadFavourites()
{
    if (settingsFile == nullptr)
        return;
    settingsFile->load();
    presetManager->applyFavourites (settingsFile->getValue (favouritesKey));
}

juce::String PluginProcessor::takeSettingsProblem()
{
    return settingsFile != nullptr ? settingsFile->takeProblemReport() : juce::String();
}
