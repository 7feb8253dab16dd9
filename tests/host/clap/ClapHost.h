// A small CLAP host for the tests: loads a module (dlopen, or LoadLibrary on
// Windows), finds its entry
// and factory, creates instances and drives them as a DAW does (activation,
// processing with timed events, parameters, state, editor), answering the
// plug-in's calls to the host (thread check, timers, callbacks, flush and
// resize requests) and recording them for the tests to look at.
#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The loaded module: its entry initialised, its plug-in factory found.
class ClapModule
{
public:
    // Loads the library, looks up its clap_entry symbol, calls init with the module path and asks
    // for the plug-in factory. Load failure, a missing entry or a failed init throws; a null
    // factory is stored as it comes. The library is never unloaded, and deinit runs only from the
    // destructor.
    explicit ClapModule (const std::string& path)
    {
#ifdef _WIN32
        handle = LoadLibraryA (path.c_str());
        if (handle == nullptr)
            throw std::runtime_error ("LoadLibrary failed with error " + std::to_string (GetLastError()));
        entry = reinterpret_cast<const clap_plugin_entry_t*> (GetProcAddress (handle, "clap_entry"));
#else
        // RTLD_NOW resolves every symbol at load time, so an unresolved symbol fails here instead
        // of partway through a test; RTLD_LOCAL keeps the module's symbols out of later lookups by
        // other libraries.
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error (std::string ("dlopen: ") + dlerror());
        entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
#endif
        // The || short-circuits, so init is only called once the entry symbol was found.
        if (entry == nullptr || ! entry->init (path.c_str()))
            throw std::runtime_error ("no clap_entry, or its init failed");
        // Nothing checks the result here; a caller that needs the factory checks it for null
        // itself.
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }

    // Copying is deleted, so each successfully constructed module calls deinit exactly once.
    ~ClapModule()
    {
        entry->deinit();
        // Left loaded: JUCE's static objects may still have threads winding down.
    }

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

#ifdef _WIN32
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};

// One parameter event the host sends, or the plug-in sent back.
struct ParamEvent
{
    // Input events carry a time relative to the start of the block they are passed to; output
    // events keep the time the plug-in gave.
    uint16_t type = CLAP_EVENT_PARAM_VALUE;
    uint32_t time = 0;
    clap_id id = 0;
    double value = 0.0; // the value, or the modulation amount
};

// The host side of one instance.
class ClapHost
{
public:
    // host_data points at this object, so every static callback below finds its own ClapHost
    // through of(). The object must therefore stay where it is, which is why copying is deleted.
    ClapHost()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "VELMOR test host";
        host.vendor = "VELMOR";
        host.url = "";
        host.version = "1";
        // The extension tables are static and shared by every host. Per-host state is reached only
        // through host_data. Timer support is reported absent when offerTimers is false, and any
        // extension not listed gets null.
        host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
        {
            auto& self = *static_cast<ClapHost*> (h->host_data);
            if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
                return &threadCheck;
            if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
                return self.offerTimers ? &timerSupport : nullptr;
            if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
                return &params;
            if (std::strcmp (id, CLAP_EXT_GUI) == 0)
                return &gui;
            if (std::strcmp (id, CLAP_EXT_STATE) == 0)
                return &state;
            return nullptr;
        };
        // Restart and process requests are accepted and ignored. A callback request only raises an
        // atomic flag, because it may come from the audio thread; idle() consumes it.
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t* h) { of (h).callbackRequested = true; };
    }

    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    // Valid only for a clap_host_t whose host_data was set by a ClapHost constructor.
    static ClapHost& of (const clap_host_t* h) { return *static_cast<ClapHost*> (h->host_data); }

    clap_host_t host {};
    // The thread the host calls main-thread functions on.
    std::thread::id mainThread = std::this_thread::get_id();
    // Read when the plug-in queries the timer extension, so it must be set before the plug-in is
    // created.
    bool offerTimers = true;
    // Ids registered and not yet unregistered, in registration order. idle() fires them; nothing
    // fires on a clock.
    std::vector<clap_id> timers;
    std::atomic<bool> callbackRequested { false };
    // Atomic because request_flush is counted without the main-thread check and may arrive from
    // the audio thread.
    std::atomic<int> flushRequests { 0 };
    // Plain counters, changed only inside callbacks that are meant for the main thread.
    int valueRescans = 0;
    int dirtyMarks = 0;
    // Each resize request is recorded as (width, height) and always granted.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    // Counts main-thread-only host calls made from any other thread; the calls still go ahead.
    std::atomic<int> offMainThreadCalls { 0 };

