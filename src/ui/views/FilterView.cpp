/*
 * Draws a biquad magnitude curve across a logarithmic frequency axis, with a label of frequency
 * and resonance. update() compares the watched UI values with the last ones seen, then clears
 * responsePath and repaints. paint() rebuilds the path lazily from the state parameters, clamped
 * the same way as the label text. Only the X axis is remapped to a pitch scale, both for dragging
 * and for drawing positions; every other axis defers to XYControlView.
 */
#include "ui/views/FilterView.h"

#include "parameters/Parameter.h"
#include "parameters/ParameterConversions.h"
#include "ui/lookandfeel/DrawingFunctions.h"

#include <cmath>
#include <complex>

namespace
{
// Coefficients are computed and evaluated at this one fixed rate, so the curve depends only on
// frequency, resonance, type and stages.
constexpr double evaluationRate = 44100.0;
constexpr float resonanceLimit = 24.0f;
// The value line's upper limit: the highest drawn frequency as a float literal.
constexpr float highestLabelFrequency = 21940.299f;

// A value as its parameter writes it everywhere else; without one, rounded like printf.
juce::String textOf (const Parameter* parameter, float value, int decimals, const char* unit)
{
    // The parameter's own text, limited to 100 characters.
    if (parameter != nullptr)
        return juce::String (parameter->getText (value, 100));
    return juce::String (formatNumber (value, decimals)) + unit;
}
} // namespace

FilterView::FilterView()
{
    keepPositionOnRelease = true;
    label.setJustificationType (juce::Justification::left);
    // The whole pad stays draggable, the value line included.
    label.setInterceptsMouseClicks (false, false);
    // The two values speak for themselves (see XYControlView).
    label.setAccessible (false);
    addAndMakeVisible (label);
}

FilterView::~FilterView() = default;

void FilterView::update()
{
    // A changed value and an outside write of dirty both lead to one rebuild. exchange(false)
    // clears the flag in the same step that reads it, so a second update without new changes does
    // nothing.
    if (xUiValue != nullptr && xUiValue->load() != lastXUiValue)
    {
        lastXUiValue = xUiValue->load();
        dirty = true;
    }
    if (yUiValue != nullptr && yUiValue->load() != lastYUiValue)
    {
        lastYUiValue = yUiValue->load();
        dirty = true;
    }
    if (dirty.exchange (false))
    {
        responsePath.clear();
        repaint();
    }
}

void FilterView::setParameterFromPosition (float position, juce::RangedAudioParameter* target, const AxisRange* axis)
{
    // Only the frequency axis uses the pitch scale; other axes move linearly through the base
    // class.
    if (axis == nullptr || axis != xRange)
    {
        XYControlView::setParameterFromPosition (position, target, axis);
        return;
    }
    // Equal distances are equal pitch intervals: the middle is the geometric mean.
    const float low = frequencyToNote (axis->minimum);
    // With axis 12 to 21940 Hz, position 0.5 lands halfway in notes, which is about 513 Hz, the
    // geometric mean.
    const float note = low + position * (frequencyToNote (axis->maximum) - low);
    // Notes at or below -1500 become 0 Hz. The note is capped at 1499 before the exponential.
    const float frequency = note <= -1500.0f ? 0.0f : 8.175799f * std::exp (0.057762265f * juce::jmin (note, 1499.0f));
    assignPlainValue (target, frequency);
}

float FilterView::axisPosition (float value, const AxisRange* axis) const
{
    if (axis == nullptr || axis != xRange)
        return XYControlView::axisPosition (value, axis);
    const float low = frequencyToNote (axis->minimum), high = frequencyToNote (axis->maximum);
    // Equal ends would divide by zero, so the position is 0.
    if (high == low)
        return 0.0f;
    // The value is clamped into the axis range first, so the result stays within 0 to 1.
    return (frequencyToNote (juce::jlimit (axis->minimum, axis->maximum, value)) - low) / (high - low);
}

juce::String FilterView::valueText (bool horizontal) const
{
    if (horizontal)
    {
        // With no state parameter, the lowest frequency is shown.
        const float plain = xStateParameter != nullptr ? plainValueOf (*xStateParameter) : minimumFrequency;
        return textOf (xParameter, juce::jlimit (minimumFrequency, highestLabelFrequency, plain), 0, "Hz");
    }
    const float plain = yStateParameter != nullptr ? plainValueOf (*yStateParameter) : 0.0f;
    return textOf (yParameter, juce::jlimit (-resonanceLimit, resonanceLimit, plain), 1, "dB");
}

