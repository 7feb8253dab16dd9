// Test entry point for everything that builds on JUCE: points the home folder
// at a fresh temporary folder (so that settings and presets never touch the
// real user's files) and keeps JUCE's message machinery alive during the run.
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
