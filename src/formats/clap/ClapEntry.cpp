// The CLAP module's entry: one plug-in, the chorus processor behind it.
//
// Threads. The host's main thread is JUCE's message thread: the processor is
// made there, and JUCE's pending messages (timers, repaints, X11 events) are
// dispatched from the host's timer where it offers timer-support, else at
// every main-thread call and on the callbacks the audio thread asks for.
//
// Automation. A host's value event reaches the kernel at its sample offset:
// the block is processed up to the event, the value is stored in the host
// parameter (one atomic store) and handed to the kernel, whose glide starts
// there. The state and the editor hear of the change on the main thread,
// where JUCE's listeners may lock and allocate.
//
// Modulation. A host's modulation offset goes to the processor, which adds it
// to the stored value on the way to the kernel only.
#include "dsp/DSPKernel.h"
#include "formats/clap/ClapParameters.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateBlob.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// JUCE's plug-in factory function. Init keeps its result only when it is a PluginProcessor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#if ! JUCE_WINDOWS
namespace juce
{
// JUCE's own: dispatches one pending message or event of the run loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace
{
// The editor embeds in the host's native window: a Win32 window on Windows,
// an X11 window elsewhere.
#if JUCE_WINDOWS
const char* const windowApi = CLAP_WINDOW_API_WIN32;
// The host passes the parent as a handle in the union's win32 member, and the editor is added to
// the desktop inside it.
void* nativeParent (const clap_window_t& window) { return window.win32; }
#else
const char* const windowApi = CLAP_WINDOW_API_X11;
// X11 names a window by an integer id, so the id is cast to a pointer for JUCE's addToDesktop,
// which takes the parent as void*.
void* nativeParent (const clap_window_t& window) { return reinterpret_cast<void*> (window.x11); }
#endif

// CLAP reads the feature list up to the first null, so the trailing nullptr ends it.
const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_CHORUS,
                                  CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// The fields follow clap_plugin_descriptor_t's order. The two empty strings fill the manual-url
// and support-url places.
const clap_plugin_descriptor_t descriptor = {
    CLAP_VERSION_INIT,
    VELMOR_CLAP_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    JucePlugin_ManufacturerWebsite,
    "",
    "",
    JucePlugin_VersionString,
    VELMOR_CLAP_DESCRIPTION,
    features,
};

// How often JUCE's messages are dispatched from the host's timer: a frame of
// a 60 Hz display.
constexpr uint32_t timerPeriodMs = 16;
// The most JUCE messages one main-thread visit dispatches, so that a flood
// never holds the host's thread for long.
constexpr int messagesPerVisit = 256;
// A saved state larger than this is no state of ours.
constexpr size_t maximumStateBytes = 16 * 1024 * 1024;

// One change the editor made, on its way to the host.
struct OutgoingEvent
{
    // Either a value change or a gesture begin or end. sendOutgoing treats every type other than a
    // value as a gesture.
    uint16_t type = CLAP_EVENT_PARAM_VALUE;
    clap_id id = 0;
    // A plain value, as convertFrom0to1 gives it. Gestures push 0 and the field goes unread.
    double value = 0.0;
};

// Single producer (the main thread), single consumer (whichever thread runs
// process or flush; never both at once): no locks either side.
class OutgoingQueue
{
public:
    // Returns false when the ring is full, leaving the event out. The listener callbacks ignore
    // that result, so a full queue drops the change.
    bool push (const OutgoingEvent& event)
    {
        // Only this thread writes `write`, so a relaxed load of its own index is enough.
        const auto w = write.load (std::memory_order_relaxed);
        const auto next = (w + 1) % capacity;
        // One slot always stays empty so that full and empty differ. With capacity 1024, write at
        // 1023 and read at 0 give next 0, and the push is refused, so at most 1023 events wait.
        if (next == read.load (std::memory_order_acquire))
            return false;
        events[w] = event;
        // The release store publishes the slot's contents before the consumer can see the new
        // index.
        write.store (next, std::memory_order_release);
        return true;
    }

    bool pop (OutgoingEvent& event)
    {
        const auto r = read.load (std::memory_order_relaxed);
        // The acquire pairs with push's release store, so the slot read below holds the event
        // written before it.
        if (r == write.load (std::memory_order_acquire))
            return false;
        event = events[r];
        // Releasing the slot lets push's acquire load of `read` reuse it only after the copy is
        // done.
        read.store ((r + 1) % capacity, std::memory_order_release);
        return true;
    }

private:
    static constexpr size_t capacity = 1024;
    std::array<OutgoingEvent, capacity> events {};
    std::atomic<size_t> write { 0 }, read { 0 };
};

// The host's transport as JUCE's play head. A block split at events is
// processed in slices, and each slice must see the song where the slice
// starts: a slice that saw the block's first position again would look like
// a jump in the song.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    // An empty optional tells the processor that the host gave no transport for this block.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! valid)
            return {};
        return info;
    }

