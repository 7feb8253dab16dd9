/*
 * The chorus effect: an EffectProcessor with its own editor and bus layout.
 */
#pragma once

#include "plugin/EffectProcessor.h"

class ChorusProcessor : public EffectProcessor
{
public:
    ChorusProcessor();

    juce::AudioProcessorEditor* createEditor() override;

private:
    static BusesProperties chorusBuses();
};
