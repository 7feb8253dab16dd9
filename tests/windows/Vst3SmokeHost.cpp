// A small Windows VST3 host for the cross-built module, run under Wine by
// ctest. It loads "VELMOR Chorus.vst3" from its bundle folder the way a DAW
// does (LoadLibrary on Contents\x86_64-win\<name>.vst3, InitDll,
// GetPluginFactory) and talks to it only through the VST3 interfaces of the
// SDK headers that JUCE carries.
//
//   velmor_win_smoke <bundle folder> factory|parameters|process|state|paths|editor
//
// Exit status 0 when every check of the chosen part passed.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"

#include "SmokeChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;

// None of the SDK sources carried by JUCE defines this interface's id.
namespace Steinberg
{
// DEF_CLASS_IID supplies the id definition that PlugFrame::queryInterface reads through
// answerQuery<IPlugFrame>.
DEF_CLASS_IID (IPlugFrame)
}

namespace
{

// VST3 strings are UTF-16 (wchar_t with MinGW); the names checked are ASCII.
template <typename Char>
std::string ascii (const Char* text)
{
    // Copies up to the terminating zero; each code unit of 128 or more becomes '?', so a non-ASCII
    // title never equals an ASCII name.
    std::string result;
    for (; *text != 0; ++text)
        result += *text < 128 ? static_cast<char> (*text) : '?';
    return result;
}

// Each byte becomes one wide character of the same value.
std::wstring widen (const std::string& text) { return std::wstring (text.begin(), text.end()); }

//==============================================================================
// Owning pointer to a plug-in object (FUnknown reference counting).
template <typename Interface>
class Ptr
{
public:
    Ptr() = default;
    // Takes over a reference the caller already holds: no addRef here, and the release in reset
    // balances it; queryInterface and createInstance hand out such added references.
    explicit Ptr (Interface* adopted) : object (adopted) {}
    // Copying is deleted because two copies would release the same reference twice.
    Ptr (const Ptr&) = delete;
    Ptr& operator= (const Ptr&) = delete;
    Ptr (Ptr&& other) noexcept : object (other.object) { other.object = nullptr; }
    // Move assignment swaps, so the object held before is released when other is destroyed.
    Ptr& operator= (Ptr&& other) noexcept
    {
        std::swap (object, other.object);
        return *this;
    }
    ~Ptr() { reset(); }

    void reset()
    {
        if (object != nullptr)
            object->release();
        object = nullptr;
    }
    Interface* get() const { return object; }
    Interface* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    Interface* object = nullptr;
};

// Returns an empty Ptr for a null source or any result other than kResultOk, so callers test the
// Ptr instead of a tresult.
template <typename Interface>
Ptr<Interface> queryTo (FUnknown* from)
{
    void* result = nullptr;
    if (from == nullptr || from->queryInterface (Interface::iid, &result) != kResultOk)
        return {};
    return Ptr<Interface> (static_cast<Interface*> (result));
}

// Host-side objects outlive every plug-in object that holds them: their reference
// counts never delete them.
#define HOST_OBJECT_REFCOUNT                       \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

// Answers only for Interface and FUnknown, handing out self without adding a reference, which
// suits host objects whose counts do nothing; every other id gets null and kNoInterface.
template <typename Interface>
tresult answerQuery (Interface* self, const TUID queried, void** obj)
{
    if (FUnknownPrivate::iidEqual (queried, Interface::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
    {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Passed to both initialize calls; getName is the only method that returns data.
class HostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // Twelve char16 units including the terminating zero, copied whole, so the name ends
        // properly inside String128.
        const char16 text[] = { 'V', 'e', 'l', 'm', 'o', 'r', 'S', 'm', 'o', 'k', 'e', 0 };
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }
    // The two halves of a JUCE plug-in find each other through the direct
    // connection below; this host creates no messages.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answerQuery<Vst::IHostApplication> (this, iid, obj); }
    HOST_OBJECT_REFCOUNT
};

// Accepts every edit and restart request and records none of them; the checks read values from the
// controller instead.
class ComponentHandler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answerQuery<Vst::IComponentHandler> (this, iid, obj); }
    HOST_OBJECT_REFCOUNT
};

// One parameter change at sample 0 of a block.
class ParameterChange : public Vst::IParamValueQueue, public Vst::IParameterChanges
{
public:
    // One object serves as the change list and as its only queue: getParameterCount is 1 and
    // getParameterData(0) returns this.
    ParameterChange (Vst::ParamID id, Vst::ParamValue value) : id (id), value (value) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        // Only point 0 exists: sample offset 0 and the stored value, which is normalized as VST3
        // parameter changes are.
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        v = value;
        return kResultOk;
    }
    // The plug-in only reads input changes, so adding points or queues is refused.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    // IParameterChanges needs the explicit cast: with two bases, this must be adjusted to that
    // base's subobject; any other id is answered as IParamValueQueue.
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IParameterChanges::iid))
        {
            *obj = static_cast<Vst::IParameterChanges*> (this);
            return kResultOk;
        }
        return answerQuery<Vst::IParamValueQueue> (this, iid, obj);
    }
    HOST_OBJECT_REFCOUNT

