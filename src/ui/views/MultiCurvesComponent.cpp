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
    lastFrameMs = clock();
}

MultiCurvesComponent::~MultiCurvesComponent() = default;

bool MultiCurvesComponent::PictureKey::operator== (const PictureKey& other) const
{
    return lines == other.lines && width == other.width && height == other.height && offset == other.offset
           && stereoWidth == other.stereoWidth && depthLeft == other.depthLeft && depthRight == other.depthRight
           && stroke == other.stroke;
}

void MultiCurvesComponent::update()
{
    const juce::uint32 now = clock();
    // The clock keeps running while paused, so paused time is never counted.
    if (! paused.load())
        elapsedMs += static_cast<float> (now - lastFrameMs);
    lastFrameMs = now;
}

void MultiCurvesComponent::nextFrame()
{
    update();
    // Not isShowing(): on Linux that asks the X server, every frame.
    if (! isVisible() || getPeer() == nullptr)
        return;
    const auto area = inside();
    if (currentKey() == shownKey && scrollPixels() == shownScroll && delayTime.load() == shownDelayTime)
        return;
    repaint (area);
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

juce::Rectangle<int> MultiCurvesComponent::inside() const
{
    return getLocalBounds().reduced (static_cast<int> (std::trunc (lineWidth())));
}

MultiCurvesComponent::PictureKey MultiCurvesComponent::currentKey() const
{
    PictureKey key;
    key.lines = juce::jlimit (0, static_cast<int> (lineColours.size()), lineCount.load());
    const auto area = inside();
    key.width = area.getWidth();
    key.height = area.getHeight();
    key.offset = lineOffset.load();
    key.stereoWidth = stereoWidth.load();
    key.depthRight = juce::jlimit (0.0f, 1.0f, depthRight.load());
    key.depthLeft = equalDepths.load() ? key.depthRight : juce::jlimit (0.0f, 1.0f, depthLeft.load());
    key.stroke = (feedback.load() + 1.0f) * lineWidth();
    return key;
}

int MultiCurvesComponent::scrollPixels() const
{
    // The curves repeat every pointCount / 2 points, half the inside's width.
    const float span = static_cast<float> (inside().getWidth()) / pointCount;
    const float period = 0.5f * pointCount * span;
    if (period < 1.0f)
        return 0;
    const float scroll = std::sqrt (juce::jmax (0.0f, rate.load())) / 30.0f * elapsedMs * 0.4f;
    // Screen x shows the picture at x + shift: as the clock runs, the shift
    // shrinks and the curves move right.
    const float shift = period - std::fmod (scroll * span, period);
    return static_cast<int> (std::lround (shift)) % static_cast<int> (std::lround (period));
}

void MultiCurvesComponent::drawPicture (const PictureKey& key)
{
    pictureKey = key;
    // One period wider than the inside, so that every offset finds the inside covered.
    const float span = static_cast<float> (key.width) / pointCount;
    const int periodPixels = static_cast<int> (std::ceil (0.5f * pointCount * span));
    picture = juce::Image (juce::Image::ARGB, juce::jmax (1, key.width + periodPixels + 1), juce::jmax (1, key.height), true);
    juce::Graphics g (picture);

    // Full depth reaches just short of the frame.
    const float centre = 0.5f * static_cast<float> (key.height);
    const float amplitude = juce::jmax (0.0f, centre - 0.5f * key.stroke);
    const juce::PathStrokeType stroke (key.stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const int points = static_cast<int> (std::ceil (static_cast<float> (picture.getWidth()) / span)) + 1;

    // Right channel first, so that the left one lies on top; higher lines first.
    for (int ch = juce::jmin (channelCount, 2) - 1; ch >= 0; --ch)
    {
        const float depth = ch == 1 ? key.depthRight : key.depthLeft;
        for (int l = key.lines - 1; l >= 0; --l)
        {
            const float start = 2.0f * pi
                                * (-key.stereoWidth * static_cast<float> (ch) * 0.5f
                                   - key.offset * static_cast<float> (l) * 0.5f / static_cast<float> (key.lines));
            juce::Path curve;
            for (int k = 0; k <= points; ++k)
            {
                const juce::Point<float> p (static_cast<float> (k) * span, centre + std::sin (start + static_cast<float> (k) * phaseStep) * amplitude * depth);
                if (k == 0)
                    curve.startNewSubPath (p);
                else
                    curve.lineTo (p);
            }
            g.setColour (lineColours[static_cast<size_t> (l)][static_cast<size_t> (ch)]);
            g.strokePath (curve, stroke);
        }
    }
}

void MultiCurvesComponent::paint (juce::Graphics& g)
{
    ++framesPainted;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    // Shorter delay times give a lighter tint.
    shownDelayTime = delayTime.load();
    const float brightening = juce::jmax (0.0f, (30.0f - shownDelayTime) / 10.0f);
    g.setColour (lineColours[0][1].brighter (brightening).withAlpha (static_cast<juce::uint8> (13)));
    g.fillRect (0.0f, 0.0f, w, h);

    // The curves stay inside the frame, their ends at its inner edges.
    const auto area = inside();
    const auto key = currentKey();
    if (! (key == pictureKey) || ! picture.isValid())
        drawPicture (key);
    shownKey = key;
    shownScroll = scrollPixels();
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setOpacity (1.0f);
        g.drawImageAt (picture, area.getX() - shownScroll, area.getY());
    }

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (std::trunc (lineWidth())));
}
