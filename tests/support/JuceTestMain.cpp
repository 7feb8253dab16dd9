// Test entry point for everything that builds on JUCE: points the home folder
// at a fresh temporary folder (so that settings and presets never touch the
// real user's files) and keeps JUCE's message machinery alive during the run.
#include "support/ChildTask.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <dlfcn.h>

// JUCE loads the X11 libraries at run time and unloads them at shutdown;
// keeping them mapped lets the leak checker name them (their own allocations
// are suppressed in tools/lsan-system.supp) instead of reporting frames of
// an unknown module.
static void keepX11LibrariesLoaded()
{
    for (const char* name : { "libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1", "libXcursor.so.1",
                              "libXrender.so.1", "libxcb.so.1" })
        dlopen (name, RTLD_LAZY | RTLD_NODELETE);
}
#else
static void keepX11LibrariesLoaded() {}
#endif

int main (int argc, char** argv)
{
    // A child process of a test: the task alone, in the test's home.
    if (const auto status = childTaskRequested (argc, argv, [] (const ChildTask& task, const std::vector<std::string>& args)
                                                { const juce::ScopedJuceInitialiser_GUI juce; return task (args); }))
        return *status;

    testing::InitGoogleTest (&argc, argv);
    keepX11LibrariesLoaded();
    const TemporaryHome home;
    // Lets real windows open under Xvfb: JUCE installs its X error handler
    // only when it believes an application is running.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