private:
    Vst::ParamID id;
    Vst::ParamValue value;
};

// Counts each resize request in resizeRequests and applies it straight to the view through onSize.
class PlugFrame : public IPlugFrame
{
public:
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        ++resizeRequests;
        // A null view or size gives kInvalidArgument; otherwise the view's own onSize answer is
        // returned.
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answerQuery<IPlugFrame> (this, iid, obj); }
    HOST_OBJECT_REFCOUNT

    int resizeRequests = 0;
};

// Single host objects shared by every Instance; their address is passed to initialize and
// setComponentHandler.
HostApplication hostApplication;
ComponentHandler componentHandler;

//==============================================================================
// The module: a bundle folder whose binary sits in Contents\x86_64-win.
struct Module
{
    // The binary's name is the bundle folder's last path part: for C:\b\A.vst3 it loads
    // C:\b\A.vst3\Contents\x86_64-win\A.vst3; without a backslash, find_last_of gives npos, npos +
    // 1 is 0 and the whole path is the name.
    explicit Module (const std::wstring& bundle)
    {
        const auto name = bundle.substr (bundle.find_last_of (L"\\") + 1);
        binary = bundle + L"\\Contents\\x86_64-win\\" + name;
        handle = LoadLibraryW (binary.c_str());
        // On a failed load the handle stays null and nothing else is set; main reports this.
        if (handle == nullptr)
            return;
        using Entry = bool (PLUGIN_API*)();
        // Casting through void* converts the FARPROC to the entry's function type.
        initDll = reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (handle, "InitDll")));
        exitDll = reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (handle, "ExitDll")));
        auto getFactory = reinterpret_cast<GetFactoryProc> (reinterpret_cast<void*> (GetProcAddress (handle, "GetPluginFactory")));
        // InitDll must exist and succeed before the factory is fetched; initialised records this
        // so ExitDll is called only in that case.
        initialised = initDll != nullptr && initDll();
        if (initialised && getFactory != nullptr)
            factory = Ptr<IPluginFactory> (getFactory());
        if (factory)
            findClasses();
    }

    // The factory is released before ExitDll and the binary unloaded last, since releasing after
    // FreeLibrary would call code that is no longer mapped.
    ~Module()
    {
        factory.reset();
        if (initialised && exitDll != nullptr)
            exitDll();
        if (handle != nullptr)
            FreeLibrary (handle);
    }

    // Keeps the cid of the class whose category is the audio effect class; with several such
    // classes the last one listed is kept.
    void findClasses()
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo (i, &info) != kResultOk)
                continue;
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (processorClass, info.cid, sizeof (TUID));
        }
    }

    template <typename Interface>
    Ptr<Interface> create (const TUID cid) const
    {
        void* object = nullptr;
        if (! factory || factory->createInstance (cid, Interface::iid, &object) != kResultOk)
            return {};
        return Ptr<Interface> (static_cast<Interface*> (object));
    }

    // Full path of the binary, also read for the version resource and the load error message.
    std::wstring binary;
    HMODULE handle = nullptr;
    bool (PLUGIN_API* initDll)() = nullptr;
    bool (PLUGIN_API* exitDll)() = nullptr;
    bool initialised = false;
    Ptr<IPluginFactory> factory;
    TUID processorClass {};
};

