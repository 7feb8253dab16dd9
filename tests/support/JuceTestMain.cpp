// Test entry point for everything that builds on JUCE: points the home folder
// at a fresh temporary folder (so that settings and presets never touch the
// real user's files) and keeps JUCE's message machinery alive during the run.
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const TemporaryHome home;
    // Lets real windows open under Xvfb: JUCE installs its X error handler
    // only when it believes an application is running.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
