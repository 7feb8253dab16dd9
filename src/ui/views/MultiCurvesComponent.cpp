#include "ui/views/MultiCurvesComponent.h"

#include "ui/lookandfeel/DrawingFunctions.h"

#include <cmath>

MultiCurvesComponent::MultiCurvesComponent()
{
    for (const juce::uint32 argb : { 0xff00b8f8u, 0xff54bd61u, 0xffffa600u, 0xffff6759u })
    {
        const juce::Colour left (argb);
        lineColours.push_back ({ left, left.darker (0.4f) });
    }
    // The base makes itself opaque, but only a faint tint is painted here.
    setOpaque (false);
    lastFrameMs = clock();
    setFramesPerSecond (60);
}

MultiCurvesComponent::~MultiCurvesComponent() = default;

void MultiCurvesComponent::update()
{
    const juce::uint32 now = clock();
    // The clock keeps running while paused, so paused time is never counted.
    if (! paused.load())
        elapsedMs += static_cast<float> (now - lastFrameMs);
    lastFrameMs = now;
}

void MultiCurvesComponent::resized()
{
    centreY = static_cast<float> (getHeight() / 2);
    xStep = static_cast<float> (getWidth()) / pointCount;
    phaseStep = 4.0f * pi / pointCount;
}

void MultiCurvesComponent::mouseDown (const juce::MouseEvent&)
{
    paused = ! paused.load();
}

void MultiCurvesComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    // Shorter delay times give a lighter tint.
    const float brightening = juce::jmax (0.0f, (30.0f - delayTime.load()) / 10.0f);
    g.setColour (lineColours[0][1].brighter (brightening).withAlpha (static_cast<juce::uint8> (13)));
    g.fillRect (0.0f, 0.0f, w, h);

    const float scroll = std::sqrt (juce::jmax (0.0f, rate.load())) / 30.0f * elapsedMs * 0.4f;
    const int lines = juce::jlimit (0, static_cast<int> (lineColours.size()), lineCount.load());
    const float offset = lineOffset.load(), width = stereoWidth.load();
    const bool equal = equalDepths.load();
    const juce::PathStrokeType stroke ((feedback.load() + 1.0f) * lineWidth(), juce::PathStrokeType::mitered,
                                       juce::PathStrokeType::butt);

    // Right channel first, so that the left one lies on top; higher lines first.
    for (int ch = juce::jmin (channelCount, 2) - 1; ch >= 0; --ch)
    {
        const float depth = ch == 1 || equal ? depthRight.load() : depthLeft.load();
        for (int l = lines - 1; l >= 0; --l)
        {
            const float start = 2.0f * pi
                                * (-width * static_cast<float> (ch) * 0.5f
                                   - offset * static_cast<float> (l) * 0.5f / static_cast<float> (lines));
            juce::Path curve;
            curve.startNewSubPath (0.0f, centreY);
            for (int k = 0; static_cast<float> (k) <= pointCount; ++k)
            {
                const float phase = start + (static_cast<float> (k) - scroll) * phaseStep;
                curve.lineTo (static_cast<float> (k) * xStep, centreY + std::sin (phase) * centreY * depth);
            }
            curve.lineTo (w, centreY);
            g.setColour (lineColours[static_cast<size_t> (l)][static_cast<size_t> (ch)]);
            g.strokePath (curve, stroke);
        }
    }

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (std::trunc (lineWidth())));
}