//==============================================================================
// One plug-in instance: processor and controller, connected as hosts do.
struct Instance
{
    // Follows a host's sequence: create and initialize the component, take its processor
    // interface, create and initialize the controller it names, connect both points, set the
    // handler, then copy the component state into the controller; any failure returns early with
    // ready false.
    explicit Instance (const Module& module)
    {
        component = module.create<Vst::IComponent> (module.processorClass);
        if (! component || component->initialize (&hostApplication) != kResultOk)
            return;
        processor = queryTo<Vst::IAudioProcessor> (component.get());

        TUID controllerClass {};
        if (component->getControllerClassId (controllerClass) != kResultOk)
            return;
        controller = module.create<Vst::IEditController> (controllerClass);
        if (! controller || controller->initialize (&hostApplication) != kResultOk)
            return;

        componentPoint = queryTo<Vst::IConnectionPoint> (component.get());
        controllerPoint = queryTo<Vst::IConnectionPoint> (controller.get());
        if (componentPoint && controllerPoint)
        {
            // Both directions are connected, since each side sends messages to the other.
            componentPoint->connect (controllerPoint.get());
            controllerPoint->connect (componentPoint.get());
        }
        controller->setComponentHandler (&componentHandler);

        // The controller starts from the processor's state.
        MemoryStream state;
        if (component->getState (&state) == kResultOk)
        {
            // getState leaves the stream position at its end; rewinding to 0 lets
            // setComponentState read from the start.
            state.seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&state);
        }
        // ready needs the processor and both connection points; the checks REQUIRE it before using
        // any of them.
        ready = processor && componentPoint && controllerPoint;
    }

    // Tears down in reverse order of construction: disconnect, unset the handler, terminate and
    // release the controller, then terminate the component, which its Ptr releases afterwards.
    ~Instance()
    {
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
        }
        componentPoint.reset();
        controllerPoint.reset();
        if (controller)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }
        controller.reset();
        processor.reset();
        if (component)
            component->terminate();
    }

    // The controller's id of the parameter with this title, or -1.
    int64 parameterId (const std::string& title) const
    {
        // Linear search by title; the id is widened to int64 so every 32-bit ParamID fits and -1
        // can mean not found.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && ascii (info.title) == title)
                return info.id;
        }
        return -1;
    }

    // The bytes the component writes, as a host would store them; a failed getState gives an empty
    // vector.
    std::vector<uint8_t> saveState() const
    {
        MemoryStream stream;
        if (component->getState (&stream) != kResultOk)
            return {};
        const auto* bytes = reinterpret_cast<const uint8_t*> (stream.getData());
        return { bytes, bytes + stream.getSize() };
    }

    // Each side gets its own stream holding the same bytes, both rewound, so reading one does not
    // move the other's position.
    bool restoreState (const std::vector<uint8_t>& bytes) const
    {
        MemoryStream forProcessor, forController;
        int32 written = 0;
        forProcessor.write (const_cast<uint8_t*> (bytes.data()), static_cast<int32> (bytes.size()), &written);
        forController.write (const_cast<uint8_t*> (bytes.data()), static_cast<int32> (bytes.size()), &written);
        forProcessor.seek (0, IBStream::kIBSeekSet, nullptr);
        forController.seek (0, IBStream::kIBSeekSet, nullptr);
        // Processor first, then the controller, as hosts do. The controller's
        // answer is not checked: JUCE's controller takes the values, then
        // returns what the SDK's base class returns ("not implemented"); the
        // parameter checks show what it took.
        const bool restored = component->setState (&forProcessor) == kResultOk;
        controller->setComponentState (&forController);
        return restored;
    }

    Ptr<Vst::IComponent> component;
    Ptr<Vst::IAudioProcessor> processor;
    Ptr<Vst::IEditController> controller;
    Ptr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool ready = false;
};

//==============================================================================
// Audio: runs one instance block by block, as a host's audio thread would.
using Channels = std::vector<std::vector<float>>;

// 48000 Hz in blocks of 512: one second of input is 93 full blocks and one of 384 samples.
constexpr double sampleRate = 48000.0;
constexpr int32 blockSize = 512;

// Channel ch gets 220 + 110 * ch Hz, so 220 Hz for channel 0 and 330 Hz for channel 1, at
// amplitude 0.5.
Channels sine (int channels, int length)
{
    Channels signal (size_t (channels), std::vector<float> (size_t (length), 0.0f));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            signal[size_t (ch)][size_t (i)] = float (0.5 * std::sin (2.0 * 3.14159265358979 * (220.0 + 110.0 * ch) * i / sampleRate));
    return signal;
}

// Sets up and starts processing in its constructor and stops it in its destructor, so processing
// lasts only while this object lives; started tells whether the whole setup succeeded.
struct Processing
{
    Processing (Instance& instance, Vst::SpeakerArrangement arrangement) : instance (instance)
    {
        Vst::SpeakerArrangement in = arrangement, out = arrangement;
        // The same arrangement goes to the one input and the one output bus; only kResultTrue
        // counts, so a refused layout leaves arranged and started false.
        arranged = instance.processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue;
        // The setup announces blockSize as the largest block; run may still be asked to exceed it.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
        // Setup, both main buses activated, then setActive, as hosts do; && stops at the first
        // failing step.
        started = arranged && instance.processor->setupProcessing (setup) == kResultOk
                  && instance.component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
                  && instance.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
                  && instance.component->setActive (true) == kResultOk;
        if (started)
            instance.processor->setProcessing (true);
    }