private:
    // This only counts a misplaced call and never refuses it, so the callback still does its work.
    static void mainThreadOnly (const clap_host_t* h)
    {
        if (std::this_thread::get_id() != of (h).mainThread)
            ++of (h).offMainThreadCalls;
    }

    // Any thread other than mainThread counts as an audio thread, so a worker thread answers true
    // to is_audio_thread.
    static inline const clap_host_thread_check_t threadCheck = {
        [] (const clap_host_t* h) { return std::this_thread::get_id() == of (h).mainThread; },
        [] (const clap_host_t* h) { return std::this_thread::get_id() != of (h).mainThread; },
    };
    // The requested period is ignored: timers only fire when idle() calls on_timer for each
    // registered id.
    static inline const clap_host_timer_support_t timerSupport = {
        [] (const clap_host_t* h, uint32_t, clap_id* id)
        {
            mainThreadOnly (h);
            // This function-local static is shared by every ClapHost in the process, so ids are
            // unique across instances. For example, the first registration anywhere gets 1 and a
            // second instance's first timer gets 2.
            static std::atomic<clap_id> next { 1 };
            *id = next++;
            of (h).timers.push_back (*id);
            return true;
        },
        [] (const clap_host_t* h, clap_id id)
        {
            mainThreadOnly (h);
            auto& timers = of (h).timers;
            const auto found = std::find (timers.begin(), timers.end(), id);
            if (found == timers.end())
                return false;
            timers.erase (found);
            return true;
        },
    };
    // Only rescans that include the values flag are counted; clear is checked for thread only;
    // request_flush is counted with no thread check.
    static inline const clap_host_params_t params = {
        [] (const clap_host_t* h, clap_param_rescan_flags flags)
        {
            mainThreadOnly (h);
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++of (h).valueRescans;
        },
        [] (const clap_host_t* h, clap_id, clap_param_clear_flags) { mainThreadOnly (h); },
        [] (const clap_host_t* h) { ++of (h).flushRequests; },
    };
    // Field order: resize hints changed (ignored), request_resize (recorded, granted),
    // request_show and request_hide (both refused), closed (ignored).
    static inline const clap_host_gui_t gui = {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* h, uint32_t width, uint32_t height)
        {
            of (h).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*, bool) {},
    };
    // Each mark_dirty call adds one to dirtyMarks after the thread check.
    static inline const clap_host_state_t state = {
        [] (const clap_host_t* h)
        {
            mainThreadOnly (h);
            ++of (h).dirtyMarks;
        },
    };
};

// A list of input events, in time order as hosts must send them.
class InputEvents
{
public:
    // CLAP wants input events in time order. stable_sort keeps events that share a time in the
    // order given, e.g. values 25 then 12 both at 1301 stay in that order. Each event is then
    // built into its CLAP struct once, before the list is handed out.
    explicit InputEvents (std::vector<ParamEvent> timed = {}) : events (std::move (timed))
    {
        std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.time < b.time; });
        for (const auto& e : events)
        {
            // Zeroed so that padding and unused union bytes hold no stale data.
            Stored s {};
            // Only modulation gets the mod layout; every other type is laid out as a value event
            // carrying its own type in the header.
            if (e.type == CLAP_EVENT_PARAM_MOD)
            {
                // The header holds size, time, event space, type and flags 0. The -1 note id,
                // port, channel and key are CLAP's wildcards, so the event applies to the
                // parameter as a whole.
                s.mod.header = { sizeof (clap_event_param_mod_t), e.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 };
                s.mod.param_id = e.id;
                s.mod.note_id = -1;
                s.mod.port_index = -1;
                s.mod.channel = -1;
                s.mod.key = -1;
                s.mod.amount = e.value;
            }
            else
            {
                s.value.header = { sizeof (clap_event_param_value_t), e.time, CLAP_CORE_EVENT_SPACE_ID, e.type, 0 };
                s.value.param_id = e.id;
                s.value.note_id = -1;
                s.value.port_index = -1;
                s.value.channel = -1;
                s.value.key = -1;
                s.value.value = e.value;
            }
            stored.push_back (s);
        }
        // The list refers to this object through ctx, so it must not move while the plug-in reads
        // it; copying is deleted.
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) { return static_cast<uint32_t> (self (l).stored.size()); };
        list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        { return i < self (l).stored.size() ? &self (l).stored[i].value.header : nullptr; };
    }

    InputEvents (const InputEvents&) = delete;
    InputEvents& operator= (const InputEvents&) = delete;

    clap_input_events_t list {};

