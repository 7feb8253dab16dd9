// Idle cost of an open editor: opens the real chorus editor in a window (run
// it under Xvfb for a headless machine), lets the message loop run for a fixed
// time with the delay-line curves animating, and reports the process's CPU
// time per second of wall time and the frames the curves painted per second.
#include "chorus/ChorusEditor.h"
#include "chorus/ChorusParameterList.h"
#include "chorus/ChorusProcessor.h"
#include "ui/framework/Containers.h"
#include "ui/views/MultiCurvesComponent.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace juce
{
// JUCE's own step of its message loop (Linux): waits for and dispatches the next message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1e-6 * static_cast<double> (t.tv_usec); };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runMessageLoop (double seconds)
{
    const double end = wallSeconds() + seconds;
    while (wallSeconds() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 20.0, scale = 1.0;
    bool paused = false, empty = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--paused")
            paused = true;
        else if (arg == "--empty-window")
            empty = true;
        else if (arg == "--scale" && i + 1 < argc)
            scale = juce::String (argv[++i]).getDoubleValue();
        else
        {
            std::printf ("usage: editor_idle_bench [--seconds S (20)] [--scale 0.8..1.5 (1)] [--paused | --empty-window]\n"
                         "Opens the chorus editor in a window (under Xvfb on a headless machine), runs\n"
                         "the message loop for S seconds and prints the CPU time per second of wall time.\n"
                         "With --paused the curves stand still (as after a click on them); with\n"
                         "--empty-window an empty window of the same size stands in for the editor: the\n"
                         "floor that JUCE's window machinery sets.\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    if (seconds <= 0.0 || scale < 0.8 || scale > 1.5)
    {
        std::fprintf (stderr, "editor_idle_bench: seconds above 0, scale from 0.8 to 1.5\n");
        return 2;
    }

    // JUCE installs its X error handler only when it believes an application
    // is running; without one, a window manager's missing atoms end the process.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI gui;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fprintf (stderr, "editor_idle_bench: no display (run it under xvfb-run)\n");
        return 1;
    }
    ChorusProcessor processor;
    std::unique_ptr<juce::Component> editor (empty ? new juce::Component() : processor.createEditorIfNeeded());
    editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
    editor->addToDesktop (0);
    editor->setVisible (true);

    MultiCurvesComponent* curves = nullptr;
    if (auto* chorusEditor = dynamic_cast<ChorusEditor*> (editor.get()))
        if (auto* container = dynamic_cast<MultiOscilloscopeContainer*> (chorusEditor->getContainer (ChorusSlot::oscilloscope)))
            curves = dynamic_cast<MultiCurvesComponent*> (&container->getView());

    if (curves != nullptr)
        curves->paused = paused;
    runMessageLoop (1.0); // the window appears and paints once in full
    const int framesBefore = curves != nullptr ? curves->framesPainted : 0;
    const double cpuStart = cpuSeconds(), wallStart = wallSeconds();
    runMessageLoop (seconds);
    const double cpu = cpuSeconds() - cpuStart, wall = wallSeconds() - wallStart;
    const int frames = (curves != nullptr ? curves->framesPainted : 0) - framesBefore;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    std::printf ("editor open %.1f s at %.2fx: CPU %.3f s, %.2f %% of one core; curves %.1f frames/s%s (display refresh %.0f Hz)\n",
                 wall, scale, cpu, 100.0 * cpu / wall, static_cast<double> (frames) / wall,
                 curves != nullptr && curves->hasBakedBackground() ? " on a baked background" : "",
                 display != nullptr ? display->verticalFrequencyHz.value_or (0.0) : 0.0);

    editor->removeFromDesktop();
    if (auto* pluginEditor = dynamic_cast<juce::AudioProcessorEditor*> (editor.get()))
        processor.editorBeingDeleted (pluginEditor);
    editor.reset();
    return 0;
}
