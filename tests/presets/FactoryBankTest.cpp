// The factory bank as a musician meets it: every preset loads, they differ,
// and none jumps in level (pink noise at -18 dBFS RMS in, level change out).
#include "chorus/ChorusProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>

namespace
{
// Pink noise from white noise through Paul Kellett's filter and a 20 Hz
// Butterworth high-pass (so that nothing below the audio band counts), scaled
// to the given RMS level in dBFS; left and right are independent.
juce::AudioBuffer<float> pinkNoise (int length, double rmsDb)
{
    juce::AudioBuffer<float> buffer (2, length);
    std::minstd_rand random (2024);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        const double k = std::tan (juce::MathConstants<double>::pi * 20.0 / 48000.0), q = std::sqrt (0.5);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < length; ++i)
        {
            const double w = white (random);
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
            b6 = w * 0.115926;
            const double y = norm * (pink - 2.0 * x1 + x2) - a1 * y1 - a2 * y2;
            x2 = x1, x1 = pink, y2 = y1, y1 = y;
            buffer.setSample (ch, i, float (y));
        }
    }
    const double rms = (buffer.getRMSLevel (0, 0, length) + buffer.getRMSLevel (1, 0, length)) / 2.0;
    buffer.applyGain (float (std::pow (10.0, rmsDb / 20.0) / rms));
    return buffer;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int from)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            sum += double (buffer.getSample (ch, i)) * buffer.getSample (ch, i);
    return 10.0 * std::log10 (sum / (buffer.getNumChannels() * (buffer.getNumSamples() - from)));
}
// Key and number of every `real` entry of a factory preset's source file.
std::map<juce::String, double> storedValues (const juce::String& presetName)
{
    std::map<juce::String, double> values;
    for (const auto& file : juce::File (VELMOR_FACTORY_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.chprs"))
    {
        if (! file.getFileNameWithoutExtension().equalsIgnoreCase (presetName))
            continue;
        const auto xml = juce::parseXML (file.loadFileAsString());
        if (xml == nullptr || xml->getFirstChildElement() == nullptr)
            return values;
        juce::String key;
        for (const auto* e : xml->getFirstChildElement()->getChildIterator())
        {
            if (e->hasTagName ("key"))
                key = e->getAllSubText();
            else if (e->hasTagName ("real"))
                values[key] = e->getAllSubText().getDoubleValue();
        }
    }
    return values;
}
} // namespace

TEST (FactoryBank, EveryPresetLoadsDistinctAndLevelBalanced)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto input = pinkNoise (int (rate * 6), -18.0);
    const int settle = int (rate / 2);
    const double inputDb = rmsDb (input, settle);

    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    std::vector<std::vector<float>> settings;
    std::cout << "preset                     level change (dB)\n";

    for (auto* preset : manager.filteredPresets())
    {
        if (preset->type != Factory)
            continue;
        SCOPED_TRACE (preset->name.toStdString());
        manager.loadPreset (preset);
        ASSERT_EQ (manager.getLastLoadedPreset(), preset);

        // The values applied are the ones in the preset's source file, read
        // here with a plain XML reader (host values to their 0.001 steps).
        const auto stored = storedValues (preset->name);
        ASSERT_EQ (stored.size(), 14u);
        for (const auto& [id, plain] : stored)
        {
            auto* parameter = processor.getParameters().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const auto legal = parameter->getNormalisableRange().snapToLegalValue (float (plain)); // whole line counts
            EXPECT_NEAR (parameter->getValue(), parameter->convertTo0to1 (legal), 0.0006f) << id;
        }
        // Made before the tempo sync: it plays at its rate in Hz, unmodified.
        EXPECT_EQ (processor.getParameters().getRawParameterValue ("ModulationSync")->load(), 0.0f);
        EXPECT_FALSE (manager.modified.load());

        std::vector<float> values;
        for (auto* parameter : processor.getParameters().processor.getParameters())
            values.push_back (parameter->getValue());
        for (const auto& other : settings)
        {
            float largestDifference = 0.0f;
            for (size_t i = 0; i < values.size(); ++i)
                largestDifference = std::max (largestDifference, std::abs (values[i] - other[i]));
            EXPECT_GT (largestDifference, 0.01f) << "two presets with (nearly) the same settings";
        }
        settings.push_back (values);

        processor.prepareToPlay (rate, blockSize); // silent lines and no glide left over from the last preset
        auto output = input;
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, start,
                                            std::min (blockSize, output.getNumSamples() - start));
            processor.processBlock (slice, midi);
        }
        const double change = rmsDb (output, settle) - inputDb;
        std::cout << std::left << std::setw (27) << preset->name << std::showpos << std::fixed << std::setprecision (2)
                  << change << std::noshowpos << "\n";
        EXPECT_LE (std::abs (change), 3.0);
    }
    EXPECT_EQ (settings.size(), 32u);
}

// The host's program list is the factory bank: its names are the bank's
// files, in the browser's order, and choosing one from the host loads that
// file's values as one step of the history, which undo takes back whole
// (values, preset name and modified mark).
TEST (FactoryBank, IsTheHostsProgramList)
{
    juce::StringArray fileNames;
    for (const auto& file : juce::File (VELMOR_FACTORY_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.chprs"))
        fileNames.add (file.getFileNameWithoutExtension().toUpperCase());
    std::sort (fileNames.begin(), fileNames.end(),
               [] (const juce::String& a, const juce::String& b) { return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0; });
    ASSERT_EQ (fileNames.size(), 32);

    ChorusProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (processor.getProgramName (i), fileNames[i]) << i;
    EXPECT_EQ (processor.getProgramName (processor.getCurrentProgram()), "RAINBOW");

    auto& manager = processor.getPresetManager();
    const auto values = [&processor]
    {
        std::vector<float> result;
        for (auto* parameter : processor.getParameters().processor.getParameters())
            result.push_back (parameter->getValue());
        return result;
    };

    // A tweak, then every program in turn from the host.
    processor.beginUserStep();
    auto* delay = processor.getParameters().getParameter ("DelayTime");
    delay->setValueNotifyingHost (0.9f);
    processor.finishUserStep();
    std::vector<std::pair<std::vector<float>, PresetStatus>> history { { values(), manager.status() } };
    ASSERT_TRUE (history.back().second.modified);
    for (int i = 31; i >= 0; i -= 3)
    {
        SCOPED_TRACE (fileNames[i]);
        processor.setCurrentProgram (i);
        EXPECT_EQ (processor.getCurrentProgram(), i);
        EXPECT_EQ (manager.status().name, fileNames[i]);
        EXPECT_FALSE (manager.status().modified);
        for (const auto& [id, plain] : storedValues (fileNames[i]))
        {
            auto* parameter = processor.getParameters().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const auto legal = parameter->getNormalisableRange().snapToLegalValue (float (plain));
            EXPECT_NEAR (parameter->getValue(), parameter->convertTo0to1 (legal), 0.0006f) << id;
        }
        history.push_back ({ values(), manager.status() });
    }
    // Out of range: nothing happens.
    processor.setCurrentProgram (32);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (values(), history.back().first);

    for (size_t step = history.size() - 1; step > 0; --step)
    {
        ASSERT_TRUE (processor.undo());
        EXPECT_EQ (values(), history[step - 1].first) << step;
        EXPECT_TRUE (manager.status() == history[step - 1].second) << step;
    }
    EXPECT_TRUE (manager.status().modified) << "the tweaked sound, marked as such";
}