private:
    static const InputEvents& self (const clap_input_events_t* l) { return *static_cast<const InputEvents*> (l->ctx); }

    // Sized to the larger of the two event structs, so either one fits in each vector slot.
    union Stored
    {
        clap_event_param_value_t value;
        clap_event_param_mod_t mod;
    };
    // The sorted copy of the caller's events; only the constructor reads it.
    std::vector<ParamEvent> events;
    std::vector<Stored> stored;
};

// Collects what the plug-in sends to the host.
class OutputEvents
{
public:
    // try_push always accepts. It keeps type and time, plus id and value for value events, or the
    // id alone for gesture events. Any other type is recorded with id 0 and value 0. push_back may
    // allocate unless capacity was reserved beforehand.
    OutputEvents()
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
        {
            auto& self = *static_cast<OutputEvents*> (l->ctx);
            ParamEvent e;
            e.type = header->type;
            e.time = header->time;
            if (header->type == CLAP_EVENT_PARAM_VALUE)
            {
                // The cast is sound only because the header type was checked on the line above.
                const auto* v = reinterpret_cast<const clap_event_param_value_t*> (header);
                e.id = v->param_id;
                e.value = v->value;
            }
            else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                e.id = reinterpret_cast<const clap_event_param_gesture_t*> (header)->param_id;
            }
            self.events.push_back (e);
            return true;
        };
    }

    OutputEvents (const OutputEvents&) = delete;
    OutputEvents& operator= (const OutputEvents&) = delete;

    clap_output_events_t list {};
    std::vector<ParamEvent> events;
};

// Two channels, one vector each.
struct Stereo
{
    std::vector<float> left, right;

    // Both channels start zero-filled at the same length; size() reports the left one.
    explicit Stereo (size_t length = 0) : left (length), right (length) {}
    size_t size() const { return left.size(); }
    // Exact float comparison, sample by sample.
    bool operator== (const Stereo& other) const { return left == other.left && right == other.right; }
};

// One plug-in instance with its host.
class ClapInstance
{
public:
    // offerTimers is set before create_plugin, so the plug-in's first query for timer support
    // already sees it. Extensions are looked up once, after init. Later methods call through
    // params, state and timer directly, so they need those extensions to be present.
    ClapInstance (const ClapModule& module, const char* id, bool offerTimers = true)
    {
        host.offerTimers = offerTimers;
        plugin = module.factory->create_plugin (module.factory, &host.host, id);
        if (plugin == nullptr || ! plugin->init (plugin))
            throw std::runtime_error ("create_plugin or init failed");
        params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        gui = extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ports = extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
        latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
        timer = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    }

    ~ClapInstance()
    {
        if (plugin == nullptr)
            return;
        if (active)
            plugin->deactivate (plugin);
        plugin->destroy (plugin);
    }

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    // Returns null when the plug-in does not provide the extension.
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    // Activates with a minimum of 1 frame and the given maximum. On success, processing is started
    // right away on the calling thread; the result of start_processing is not checked.
    bool activate (double rate, uint32_t maxFrames)
    {
        active = plugin->activate (plugin, rate, 1, maxFrames);
        if (active)
            plugin->start_processing (plugin);
        return active;
    }

    // Processing is stopped before deactivation, the order CLAP requires; the instance must be
    // active.
    void deactivate()
    {
        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        active = false;
    }

    // What a host's main loop does between blocks: timers, requested callbacks.
    void idle()
    {
        // Iterates over a copy because on_timer may register or unregister timers, which would
        // invalidate iterators into host.timers.
        for (auto id : std::vector<clap_id> (host.timers))
            timer->on_timer (plugin, id);
        // The flag is cleared before the callback, so a request made inside on_main_thread waits
        // for the next idle().
        if (host.callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);
    }

    // The transport the next blocks report (null: none, as a host without one).
    const clap_event_transport_t* transport = nullptr;