    void setSampleRate (double rate) { sampleRate = rate; }

    // The transport as the host reports it for sample `sampleInBlock` of the
    // current block (null: the host reports none).
    void update (const clap_event_transport_t* transport, uint32_t sampleInBlock)
    {
        // A block without a transport makes the last report invalid, so an old song position is
        // never carried into it.
        valid = transport != nullptr;
        if (valid)
        {
            reported = *transport;
            reportedAt = sampleInBlock;
        }
        // moveTo builds the position for the reporting sample itself. Later slices of the block
        // call moveTo alone.
        moveTo (sampleInBlock);
    }

    // Where the song is at sample `sampleInBlock`, moving on from the last
    // report at its tempo while the transport plays.
    void moveTo (uint32_t sampleInBlock)
    {
        if (! valid)
            return;
        const auto& t = reported;
        const bool playing = (t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
        // Samples since the report advance the song only while it plays. When stopped, every slice
        // sees the reported position.
        const double elapsed = playing ? static_cast<double> (sampleInBlock) - static_cast<double> (reportedAt) : 0.0;
        // Tempo counts only when the host flags it and DSPKernel::isSongTempo accepts it.
        // Otherwise there is neither a bpm nor a beat extrapolation.
        const bool hasTempo = (t.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && DSPKernel::isSongTempo (t.tempo);

        PositionInfo next;
        if (hasTempo)
            next.setBpm (t.tempo);
        if ((t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
            next.setTimeSignature (TimeSignature { t.tsig_num, t.tsig_denom });
        if ((t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
        {
            // Worked case: 120 bpm at 48000 Hz gives 120 / 60 / 48000 = 1/24000 beat per sample,
            // so a slice 240 samples after the report is 0.01 beat on. Without a tempo or a rate,
            // the beat position stays where the host put it.
            const double beatsPerSample = hasTempo && sampleRate > 0.0 ? t.tempo / 60.0 / sampleRate : 0.0;
            // CLAP beat times are fixed-point, CLAP_BEATTIME_FACTOR units per beat, hence the
            // divisions here and below. The bar start and loop points are not moved forward.
            next.setPpqPosition (static_cast<double> (t.song_pos_beats) / CLAP_BEATTIME_FACTOR + elapsed * beatsPerSample);
            next.setPpqPositionOfLastBarStart (static_cast<double> (t.bar_start) / CLAP_BEATTIME_FACTOR);
            if ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
                next.setLoopPoints (LoopPoints { static_cast<double> (t.loop_start_beats) / CLAP_BEATTIME_FACTOR,
                                                 static_cast<double> (t.loop_end_beats) / CLAP_BEATTIME_FACTOR });
        }
        if ((t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0 && sampleRate > 0.0)
        {
            // CLAP counts song time in fixed-point seconds; the kernel counts samples.
            const double seconds = static_cast<double> (t.song_pos_seconds) / static_cast<double> (CLAP_SECTIME_FACTOR);
            // The reported seconds are rounded to whole samples before the elapsed samples are
            // added, so slices of one block differ by exactly their sample distance.
            const double samples = std::round (seconds * sampleRate) + elapsed;
            // Below 9e15 the value is still an exact integer in a double (2^53 is about 9.007e15)
            // and fits int64_t. A NaN, infinite or larger result leaves the time unset.
            if (std::isfinite (samples) && std::abs (samples) < 9.0e15)
                next.setTimeInSamples (static_cast<int64_t> (samples));
        }
        next.setIsPlaying (playing);
        next.setIsRecording ((t.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        next.setIsLooping ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
        // The position is built whole and then copied in, so fields the host stopped flagging do
        // not linger from an earlier report.
        info = next;
    }

private:
    // Whether a transport came with the current block. When false, getPosition returns nothing and
    // moveTo returns at once.
    bool valid = false;
    clap_event_transport_t reported {};
    // The block sample the report belongs to. Elapsed time is measured from here.
    uint32_t reportedAt = 0;
    // Set by activate. Until then it is zero, which turns off both beat extrapolation and the
    // sample time.
    double sampleRate = 0.0;
    PositionInfo info;
};

// One plug-in instance. It owns JUCE's processor and editor, turns CLAP's C callbacks into member
// calls, and listens to every JUCE parameter so the editor's changes can be sent to the host.
class ClapInstance final : private juce::AudioProcessorParameter::Listener,
                           private juce::ComponentListener
{
public:
    // The constructor only fills the callback table. Everything that needs the host's extensions
    // waits for init, which the host calls afterwards.
    explicit ClapInstance (const clap_host_t* hostToUse) : host (hostToUse)
    {
        plugin.desc = &descriptor;
        // plugin_data points back here. This is how self recovers the instance inside the
        // capture-less lambdas that CLAP stores as plain function pointers.
        plugin.plugin_data = this;
        plugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
        // The host owns the instance through this callback: the factory allocates it with new, and
        // destroy deletes it.
        plugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
        plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
        { return self (p).activate (rate, minFrames, maxFrames); };
        plugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
        plugin.start_processing = [] (const clap_plugin_t*) { return true; };
        plugin.stop_processing = [] (const clap_plugin_t*) {};
        plugin.reset = [] (const clap_plugin_t* p) { self (p).reset(); };
        plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p).process (*process); };
        plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return self (p).extension (id); };
        plugin.on_main_thread = [] (const clap_plugin_t* p) { self (p).mainThreadVisit(); };
    }

    // A null processor means init never ran or failed, so nothing below was set up.
    ~ClapInstance() override
    {
        if (processor == nullptr)
            return;
        checkMainThread ("destroy");
        // The timer goes first, so no tick can reach an instance that is being torn down.
        if (timerId != CLAP_INVALID_ID && timerSupport != nullptr)
            timerSupport->unregister_timer (host, timerId);
        // A JUCE editor refers to its processor, so it is destroyed before the processor.
        destroyEditor();
        // The parameters belong to the processor, so the listeners are removed while the processor
        // still exists.
        if (parameters != nullptr)
            for (auto& p : parameters->all())
            p.host->removeListener (this);
        processor.reset();
    }

    const clap_plugin_t* clapPlugin() const { return &plugin; }

private:
    // Every callback casts plugin_data back. This holds only for plugin structs filled by this
    // class's constructor.
    static ClapInstance& self (const clap_plugin_t* p) { return *static_cast<ClapInstance*> (p->plugin_data); }

    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        // A host without get_extension is treated as offering no extension at all.
        return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
    }

    // Calls the host makes on its main thread, checked where the host can tell.
    void checkMainThread ([[maybe_unused]] const char* call) const
    {
#if ! defined(NDEBUG)
        // This check runs only in debug builds, and only with a host that offers thread-check.
        if (threadCheck != nullptr && ! threadCheck->is_main_thread (host))
        {
            std::fprintf (stderr, "VELMOR Chorus (CLAP): %s called off the main thread\n", call);
            std::abort();
        }
#endif
    }

    //==========================================================================
    bool init()
    {
        // The thread-check extension is fetched first because checkMainThread needs it.
        threadCheck = hostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
        checkMainThread ("init");
        hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
        hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
        hostState = hostExtension<clap_host_state_t> (CLAP_EXT_STATE);
        timerSupport = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);

        // JUCE's GUI side stays initialised for as long as this member lives.
        juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // The host's main thread becomes JUCE's message thread, so JUCE's checks and listeners run
        // on the thread that makes every main-thread call.
        if (auto* messages = juce::MessageManager::getInstance(); ! messages->isThisTheMessageThread())
            messages->setCurrentThreadAsMessageThread();

        // A processor of another type, or none at all, fails init. The destructor then returns
        // early because processor is null.
        processor.reset (dynamic_cast<PluginProcessor*> (createPluginFilter()));
        if (processor == nullptr)
            return false;
        // The play head belongs to this instance and is fed from the host's transport in process.
        processor->setPlayHead (&playHead);
        // The parameter list is built from the processor, and every JUCE host parameter gets this
        // instance as its listener.
        parameters = std::make_unique<ClapParameters> (*processor);
        for (auto& p : parameters->all())
            p.host->addListener (this);

        // If the host's timer cannot be registered, timerId stays invalid, so
        // askForMainThreadVisit falls back to request_callback.
        if (timerSupport != nullptr && timerSupport->register_timer != nullptr
            && ! timerSupport->register_timer (host, timerPeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;
        return true;
    }

    bool activate (double rate, uint32_t, uint32_t maxFrames)
    {
        checkMainThread ("activate");
        // The test is written as !(rate > 0.0) so that a NaN rate fails too. A maxFrames of zero
        // also refuses activation.
        if (! (rate > 0.0) || maxFrames < 1)
            return false;
        playHead.setSampleRate (rate);
        // The rate and block size are set on the processor before prepareToPlay runs.
        processor->setRateAndBufferSizeDetails (rate, static_cast<int> (maxFrames));
        processor->prepareToPlay (rate, static_cast<int> (maxFrames));
        // Stored last, so a params flush sees the instance as active only once the processor is
        // prepared.
        active.store (true);
        return true;
    }

    void deactivate()
    {
        checkMainThread ("deactivate");
        // Cleared before resources are released, so from now on a flush tells the state directly
        // instead of asking for a visit.
        active.store (false);
        processor->releaseResources();
        // Modulation belongs to the host's processing: none outlives it.
        for (auto& p : parameters->all())
            processor->setModulation (p.slot, 0.0f);
        // Values the audio thread stored during the last blocks are told to the state now, rather
        // than waiting for a timer tick or a callback.
        mainThreadVisit();
    }

    void reset() { processor->reset(); }

    //==========================================================================
    // Audio thread (or the main thread for a flush while inactive).
    void applyEvent (const clap_event_header_t& header)
    {
        // Events from other spaces have other layouts, so only core events are read.
        if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
            return;
        switch (header.type)
        {
            case CLAP_EVENT_PARAM_VALUE:
            {
                // Every CLAP event begins with its header, so a core param-value header can be
                // read as the full event.
                const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);
                // Per-note, per-key and per-channel values are not ours.
                if (event.note_id != -1 || event.key > 0 || event.channel > 0)
                    return;
                // find takes the id and the cookie from the event. An id that find does not return
                // a parameter for is ignored.
                if (auto* p = parameters->find (event.param_id, event.cookie))
                    applyValue (*p, event.value);
                break;
            }
            case CLAP_EVENT_PARAM_MOD:
            {
                const auto& event = reinterpret_cast<const clap_event_param_mod_t&> (header);
                if (event.note_id != -1 || event.key > 0 || event.channel > 0)
                    return;
                if (auto* p = parameters->find (event.param_id, event.cookie))
                    processor->setModulation (p->slot, static_cast<float> (event.amount));
                break;
            }
            case CLAP_EVENT_TRANSPORT:
                // header.time gives the sample that the new transport report belongs to. Later
                // slices extrapolate from there.
                playHead.update (reinterpret_cast<const clap_event_transport_t*> (&header), header.time);
                break;
            default:
                break;
        }
    }

    // Order matters here. The value is stored first, the kernel is told from the stored value, and
    // the flags are set last with release so that the main thread's acquire sees the stored value.
    void applyValue (ClapParameter& p, double value)
    {
        // NaN or infinite values from the host are dropped, leaving the parameter as it was.
        if (! std::isfinite (value))
            return;
        const float plain = p.legal (value);
        // JUCE's setValue notifies no listeners, so nothing that locks or allocates runs on this
        // thread. The listeners hear of the change on the main thread through
        // tellStateOfHostValues.
        p.host->setValue (p.host->convertTo0to1 (plain));
        processor->sendToKernel (p.slot, p.storedValue());
        // This per-parameter flag tells the main thread which parameters to announce.
        // unheardChanges lets it skip the scan when nothing changed.
        p.heardOnlyByKernel.store (true, std::memory_order_release);
        unheardChanges.store (true, std::memory_order_release);
    }

    // The queue is drained even when the host gives no output list, so those events are discarded
    // rather than kept for a later block.
    void sendOutgoing (const clap_output_events_t* out)
    {
        OutgoingEvent event;
        while (outgoing.pop (event))
        {
            if (out == nullptr)
                continue;
            if (event.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value_t value {};
                value.header = { sizeof value, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                value.param_id = event.id;
                // No cookie comes with a queued event, so the parameter pointer that find returns
                // for the id is sent as the cookie.
                value.cookie = parameters->find (event.id, nullptr);
                // A value of -1 in note id, port, channel and key addresses the parameter as a
                // whole rather than one note.
                value.note_id = -1;
                value.port_index = -1;
                value.channel = -1;
                value.key = -1;
                value.value = event.value;
                // A refused push is not retried, because the event has already left the queue.
                out->try_push (out, &value.header);
            }
            else
            {
                clap_event_param_gesture_t gesture {};
                gesture.header = { sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID, event.type, 0 };
                gesture.param_id = event.id;
                out->try_push (out, &gesture.header);
            }
        }
    }

    // Without a timer, one host callback is requested per batch. callbackRequested stays true
    // until mainThreadVisit clears it, so the blocks in between request nothing more.
    void askForMainThreadVisit()
    {
        // With the host's timer running, the next tick hears the changes.
        if (timerId == CLAP_INVALID_ID && unheardChanges.load (std::memory_order_relaxed)
            && ! callbackRequested.exchange (true))
            host->request_callback (host);
    }

    // Renders `length` samples from `start` on, the output channels holding the
    // input first (the processor works in place).
    void render (const clap_process_t& process, uint32_t start, uint32_t length)
    {
        // Two events at the same sample give a zero-length slice, which renders nothing.
        if (length == 0)
            return;
        playHead.moveTo (start);
        auto& output = process.audio_outputs[0];
        // A host may give no input port. The output is then filled with silence before processing.
        const auto* input = process.audio_inputs_count > 0 ? &process.audio_inputs[0] : nullptr;
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            float* to = output.data32[ch] + start;
            // min(ch, count - 1) reuses the last input channel, so a mono input feeds both output
            // channels from channel 0.
            const float* from = input != nullptr && input->channel_count > 0 && input->data32 != nullptr
                                    ? input->data32[std::min (ch, input->channel_count - 1)]
                                    : nullptr;
            // When input and output already share memory, no copy is made. Otherwise memmove is
            // used, because the two may overlap.
            if (from == nullptr)
                std::fill (to, to + length, 0.0f);
            else if (from + start != to)
                std::memmove (to, from + start, length * sizeof (float));
        }
        // This AudioBuffer refers to the host's channel pointers from sample `start` on without
        // copying, so the processor writes straight into the output.
        juce::AudioBuffer<float> buffer (output.data32, static_cast<int> (channels), static_cast<int> (start),
                                         static_cast<int> (length));
        // The processor gets no MIDI, and noMidi stays empty.
        processor->processBlock (buffer, noMidi);
    }

    // The block is split at each input event, so every parameter change and transport report lands
    // at its own sample.
    clap_process_status process (const clap_process_t& process)
    {
        // Editor changes queued since the last block go out first, before any audio is rendered.
        sendOutgoing (process.out_events);
        // The output needs at least `channels` channels, since render writes that many.
        if (process.audio_outputs_count < 1 || process.audio_outputs[0].data32 == nullptr
            || process.audio_outputs[0].channel_count < channels)
            return CLAP_PROCESS_ERROR;

        // The block's transport, if any, is the report for sample 0.
        playHead.update (process.transport, 0);
        const uint32_t frames = process.frames_count;
        uint32_t done = 0;
        const uint32_t count = process.in_events != nullptr ? process.in_events->size (process.in_events) : 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* header = process.in_events->get (process.in_events, i);
            if (header == nullptr)
                continue;
            // The block up to the event first: it takes effect at its own sample.
            const uint32_t at = std::clamp (header->time, done, frames);
            render (process, done, at - done);
            done = at;
            applyEvent (*header);
        }
        // Renders the rest of the block after the last event, or the whole block when there were
        // no events.
        render (process, done, frames - done);
        // Asked after rendering, so the main thread hears of every change this block stored.
        askForMainThreadVisit();
        return CLAP_PROCESS_CONTINUE;
    }

    //==========================================================================
    // Main thread: what the audio thread stored, told to the state, the
    // editor and the processor's listeners; then JUCE's own messages.
    void tellStateOfHostValues()
    {
        // The summary flag is cleared before the scan, so a change stored during the scan sets it
        // again and is heard on the next visit.
        if (! unheardChanges.exchange (false, std::memory_order_acquire))
            return;
        // Without this flag, the listener calls below would reach parameterValueChanged and send
        // the host its own values back.
        const juce::ScopedValueSetter<bool> quiet (applyingHostChanges, true);
        for (auto& p : parameters->all())
            if (p.heardOnlyByKernel.exchange (false, std::memory_order_acq_rel))
                p.host->sendValueChangedMessageToListeners (p.host->getValue());
    }

    // Called from timer ticks, host callbacks, deactivate and the editor calls, always on the main
    // thread.
    void mainThreadVisit()
    {
        // Cleared first, so a change stored while this visit runs can request another callback.
        callbackRequested.store (false);
        tellStateOfHostValues();
#if ! JUCE_WINDOWS
        // On Windows the host's own message loop delivers JUCE's messages;
        // dispatching here would hand the host's messages out too.
        for (int i = 0; i < messagesPerVisit && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
#endif
    }

    // A change the editor (or a preset it loads) made: the host records it.
    void parameterValueChanged (int index, float normalised) override
    {
        // Values the host set itself, and calls made from any other thread, are not sent back.
        if (applyingHostChanges || ! isMainThread())
            return;
        if (auto* p = parameters->findByHostIndex (index))
        {
            // The host records the plain value, converted from JUCE's 0..1 form.
            outgoing.push ({ CLAP_EVENT_PARAM_VALUE, p->id, static_cast<double> (p->host->convertFrom0to1 (normalised)) });
            requestFlush();
            // The edit makes the saved state stale. When the host offers the state extension, it
            // is told so.
            if (hostState != nullptr)
                hostState->mark_dirty (host);
        }
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (applyingHostChanges || ! isMainThread())
            return;
        if (auto* p = parameters->findByHostIndex (index))
        {
            // Begin or end is carried as the event type, and the value field goes unused.
            outgoing.push ({ static_cast<uint16_t> (starting ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END),
                             p->id, 0.0 });
            requestFlush();
        }
    }

    bool isMainThread() const
    {
        // The host's answer is preferred. JUCE's check is the fallback, and it holds because init
        // made the host's main thread JUCE's message thread.
        if (threadCheck != nullptr)
            return threadCheck->is_main_thread (host);
        return juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    void requestFlush()
    {
        // The host then calls either the params flush or process, and both of them drain the
        // queue.
        if (hostParams != nullptr)
            hostParams->request_flush (host);
        else
            host->request_process (host);
    }

    //==========================================================================
    const void* extension (const char* id)
    {
        // The id is compared by string content. An unknown extension returns null.
        if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
            return &audioPortsExtension;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &paramsExtension;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)
            return &stateExtension;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
            return &latencyExtension;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &guiExtension;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return &timerExtension;
        return nullptr;
    }

    // Audio ports: one stereo input and output, processed in place.
    static constexpr uint32_t channels = 2;

    // Defined after the class, since its callbacks use the class's private members.
    static const clap_plugin_audio_ports_t audioPortsExtension;

    // Parameters.
    static const clap_plugin_params_t paramsExtension;

    // State: the blob the VST3 stores, in full.
    static const clap_plugin_state_t stateExtension;

    // Host values stored by the audio thread are told to the state first, so the blob holds what
    // the host last set.
    bool saveState (const clap_ostream_t& stream)
    {
        checkMainThread ("state.save");
        tellStateOfHostValues();
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        const auto* data = static_cast<const char*> (blob.getData());
        size_t written = 0;
        while (written < blob.getSize())
        {
            // A stream may take only part of the data, so the loop writes the rest until all of it
            // is written. A count of zero or less fails the save.
            const auto n = stream.write (&stream, data + written, blob.getSize() - written);
            if (n <= 0)
                return false;
            written += static_cast<size_t> (n);
        }
        return true;
    }

    bool loadState (const clap_istream_t& stream)
    {
        checkMainThread ("state.load");
        juce::MemoryBlock blob;
        // The stream is read in 4096-byte chunks until it reports the end with 0. A negative count
        // fails the load.
        std::array<char, 4096> chunk {};
        for (;;)
        {
            const auto n = stream.read (&stream, chunk.data(), chunk.size());
            if (n < 0)
                return false;
            if (n == 0)
                break;
            blob.append (chunk.data(), static_cast<size_t> (n));
            // This is checked after each chunk, so once the blob passes 16 MiB the load fails
            // before reading any further.
            if (blob.getSize() > maximumStateBytes)
                return false;
        }
        // Only a state of this plug-in is taken (the processor ignores others
        // silently; the host should hear that it failed).
        const auto xml = decodeStateBlob (blob.getData(), static_cast<int> (blob.getSize()));
        // A blob that does not decode, or whose root tag is not this processor's state type, is
        // rejected here. The host thus hears of a failure that the processor alone would not
        // report.
        if (xml == nullptr || xml->getTagName() != processor->getParameters().state.getType().toString())
            return false;
        // Pending host values are told to the state before it is replaced.
        tellStateOfHostValues();
        {
            // The host rescans every value; it records none of them.
            const juce::ScopedValueSetter<bool> quiet (applyingHostChanges, true);
            // With applyingHostChanges set, the values that the load changes are not queued as
            // edits for the host.
            processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        }
        // The host is then told to read every value again.
        if (hostParams != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
        return true;
    }

    // Defined after the class, like the other extension tables.
    static const clap_plugin_latency_t latencyExtension;

    static const clap_plugin_timer_support_t timerExtension;

    //==========================================================================
    // The editor, embedded in the host's window.
    static bool isOurApi (const char* api, bool floating)
    {
        // Only an embedded editor in this platform's window API is offered. Floating windows are
        // refused.
        return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0;
    }

    bool createEditor (const char* api, bool floating)
    {
        checkMainThread ("gui.create");
        // Only one editor exists at a time: a second create fails while one is alive.
        if (! isOurApi (api, floating) || editor != nullptr)
            return false;
        // JUCE's createEditorIfNeeded gives ownership to the caller, and this unique_ptr takes it.
        editor.reset (processor->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        // The listener reports the editor's own resizes to the host.
        editor->addComponentListener (this);
        // Lets JUCE's pending messages, such as the first paint, run at once.
        mainThreadVisit();
        return true;
    }

    void destroyEditor()
    {
        if (editor == nullptr)
            return;
        editor->removeComponentListener (this);
        editor.reset();
        mainThreadVisit();
    }

    bool setEditorSize (uint32_t width, uint32_t height)
    {
        if (editor == nullptr)
            return false;
        // While the host sets the size, componentMovedOrResized must not ask the host for that
        // same size again.
        const juce::ScopedValueSetter<bool> sizing (hostSizing, true);
        editor->setSize (static_cast<int> (width), static_cast<int> (height));
        mainThreadVisit();
        return true;
    }

    bool adjustEditorSize (uint32_t& width, uint32_t& height) const
    {
        if (editor == nullptr)
            return false;
        // Sizes are capped at 2^20 before the cast, so the int values stay positive.
        juce::Rectangle<int> bounds (0, 0, static_cast<int> (std::min<uint32_t> (width, 1u << 20)),
                                     static_cast<int> (std::min<uint32_t> (height, 1u << 20)));
        // The constrainer treats the request as a drag of the bottom-right corner: top and left
        // stay put, while bottom and right move.
        if (auto* constrainer = editor->getConstrainer())
            constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
        // At least 1 x 1 is reported back, even if the constrainer returned an empty size.
        width = static_cast<uint32_t> (std::max (1, bounds.getWidth()));
        height = static_cast<uint32_t> (std::max (1, bounds.getHeight()));
        return true;
    }

    // The corner was dragged: the host's window follows.
    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        // Only real resizes of this editor count. Resizes the host asked for are skipped through
        // hostSizing.
        if (! wasResized || hostSizing || &component != editor.get() || hostGui == nullptr)
            return;
        hostGui->request_resize (host, static_cast<uint32_t> (editor->getWidth()),
                                 static_cast<uint32_t> (editor->getHeight()));
    }

    static const clap_plugin_gui_t guiExtension;

    //==========================================================================
    clap_plugin_t plugin {};
    // The host's table, passed back on every call into the host.
    const clap_host_t* const host;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;
    // Stays CLAP_INVALID_ID when the host has no timer support or refused the registration.
    clap_id timerId = CLAP_INVALID_ID;

    // Members are destroyed in reverse order, so declaring this first keeps JUCE initialised until
    // the processor and editor are gone.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Declared after the processor, so it is destroyed before the processor.
    std::unique_ptr<ClapParameters> parameters;
    TransportPlayHead playHead;
    juce::MidiBuffer noMidi;
    OutgoingQueue outgoing;

    // Read by the params flush to tell whether it may be running on the audio thread.
    std::atomic<bool> active { false };
    // Set by the audio thread when any parameter holds a value the state has not heard. Cleared by
    // tellStateOfHostValues.
    std::atomic<bool> unheardChanges { false };
    // True while a requested host callback has not yet arrived.
    std::atomic<bool> callbackRequested { false };
    // Main thread only.
    bool applyingHostChanges = false;
    // True only during setEditorSize.
    bool hostSizing = false;
};

const clap_plugin_audio_ports_t ClapInstance::audioPortsExtension = {
    [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        // There is one port each way, and only index 0 exists.
        if (index != 0 || info == nullptr)
            return false;
        *info = {};
        info->id = 0;
        std::snprintf (info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = channels;
        info->port_type = CLAP_PORT_STEREO;
        // Pairs each port with port id 0 of the other direction, so the host may pass one buffer
        // for both.
        info->in_place_pair = 0;
        return true;
    },
};

const clap_plugin_params_t ClapInstance::paramsExtension = {
    [] (const clap_plugin_t* p) -> uint32_t
    {
        self (p).checkMainThread ("params.count");
        // There is one CLAP parameter per entry of parameters->all().
        return static_cast<uint32_t> (self (p).parameters->all().size());
    },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        auto& instance = self (p);
        instance.checkMainThread ("params.get_info");
        return info != nullptr && instance.parameters->describe (index, *info);
    },
    [] (const clap_plugin_t* p, clap_id id, double* value)
    {
        auto& instance = self (p);
        instance.checkMainThread ("params.get_value");
        // The reported value is storedValue, which holds no modulation offset. An unknown id or a
        // null output fails.
        const auto* parameter = instance.parameters->find (id, nullptr);
        if (parameter == nullptr || value == nullptr)
            return false;
        *value = parameter->storedValue();
        return true;
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        auto& instance = self (p);
        instance.checkMainThread ("params.value_to_text");
        const auto* parameter = instance.parameters->find (id, nullptr);
        // A null pointer or a zero-size buffer fails before the parameter formats anything.
        return parameter != nullptr && display != nullptr && size > 0 && parameter->text (value, display, size);
    },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        auto& instance = self (p);
        instance.checkMainThread ("params.text_to_value");
        const auto* parameter = instance.parameters->find (id, nullptr);
        return parameter != nullptr && display != nullptr && value != nullptr && parameter->valueOf (display, *value);
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        auto& instance = self (p);
        // A flush runs outside any audio block, so its events apply at once, without sample
        // positions.
        const uint32_t count = in != nullptr ? in->size (in) : 0;
        for (uint32_t i = 0; i < count; ++i)
            if (const auto* header = in->get (in, i))
                instance.applyEvent (*header);
        instance.sendOutgoing (out);
        // While active, a flush may come on the audio thread, so the state waits for the main
        // thread. While inactive, the flush runs on the main thread and tells the state directly.
        if (instance.active.load())
            instance.askForMainThreadVisit();
        else
            instance.tellStateOfHostValues();
    },
};

const clap_plugin_state_t ClapInstance::stateExtension = {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return self (p).saveState (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return self (p).loadState (*stream); },
};

// A negative latency from the processor is reported as 0.
const clap_plugin_latency_t ClapInstance::latencyExtension = {
    [] (const clap_plugin_t* p) -> uint32_t
    { return static_cast<uint32_t> (std::max (0, self (p).processor->getLatencySamples())); },
};

const clap_plugin_timer_support_t ClapInstance::timerExtension = {
    [] (const clap_plugin_t* p, clap_id id)
    {
        // Ticks from timers with other ids are ignored.
        if (id == self (p).timerId)
            self (p).mainThreadVisit();
    },
};

const clap_plugin_gui_t ClapInstance::guiExtension = {
    [] (const clap_plugin_t*, const char* api, bool floating) { return isOurApi (api, floating); },
    [] (const clap_plugin_t*, const char** api, bool* floating)
    {
        // Reports this platform's window API as embedded, never floating.
        if (api == nullptr || floating == nullptr)
            return false;
        *api = windowApi;
        *floating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool floating) { return self (p).createEditor (api, floating); },
    [] (const clap_plugin_t* p)
    {
        self (p).checkMainThread ("gui.destroy");
        self (p).destroyEditor();
    },
    // JUCE reads the display's scale itself.
    [] (const clap_plugin_t*, double) { return false; },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto& instance = self (p);
        instance.checkMainThread ("gui.get_size");
        if (instance.editor == nullptr || width == nullptr || height == nullptr)
            return false;
        *width = static_cast<uint32_t> (instance.editor->getWidth());
        *height = static_cast<uint32_t> (instance.editor->getHeight());
        return true;
    },
    [] (const clap_plugin_t* p) { return self (p).editor != nullptr; },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        auto& instance = self (p);
        if (instance.editor == nullptr || hints == nullptr)
            return false;
        hints->can_resize_horizontally = true;
        hints->can_resize_vertically = true;
        const auto* constrainer = instance.editor->getConstrainer();
        const double ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
        hints->preserve_aspect_ratio = ratio > 0.0;
        // A fixed ratio becomes an integer pair over 1000, so 1.5 gives 1500 by 1000. A ratio of
        // 0, or no constrainer, turns the ratio off.
        hints->aspect_ratio_width = ratio > 0.0 ? static_cast<uint32_t> (std::lround (ratio * 1000.0)) : 0;
        hints->aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
        return true;
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        self (p).checkMainThread ("gui.adjust_size");
        return width != nullptr && height != nullptr && self (p).adjustEditorSize (*width, *height);
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        self (p).checkMainThread ("gui.set_size");
        return self (p).setEditorSize (width, height);
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        auto& instance = self (p);
        instance.checkMainThread ("gui.set_parent");
        // The parent must use this platform's API and carry a non-null handle.
        if (instance.editor == nullptr || window == nullptr || ! isOurApi (window->api, false)
            || nativeParent (*window) == nullptr)
            return false;
        instance.editor->setOpaque (true);
        // With flags 0 and a native parent, the editor becomes a child of the host's window.
        instance.editor->addToDesktop (0, nativeParent (*window));
        instance.mainThreadVisit();
        return true;
    },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p)
    {
        auto& instance = self (p);
        instance.checkMainThread ("gui.show");
        if (instance.editor == nullptr)
            return false;
        // Each visibility change is followed by a visit, so JUCE's repaint messages run right
        // away.
        instance.editor->setVisible (true);
        instance.mainThreadVisit();
        return true;
    },
    [] (const clap_plugin_t* p)
    {
        auto& instance = self (p);
        instance.checkMainThread ("gui.hide");
        if (instance.editor == nullptr)
            return false;
        instance.editor->setVisible (false);
        instance.mainThreadVisit();
        return true;
    },
};

//==============================================================================
const clap_plugin_factory_t factory = {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
    {
        // Only this descriptor's id is made, and only for hosts with a compatible CLAP version.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        // From here the host owns the instance, and plugin.destroy deletes it.
        return (new ClapInstance (host))->clapPlugin();
    },
};
} // namespace

// The module's single export. Init accepts any path, deinit does nothing, and the factory is
// handed out only for the plugin-factory id.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] () {},
    [] (const char* id) -> const void* { return std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};

#if JUCE_WINDOWS
// JUCE finds its window classes and resources through the module's handle.
extern "C" int __stdcall DllMain (void* module, unsigned long reason, void*)
{
    constexpr unsigned long processAttach = 1; // DLL_PROCESS_ATTACH
    // JUCE needs the module handle to find its window classes and resources, so it is set on
    // attach.
    if (reason == processAttach)
        juce::Process::setCurrentModuleInstanceHandle (module);
    // Returning nonzero lets the load go on.
    return 1;
}
#endif