void FilterView::resized()
{
    XYControlView::resized();
    responsePath.clear();
    const auto font = standardFont();
    const float fh = font.getHeight();
    label.setFont (font.withHeight (0.8f * fh));
    // The label uses 80% of the standard font height. It sits a third of a font height from the
    // top, one font height tall, across the full width.
    label.setBounds (0, static_cast<int> (fh / 3.0f), getWidth(), static_cast<int> (fh));
}

void FilterView::rebuildResponse()
{
    const float plainFrequency = xStateParameter != nullptr ? plainValueOf (*xStateParameter) : minimumFrequency;
    const float plainResonance = yStateParameter != nullptr ? plainValueOf (*yStateParameter) : 0.0f;
    // The same clamps as valueText, so the label and the curve always describe the same values.
    const float frequency = juce::jlimit (minimumFrequency, highestLabelFrequency, plainFrequency);
    const float resonance = juce::jlimit (-resonanceLimit, resonanceLimit, plainResonance);
    label.setText ("F: " + textOf (xParameter, frequency, 0, "Hz") + " / Q: " + textOf (yParameter, resonance, 1, "dB"),
                   juce::dontSendNotification);

    const int type = filterType.load();
    BiquadCoefficients c;
    c.sampleRate = static_cast<float> (evaluationRate);
    c.compute (frequency, resonance, 0.0f, static_cast<unsigned int> (type));
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;

    const int w = getWidth();
    const auto h = static_cast<float> (getHeight());
    // For example, a width of 440 over 11 octaves gives 40 px per octave. Pixel 40 is 24 Hz, and
    // pixel 439 would be about 24 kHz, so it is clamped to highestDrawnFrequency.
    const float pixelsPerOctave = static_cast<float> (w) / static_cast<float> (octaves);
    responsePath.startNewSubPath (0.0f, h);
    for (int px = 0; px < w; ++px)
    {
        const double f = juce::jlimit (minimumFrequency, highestDrawnFrequency,
                                       minimumFrequency * std::exp2 (static_cast<float> (px) / pixelsPerOctave));
        // π·f/(rate/2) is the angular frequency 2πf/rate.
        const double omega = juce::MathConstants<double>::pi * f / (evaluationRate * 0.5);
        const auto z1 = std::polar (1.0, omega), z2 = std::polar (1.0, 2.0 * omega);
        // |B(z)/A(z)| on the unit circle, with both polynomials multiplied by z². The leading 1 in
        // the denominator takes the coefficients as normalised.
        const double magnitude = std::abs (b0 * z2 + b1 * z1 + b2) / std::abs (z2 + a1 * z1 + a2);
        // The stages are identical sections in series, so their magnitudes multiply.
        const double response = std::pow (magnitude, stages);
        // A zero magnitude would put the point at infinity; far below the edge is the same picture.
        const double db = juce::jlimit (-1000.0, static_cast<double> (decibelRange),
                                        20.0 * std::log10 (juce::jmax (response, 1e-50)));
        // +decibelRange maps to the top, 0 dB to mid height, and -decibelRange to the bottom. With
        // a range of 24, -6 dB lands at 0.625·h.
        const float y = h - h / (2.0f * decibelRange) * (decibelRange + static_cast<float> (db));
        responsePath.lineTo (static_cast<float> (px), y);
    }
    // For every type except low-pass, the curve first goes to mid height (0 dB) at the right edge
    // before closing.
    if (type != static_cast<int> (BiquadFilterType::LowPass))
        responsePath.lineTo (static_cast<float> (w), h / 2.0f);
    // Closing along the bottom lets the fill cover the area under the curve.
    responsePath.lineTo (static_cast<float> (w), h);
    responsePath.closeSubPath();
}

void FilterView::paint (juce::Graphics& g)
{
    if (responsePath.isEmpty())
        rebuildResponse();

    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto accent = juce::Colour (colour);
    // When inactive, the fill fades from mid height down to the bottom edge.
    if (inactive)
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (static_cast<juce::uint8> (0x66)), 0.0f, h / 2.0f,
                                                 accent.withAlpha (static_cast<juce::uint8> (0x1a)), 0.0f, h, false));
    else
        g.setColour (accent.withAlpha (static_cast<juce::uint8> (0x66)));
    g.fillPath (responsePath);

    const float line = lineWidth();
    g.setColour (juce::Colours::white);
    g.strokePath (responsePath, juce::PathStrokeType (line, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, w, h);
    // The border is half the curve's line width.
    g.strokePath (outline, juce::PathStrokeType (0.5f * line));
}
