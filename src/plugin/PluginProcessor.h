#pragma once

#include "dsp/DSPKernel.h"
#include "plugin/ParameterSlotListeners.h"
#include "plugin/SettingsFile.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// The host-facing processor for any kernel: owns the kernel, the host-visible
// parameter state, the preset manager and the per-user settings file, forwards
// parameter changes to the kernel and cuts host blocks into sub-blocks.
class PluginProcessor : public juce::AudioProcessor,
                        public PresetManagerDelegate
{
public:
    PluginProcessor (DSPKernel* kernel, juce::String productCode, PresetManager* presetManager,
                     const BusesProperties& buses);
    ~PluginProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    // How long the output takes to fall below about -90 dB once the input
    // stops, for the current settings (any thread).
    double getTailLengthSeconds() const override { return kernel->tailSeconds(); }
    bool hasEditor() const override { return true; }
    // The host's program list is the factory bank, in the browser's order
    // and with its names (message thread). Selecting one loads it as the
    // browser does: one step of the history, the modified mark cleared.
    int getNumPrograms() override;
    // The loaded factory preset, or else the program the host chose last.
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // A state parameter changed (any thread).
    void parameterChanged (int slot, float newValue);

    // A host's modulation of a parameter: an offset in the parameter's plain
    // units added to its stored value on the way to the kernel, through the
    // same clamps and glides, for as long as it is set. The stored value, the
    // state and the editor never see it. Any thread, real-time safe.
    void setModulation (int slot, float offset);
    float getModulation (int slot) const;
    // Sends a stored value (plus the slot's modulation) to the kernel, as a
    // state change does, without telling anyone else (any thread, real-time
    // safe). A format entry that applies host automation on the audio thread
    // uses this at the event's sample; the state hears of it later.
    void sendToKernel (int slot, float storedValue);

    // A change the user makes in the editor, as one step of the history
    // (message thread). What the state has not recorded yet goes to the step
    // before; the change is recorded as soon as it ends, together with the
    // preset's modified mark, so that undo takes back both.
    void beginUserStep();
    void finishUserStep();
    // A step of a burst of wheel movement on one control (`source`, at
    // `timeMs` of the event): it joins the step of the burst's previous
    // notch when that was the last step and came less than burstGapMs
    // before, so that one spin of the wheel is undone at once.
    void beginWheelStep (const void* source, double timeMs);
    static constexpr double burstGapMs = 500.0;
    // One step back or forward in the history (message thread). What the
    // state has not recorded yet is recorded first, as part of the last step.
    bool undo();
    bool redo();
    // Whether undo or redo is replaying a step at this moment (any thread:
    // always false off the message thread, where no step is replayed). A
    // replayed step holds every value its action changed, so state listeners
    // must not write values of their own meanwhile.
    bool isReplayingHistory() const;
    // Whether the calling thread is the message thread, without the lock
    // JUCE's own test takes: the audio thread asks too.
    static bool onMessageThread();

    // PresetManagerDelegate
    // The values of a preset, as one undo step and one host gesture for each
    // parameter that changes.
    void applyState (juce::ValueTree state) override;
    void recordPresetStatus (const PresetStatus& before, const PresetStatus& after) override;
    // Makes a status of the history current and tells the host (message thread).
    void showPresetStatus (const PresetStatus& status);
    bool changeFavourites (const std::function<juce::String (const juce::String&)>& change) override;
    void reloadFavourites() override;
    // Once: what the user should hear about the settings file (one that could
    // not be read and was set aside), or empty.
    juce::String takeSettingsProblem();
    ParameterList* getParameterList() override { return kernel->getParameterList(); }
    juce::ValueTree getState() override { return parameters.copyState(); }

    virtual bool hasFooter() const { return false; }
    // Sets every parameter that the list does not exclude to a random value,
    // as one undoable step.
    virtual void randomizeParameters();

    DSPKernel& getKernel() { return *kernel; }
    PresetManager& getPresetManager() { return *presetManager; }
    juce::AudioProcessorValueTreeState& getParameters() { return parameters; }
    juce::UndoManager& getUndoManager() { return undoManager; }
    const juce::String& getProductCode() const { return productCode; }

    // Remembered from one editor to the next while the instance lives.
    int currentPage = 0;
    struct EditorSize
    {
        bool valid = false;
        float width = -1.0f;
        float height = -1.0f;
    } lastEditorSize;

protected:
    using MidiRange = std::pair<juce::MidiBufferIterator, juce::MidiBufferIterator>;

    virtual void processMidiMessages (MidiRange messages);
    virtual void processSubBlock (juce::AudioBuffer<float>& buffer, int numSamples, int startSample) = 0;
    virtual void collectMidiOutput (juce::MidiBuffer&) {}

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<SettingsFile> settingsFile;
    std::unique_ptr<DSPKernel> kernel;

private:
    std::unique_ptr<ParameterSlotListeners> slotListeners;
    // Per slot: the modulation offset, and the value the kernel was last
    // asked to glide to (a second request for the same target would restart
    // the glide from where it is, slowing it down).
    std::unique_ptr<std::atomic<float>[]> modulation;
    std::unique_ptr<std::atomic<float>[]> requestedValues;
    // The state parameter of each slot (null for slots that hold none), found
    // once so that the audio thread never looks one up by name.
    std::vector<juce::RangedAudioParameter*> slotParameters;

    void copyTransport();
    // The loaded preset's name, a missing project preset's, or "Default".
    juce::String soundName() const;
    // The state tree to store or restore, built from any tree of "PARAM" children.
    juce::ValueTree completeState (const juce::ValueTree& source) const;

    const juce::String productCode;
    const double constructionTimeMs;
    // Message thread only: set while a preset's values are applied, and
    // from the start of a user's step to its end.
    bool applyingPreset = false;
    std::optional<PresetStatus> statusBeforeStep;
    int lastChosenProgram = 0;
    // The control and event time of the last step, while it was a wheel
    // notch and nothing has happened to the history since.
    const void* burstSource = nullptr;
    double burstTimeMs = 0.0;

    // Whether every parameter has the value the loaded preset gave it (false
    // when those values are unknown); the modified mark follows it after each
    // of the user's steps and each undo and redo.
    bool matchesLoadedValues() const;
    void updateModifiedMark();
};
