#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <vector>

// An animated picture of modulated delay lines: one scrolling sine curve per
// line and channel. The fields that parameter listeners write are atomics
// (they may be written off the message thread); the frame timer repaints
// every 16 ms, so a change shows at the next frame. Any click pauses or
// resumes the animation.
class MultiCurvesComponent : public juce::AnimatedAppComponent
{
public:
    MultiCurvesComponent();
    ~MultiCurvesComponent() override;

    // One frame: advances the clock by the whole milliseconds since the previous frame unless paused.
    void update() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    std::atomic<float> delayTime { 1.0f };
    std::atomic<bool> paused { false };
    float pointCount = 70.0f;
    int channelCount = 2;
    std::atomic<int> lineCount { 4 };
    std::atomic<float> lineOffset { 0.4f };
    std::atomic<float> stereoWidth { 0.6f };
    std::atomic<float> depthRight { 1.0f };
    std::atomic<float> depthLeft { 0.4f };
    std::atomic<bool> equalDepths { false };
    std::atomic<float> feedback { 0.5f };
    std::atomic<float> rate { 5.0f };
    // [line][channel]; channel 0 is the left channel.
    std::vector<std::vector<juce::Colour>> lineColours;
    float elapsedMs = 0.0f;
    float centreY = 0.0f;
    float xStep = 0.0f;
    float phaseStep = 0.0f;
    const float pi = 3.1415927f;

    // Milliseconds of a steady clock; tests replace it to drive frames by hand.
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

private:
    juce::uint32 lastFrameMs = 0;
};