    // Processes `length` samples of `input` from `start` into `output`, with
    // these events (times relative to `start`). Returns the process status.
    clap_process_status process (const Stereo& input, Stereo& output, size_t start, uint32_t length,
                                 const std::vector<ParamEvent>& events = {}, bool inPlace = false)
    {
        // Lives on this stack frame, which outlasts the plug-in's use of the list during process.
        InputEvents in (events);
        // CLAP's buffer type is non-const, hence the cast. Both pointers are offset by start, e.g.
        // start 512, length 256 covers samples 512 to 767; start + length must not exceed either
        // buffer's size.
        float* inChannels[2] = { const_cast<float*> (input.left.data() + start), const_cast<float*> (input.right.data() + start) };
        float* outChannels[2] = { output.left.data() + start, output.right.data() + start };
        // In place, the input is first copied into output and both pointer sets name the output,
        // so the plug-in sees identical input and output pointers.
        if (inPlace)
        {
            std::copy_n (input.left.data() + start, length, outChannels[0]);
            std::copy_n (input.right.data() + start, length, outChannels[1]);
            inChannels[0] = outChannels[0];
            inChannels[1] = outChannels[1];
        }
        // Fields: 32-bit channels, no 64-bit channels, 2 channels, latency 0, constant mask 0.
        clap_audio_buffer_t inBuffer { inChannels, nullptr, 2, 0, 0 };
        clap_audio_buffer_t outBuffer { outChannels, nullptr, 2, 0, 0 };
        clap_process_t process {};
        // The steady sample counter is the absolute start, so consecutive blocks count up without
        // gaps.
        process.steady_time = static_cast<int64_t> (start);
        process.frames_count = length;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &in.list;
        // sent gathers output events across every process and flush call; nothing here clears it.
        process.out_events = &sent.list;
        process.transport = transport;
        return plugin->process (plugin, &process);
    }

    // Parameter changes outside processing (main thread while inactive).
    void flush (const std::vector<ParamEvent>& events)
    {
        InputEvents in (events);
        // Events that come back go to the same sent list as those from processing.
        params->flush (plugin, &in.list, &sent.list);
    }

    double value (clap_id id) const
    {
        double v = 0.0;
        if (! params->get_value (plugin, id, &v))
            throw std::runtime_error ("get_value failed");
        return v;
    }

    std::string text (clap_id id, double v) const
    {
        // Zero-filled, and CLAP_NAME_SIZE bounds what the plug-in may write.
        char display[CLAP_NAME_SIZE] {};
        if (! params->value_to_text (plugin, id, v, display, sizeof display))
            return "(none)";
        return display;
    }

    std::optional<double> valueOf (clap_id id, const char* display) const
    {
        double v = 0.0;
        if (! params->text_to_value (plugin, id, display, &v))
            return std::nullopt;
        return v;
    }

    std::vector<clap_param_info_t> parameterInfos() const
    {
        // Sized from count, then filled in index order. Index and id can differ: the tests' table
        // has index 0 with id 1.
        std::vector<clap_param_info_t> infos (params->count (plugin));
        for (uint32_t i = 0; i < infos.size(); ++i)
            if (! params->get_info (plugin, i, &infos[i]))
                throw std::runtime_error ("get_info failed");
        return infos;
    }

    // The id of the parameter with this name.
    clap_id id (const std::string& name) const
    {
        // Linear search by exact name; the first match wins, and no match throws.
        for (const auto& info : parameterInfos())
            if (name == info.name)
                return info.id;
        throw std::runtime_error ("no parameter " + name);
    }

    std::vector<uint8_t> save() const
    {
        std::vector<uint8_t> bytes;
        clap_ostream_t stream { &bytes,
                                [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                                {
                                    auto& b = *static_cast<std::vector<uint8_t>*> (s->ctx);
                                    // A host that takes a few bytes at a time.
                                    const auto n = std::min<uint64_t> (size, 100);
                                    b.insert (b.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
                                    return static_cast<int64_t> (n);
                                } };
        if (! state->save (plugin, &stream))
            throw std::runtime_error ("state save failed");
        return bytes;
    }

    bool load (const std::vector<uint8_t>& bytes)
    {
        struct Reader
        {
            const std::vector<uint8_t>& bytes;
            size_t at = 0;
        } reader { bytes };
        clap_istream_t stream { &reader,
                                [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                                {
                                    auto& r = *static_cast<Reader*> (s->ctx);
                                    // Reads hand out at most 77 bytes per call and 0 at the end,
                                    // e.g. 200 bytes arrive as 77, 77, 46, then 0. Because at
                                    // never passes size, the subtraction cannot wrap.
                                    const auto n = std::min<uint64_t> ({ size, r.bytes.size() - r.at, 77 });
                                    std::memcpy (data, r.bytes.data() + r.at, n);
                                    r.at += n;
                                    return static_cast<int64_t> (n);
                                } };
        return state->load (plugin, &stream);
    }

    // The plug-in keeps this host's address, another reason the instance cannot be copied.
    ClapHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    OutputEvents sent;
    // Set from activate's result, so the destructor deactivates only a plug-in that activated.
    bool active = false;
};