    // Stops processing and deactivates only if started, the reverse of the constructor.
    ~Processing()
    {
        if (started)
        {
            instance.processor->setProcessing (false);
            instance.component->setActive (false);
        }
    }

    // Processes `input` in host blocks of `hostBlock` samples (the announced
    // length unless a test plays a careless host); `changes` go with the first.
    Channels run (const Channels& input, Vst::IParameterChanges* changes = nullptr, int32 hostBlock = blockSize)
    {
        // Channel count and length come from input, which needs at least one channel, each as long
        // as channel 0.
        const auto channels = int32 (input.size());
        const auto length = int32 (input[0].size());
        Channels output (input.size(), std::vector<float> (input[0].size()));
        // For 48000 samples with hostBlock 512 the blocks start at 0, 512, ..., 47616, the last
        // holding 384; with hostBlock 4096 there are 11 blocks of 4096 and one of 2944.
        for (int32 start = 0; start < length; start += hostBlock)
        {
            const int32 count = std::min (hostBlock, length - start);
            std::vector<float*> in, out;
            for (int32 ch = 0; ch < channels; ++ch)
            {
                // Pointers offset by start, so the plug-in reads and writes this block within the
                // whole signal; the buffer type takes non-const pointers, hence the const_cast.
                in.push_back (const_cast<float*> (input[size_t (ch)].data()) + start);
                out.push_back (output[size_t (ch)].data() + start);
            }
            Vst::AudioBusBuffers inBus {}, outBus {};
            inBus.numChannels = outBus.numChannels = channels;
            inBus.channelBuffers32 = in.data();
            outBus.channelBuffers32 = out.data();

            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = count;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            // Changes go only with the first block; a null pointer means no changes for the
            // others.
            data.inputParameterChanges = start == 0 ? changes : nullptr;
            // Any result other than kResultOk is counted as a failed block, and the run goes on.
            if (instance.processor->process (data) != kResultOk)
                ++failedBlocks;
        }
        return output;
    }

    Instance& instance;
    bool arranged = false, started = false;
    int failedBlocks = 0;
};

// Largest difference between two signals from sample `from` on.
float largestDifference (const Channels& a, const Channels& b, size_t from)
{
    // b needs at least as many channels and samples as a; from skips the start of each channel.
    float worst = 0.0f;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = from; i < a[ch].size(); ++i)
            worst = std::max (worst, std::fabs (a[ch][i] - b[ch][i]));
    return worst;
}

float rms (const Channels& signal)
{
    // Sums squares in double over all channels together; a 0.5 sine gives about 0.354, and an
    // empty signal gives 0.
    double sum = 0.0;
    size_t count = 0;
    for (const auto& channel : signal)
        for (float x : channel)
            sum += double (x) * x, ++count;
    return count > 0 ? float (std::sqrt (sum / double (count))) : 0.0f;
}

bool allFinite (const Channels& signal)
{
    for (const auto& channel : signal)
        for (float x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}

//==============================================================================
std::wstring versionString (const std::wstring& file, const wchar_t* key)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW (file.c_str(), &ignored);
    std::vector<char> block (size);
    if (size == 0 || ! GetFileVersionInfoW (file.c_str(), 0, size, block.data()))
        return {};
    struct Translation
    {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    // The translation table must hold at least one language and code page pair; only the first is
    // used.
    if (! VerQueryValueW (block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**> (&translation), &length) || length < sizeof (Translation))
        return {};
    wchar_t path[128];
    // Each number is written as four hex digits, so language 0x0409 with code page 0x04b0 makes
    // the block name 040904b0.
    std::swprintf (path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, key);
    wchar_t* value = nullptr;
    if (! VerQueryValueW (block.data(), path, reinterpret_cast<void**> (&value), &length) || value == nullptr)
        return {};
    return value;
}

// dwFileVersionMS holds the first two version parts in its high and low 16 bits, dwFileVersionLS
// the third and fourth; false when there is no version resource.
bool fixedFileVersion (const std::wstring& file, DWORD& high, DWORD& low)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW (file.c_str(), &ignored);
    std::vector<char> block (size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (size == 0 || ! GetFileVersionInfoW (file.c_str(), 0, size, block.data())
        || ! VerQueryValueW (block.data(), L"\\", reinterpret_cast<void**> (&info), &length) || info == nullptr)
        return false;
    high = info->dwFileVersionMS;
    low = info->dwFileVersionLS;
    return true;
}

// Characters of 128 or more become '?'.
std::string narrow (const std::wstring& text) { return ascii (text.c_str()); }

// Empty string when the folder is not found; CoTaskMemFree runs either way, and accepts a null
// pointer.
std::wstring knownFolder (REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SHGetKnownFolderPath (id, 0, nullptr, &path) == S_OK)
        result = path;
    CoTaskMemFree (path);
    return result;
}

bool isFile (const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW (path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isFolder (const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW (path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

//==============================================================================
// The parts of the smoke test.

void checkFactory (const Module& module)
{
    CHECK (module.handle != nullptr);
    CHECK (module.initDll != nullptr && module.exitDll != nullptr);
    // Every step below goes through the factory, so a missing one ends this part.
    REQUIRE (module.factory);

    PFactoryInfo factoryInfo {};
    REQUIRE (module.factory->getFactoryInfo (&factoryInfo) == kResultOk);
    CHECK_EQ (std::string (factoryInfo.vendor), "VELMOR");
    CHECK_EQ (std::string (factoryInfo.email), "");
    // Flags must be exactly kUnicode, with no other bit set.
    CHECK_EQ (factoryInfo.flags, int32 (PFactoryInfo::kUnicode));

    // Exactly two classes, the processor first and then the controller, matching categories below.
    REQUIRE (module.factory->countClasses() == 2);
    auto factory2 = queryTo<IPluginFactory2> (module.factory.get());
    auto factory3 = queryTo<IPluginFactory3> (module.factory.get());
    REQUIRE (factory2 && factory3);

    const char* categories[] = { "Audio Module Class", "Component Controller Class" };
    TUID classes[2] {};
    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info {};
        REQUIRE (factory2->getClassInfo2 (i, &info) == kResultOk);
        // The cid is kept so the controller class can be compared with the id the component
        // reports.
        std::memcpy (classes[i], info.cid, sizeof (TUID));
        CHECK_EQ (std::string (info.category), categories[i]);
        CHECK_EQ (std::string (info.name), "VELMOR Chorus");
        CHECK_EQ (std::string (info.vendor), "VELMOR");
        CHECK_EQ (std::string (info.version), "1.4.5");
        CHECK_EQ (std::string (info.sdkVersion), "VST 3.7.2");
        // Subcategories are checked for the processor class only.
        if (i == 0)
            CHECK_EQ (std::string (info.subCategories), "Fx");

        PClassInfoW unicode {};
        REQUIRE (factory3->getClassInfoUnicode (i, &unicode) == kResultOk);
        CHECK_EQ (ascii (unicode.name), "VELMOR Chorus");
        CHECK_EQ (ascii (unicode.vendor), "VELMOR");
    }

    // The processor names the controller class the factory lists.
    Instance instance (module);
    REQUIRE (instance.component);
    TUID controllerClass {};
    REQUIRE (instance.component->getControllerClassId (controllerClass) == kResultOk);
    CHECK (std::memcmp (controllerClass, classes[1], sizeof (TUID)) == 0);

    // The version resource compiled into the module.
    CHECK_EQ (narrow (versionString (module.binary, L"CompanyName")), "VELMOR");
    CHECK_EQ (narrow (versionString (module.binary, L"FileDescription")), "VELMOR Chorus");
    CHECK_EQ (narrow (versionString (module.binary, L"ProductName")), "VELMOR Chorus");
    CHECK_EQ (narrow (versionString (module.binary, L"FileVersion")), "1.4.5");
    // Version 1.4.5 packed: high is (1 << 16) | 4, that is 0x00010004, and low is 5 << 16, that is
    // 0x00050000, with a fourth part of 0.
    DWORD high = 0, low = 0;
    CHECK (fixedFileVersion (module.binary, high, low));
    CHECK_EQ (high, DWORD ((1u << 16) | 4u));
    CHECK_EQ (low, DWORD (5u << 16));
}

void checkParameters (const Module& module)
{
    // Titles in the order the controller lists them, once the two wrapper parameters are left out.
    const char* const expected[] = { "InputGain",  "InputFilterFrequency", "InputFilterResonance", "InputFilterType",
                                     "DelayTime",  "DelayLineCount",       "DelayLinesOffset",     "StereoWidth",
                                     "Feedback",   "ModulationRate",       "EqualDepths",          "ModulationDepthLeft",
                                     "ModulationDepthRight", "DryWet", "ModulationSync", "ModulationNote" };

    Instance instance (module);
    REQUIRE (instance.ready);

    // The VST3 wrapper adds a bypass parameter and a program change of its
    // own, flagged as such.
    std::vector<std::string> titles;
    int bypassParameters = 0, programChanges = 0;
    // Bypass is tested before program change, so a parameter with both flags counts as bypass.
    for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        REQUIRE (instance.controller->getParameterInfo (i, info) == kResultOk);
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            ++bypassParameters;
        else if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            ++programChanges;
        else
            titles.push_back (ascii (info.title));
    }
    CHECK_EQ (bypassParameters, 1);
    CHECK_EQ (programChanges, 1);
    // REQUIRE on the count so the indexed comparison below stays inside expected.
    REQUIRE (titles.size() == std::size (expected));
    for (size_t i = 0; i < titles.size(); ++i)
        CHECK_EQ (titles[i], expected[i]);

    // Defaults as the host shows them.
    const auto dryWet = Vst::ParamID (instance.parameterId ("DryWet"));
    // Normalized default 0.5 within 1e-6, shown as 50% below.
    CHECK (std::fabs (instance.controller->getParamNormalized (dryWet) - 0.5) < 1e-6);
    Vst::String128 text {};
    CHECK (instance.controller->getParamStringByValue (dryWet, 0.5, text) == kResultOk);
    CHECK_EQ (ascii (text), "50%");
    const auto inputGain = Vst::ParamID (instance.parameterId ("InputGain"));
    // Text of InputGain's current normalized value, which must read 0.0dB.
    CHECK (instance.controller->getParamStringByValue (inputGain, instance.controller->getParamNormalized (inputGain), text) == kResultOk);
    CHECK_EQ (ascii (text), "0.0dB");
}

void checkProcessing (const Module& module)
{
    // Each arrangement runs the same checks; channels follows it, 2 for stereo and 1 for mono.
    for (auto arrangement : { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono })
    {
        const int channels = arrangement == Vst::SpeakerArr::kStereo ? 2 : 1;
        std::fprintf (stderr, "-- %d channel(s)\n", channels);
        const auto input = sine (channels, int (sampleRate));

        {
            Instance instance (module);
            REQUIRE (instance.ready);
            Processing processing (instance, arrangement);
            REQUIRE (processing.started);
            const auto output = processing.run (input);
            CHECK_EQ (processing.failedBlocks, 0);
            CHECK (allFinite (output));
            // The default preset is a chorus: sound comes out, and it is not the input.
            CHECK (rms (output) > 0.1f);
            CHECK (largestDifference (output, input, 0) > 0.05f);

            // A host that sends eight times the length it announced gets the
            // same sound, processed in announced slices, and no memory harm.
            Instance careless (module);
            REQUIRE (careless.ready);
            Processing oversized (careless, arrangement);
            REQUIRE (oversized.started);
            const auto sliced = oversized.run (input, nullptr, 8 * blockSize);
            CHECK_EQ (oversized.failedBlocks, 0);
            CHECK_EQ (largestDifference (sliced, output, 0), 0.0f);
        }
        {
            // A separate instance, so nothing from the runs above carries over into the dry check.
            Instance instance (module);
            REQUIRE (instance.ready);
            const auto dryWet = instance.parameterId ("DryWet");
            REQUIRE (dryWet >= 0);
            Processing processing (instance, arrangement);
            REQUIRE (processing.started);
            ParameterChange dryOnly (Vst::ParamID (dryWet), 0.0);
            // This pass only carries the change and lets the mix settle; its output is discarded.
            processing.run (input, &dryOnly); // the mix glides to dry only
            const auto output = processing.run (input);
            CHECK_EQ (processing.failedBlocks, 0);
            CHECK_EQ (largestDifference (output, input, 0), 0.0f);
        }
    }

    // Mono in with stereo out is taken; stereo in with mono out is refused.
    Instance instance (module);
    REQUIRE (instance.ready);
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kMono, out = Vst::SpeakerArr::kStereo;
    CHECK (instance.processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue);
    in = Vst::SpeakerArr::kStereo, out = Vst::SpeakerArr::kMono;
    CHECK (instance.processor->setBusArrangements (&in, 1, &out, 1) != kResultTrue);
}

bool contains (const std::vector<uint8_t>& bytes, const std::string& text)
{
    // Byte-wise search for text anywhere in the state.
    return std::search (bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

void checkState (const Module& module)
{
    const auto input = sine (2, int (sampleRate));
    std::vector<uint8_t> fresh, dry;
    {
        Instance instance (module);
        REQUIRE (instance.ready);
        fresh = instance.saveState();
        // The plug-in's own blob ("VC2!" and the XML of its parameters) comes first.
        REQUIRE (fresh.size() > 8);
        CHECK_EQ (std::string (fresh.begin(), fresh.begin() + 4), "VC2!");
        CHECK (contains (fresh, "<Parameters"));
        // A fresh state marks the preset unmodified; after the DryWet change it must read 1.
        CHECK (contains (fresh, "HasPresetBeenModified=\"0\""));

        Processing processing (instance, Vst::SpeakerArr::kStereo);
        REQUIRE (processing.started);
        ParameterChange dryOnly (Vst::ParamID (instance.parameterId ("DryWet")), 0.0);
        processing.run (input, &dryOnly);
        dry = instance.saveState();
        CHECK (dry != fresh);
        CHECK (contains (dry, "HasPresetBeenModified=\"1\""));
    }

    // A new instance restored from that state is dry only, for the
    // controller and for the audio.
    Instance restored (module);
    REQUIRE (restored.ready);
    REQUIRE (restored.restoreState (dry));
    const auto dryWet = Vst::ParamID (restored.parameterId ("DryWet"));
    // Normalized DryWet must be 0 within 1e-6.
    CHECK (std::fabs (restored.controller->getParamNormalized (dryWet)) < 1e-6);
    // Saving again gives exactly the bytes that were restored.
    CHECK (restored.saveState() == dry);

    Processing processing (restored, Vst::SpeakerArr::kStereo);
    REQUIRE (processing.started);
    // This pass lets the parameters settle; its output is discarded.
    processing.run (input); // parameters glide to the restored values
    const auto output = processing.run (input);
    CHECK_EQ (largestDifference (output, input, 0), 0.0f);

    // Restoring a state that is not ours changes nothing.
    const std::vector<uint8_t> garbage (64, 0x5a);
    // 64 identical bytes; the result is ignored, only the saved state afterwards is compared.
    restored.restoreState (garbage);
    CHECK (restored.saveState() == dry);
}

void checkPaths (const Module& module)
{
    // An instance opens its settings file under the roaming application data
    // and creates its preset folder under Documents.
    const auto appData = knownFolder (FOLDERID_RoamingAppData);
    const auto documents = knownFolder (FOLDERID_Documents);
    REQUIRE (! appData.empty() && ! documents.empty());
    const auto settings = appData + L"\\VELMOR\\VELMOR Chorus\\VELMOR Chorus.settings";
    const auto presets = documents + L"\\VELMOR\\VELMOR Chorus\\Presets";
    // Removing them first makes the checks below show that creating an instance made them; when
    // they are absent the calls just fail.
    DeleteFileW (settings.c_str());
    RemoveDirectoryW (presets.c_str()); // only when empty
    std::fprintf (stderr, "settings: %s\npresets: %s\n", narrow (settings).c_str(), narrow (presets).c_str());

    Instance instance (module);
    REQUIRE (instance.ready);
    CHECK (isFile (settings));
    CHECK (isFolder (presets));
}

// The editor, attached to a window of ours as a host would.
LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM w, LPARAM l)
{
    // Default handling for every message; the window only carries the editor.
    return DefWindowProcW (window, message, w, l);
}

void pumpMessages (int rounds)
{
    // Each round empties the message queue and sleeps 10 ms, with no idle call, so 30 rounds give
    // at least about 300 ms.
    for (int i = 0; i < rounds; ++i)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (10);
    }
}

// The window's pixels as 32-bit BGRX values, read back from its device context.
std::vector<uint32_t> windowPixels (HWND window, int width, int height)
{
    // Copies the window's device context into a compatible bitmap, then reads it back as a 32-bit
    // DIB; any failure gives an empty vector.
    std::vector<uint32_t> pixels (size_t (width) * size_t (height));
    HDC windowDc = GetDC (window);
    HDC memoryDc = CreateCompatibleDC (windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap (windowDc, width, height);
    HGDIOBJ previous = SelectObject (memoryDc, bitmap);
    const bool copied = BitBlt (memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    // The bitmap is deselected before GetDIBits, which needs a bitmap that is not selected into a
    // device context.
    SelectObject (memoryDc, previous);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // Rows come top first, so pixels[y * width + x] is row y from the top.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // GetDIBits returns the number of lines read; anything but height counts as failure.
    const bool read = copied && GetDIBits (memoryDc, bitmap, 0, UINT (height), pixels.data(), &info, DIB_RGB_COLORS) == height;
    DeleteObject (bitmap);
    DeleteDC (memoryDc);
    ReleaseDC (window, windowDc);
    return read ? pixels : std::vector<uint32_t>();
}

size_t distinctColours (std::vector<uint32_t> pixels)
{
    // pixels is a copy because it is sorted; the mask drops the unused top byte so only blue,
    // green and red count.
    for (auto& p : pixels)
        p &= 0xffffffu;
    std::sort (pixels.begin(), pixels.end());
    // After sorting, unique packs one of each value at the front; its distance from the start is
    // the number of different colours.
    return size_t (std::unique (pixels.begin(), pixels.end()) - pixels.begin());
}

void checkEditor (const Module& module)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"VelmorSmokeHostWindow";
    // RegisterClassW returns 0 on failure, for example when the class is already registered in
    // this process.
    REQUIRE (RegisterClassW (&windowClass) != 0);

    Instance instance (module);
    REQUIRE (instance.ready);

    // Opened and closed twice: hosts do that all the time.
    for (int round = 0; round < 2; ++round)
    {
        // The Ptr adopts the view's reference; reset below releases it before the window is
        // destroyed.
        Ptr<IPlugView> view (instance.controller->createView (Vst::ViewType::kEditor));
        REQUIRE (view);
        CHECK (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue);
        ViewRect size {};
        REQUIRE (view->getSize (&size) == kResultOk);
        CHECK (size.getWidth() > 0 && size.getHeight() > 0);

        // The host window is 32 and 64 pixels larger than the view, room for border and title bar;
        // the editor's own size is checked on the child.
        HWND window = CreateWindowExW (0, windowClass.lpszClassName, L"VELMOR Chorus", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       CW_USEDEFAULT, CW_USEDEFAULT, size.getWidth() + 32, size.getHeight() + 64,
                                       nullptr, nullptr, windowClass.hInstance, nullptr);
        REQUIRE (window != nullptr);
        PlugFrame frame;
        // The frame is set before attached so resize requests made while attaching reach it; it is
        // unset before the stack frame object goes away.
        view->setFrame (&frame);
        CHECK (view->attached (window, kPlatformTypeHWND) == kResultOk);
        pumpMessages (30);

        // The editor lives in a child window of ours, of the size it asked for.
        HWND editor = GetWindow (window, GW_CHILD);
        CHECK (editor != nullptr);
        if (editor != nullptr)
        {
            RECT area {};
            GetClientRect (editor, &area);
            CHECK_EQ (area.right - area.left, LONG (size.getWidth()));
            CHECK_EQ (area.bottom - area.top, LONG (size.getHeight()));
            CHECK (IsWindowVisible (editor));
            // It painted something: controls and text, not one flat colour.
            const auto pixels = windowPixels (editor, size.getWidth(), size.getHeight());
            CHECK (! pixels.empty());
            // At least 8 different colours count as a painted editor.
            CHECK (distinctColours (pixels) >= 8);
        }

        // removed must take the child window away; pumping lets pending destroy messages finish
        // before the check.
        CHECK (view->removed() == kResultOk);
        pumpMessages (5);
        CHECK (GetWindow (window, GW_CHILD) == nullptr);
        view->setFrame (nullptr);
        view.reset();
        DestroyWindow (window);
        pumpMessages (5);
    }
}

// Bundle folders come as Windows paths or, from ctest under Wine, as Unix
// paths, which Wine maps to drive Z:.
std::wstring windowsPath (const std::string& path)
{
    // /tmp/A.vst3/ becomes Z:\tmp\A.vst3; dropping trailing backslashes keeps the bundle name that
    // Module takes from the last path part from being empty.
    return widen (smoke::windowsPath (path));
}
} // namespace

int main (int argc, char** argv)
{
    // Maps each part name to its check; a wrong argument count or an unknown name prints the usage
    // and exits with 2.
    const std::map<std::string, std::function<void (const Module&)>> parts {
        { "factory", checkFactory }, { "parameters", checkParameters }, { "process", checkProcessing },
        { "state", checkState },     { "paths", checkPaths },           { "editor", checkEditor },
    };
    if (argc != 3 || parts.count (argv[2]) == 0)
    {
        std::fprintf (stderr, "usage: velmor_win_smoke <bundle folder> factory|parameters|process|state|paths|editor\n");
        return 2;
    }
    // COM is started before the module loads and stopped after the inner block, so the Module
    // destructor (factory release, ExitDll, FreeLibrary) runs while COM is still up.
    CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
    {
        const Module module (windowsPath (argv[1]));
        if (module.handle == nullptr)
        {
            // Exit 1 without running any check when the binary cannot be loaded.
            std::fprintf (stderr, "cannot load %s (error %lu)\n", narrow (module.binary).c_str(), GetLastError());
            return 1;
        }
        parts.at (argv[2]) (module);
    }
    CoUninitialize();
    std::printf ("%s: %d checks, %d failed\n", argv[2], smoke::checks, smoke::failures);
    // Exit 0 needs at least one check run and no failures.
    return smoke::failures == 0 && smoke::checks > 0 ? 0 : 1;
}
