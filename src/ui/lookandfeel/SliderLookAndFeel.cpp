/*
 * Draws rotary and linear sliders in the accent colour and picks their value text. Each draw calls
 * checkCache first, which empties the cached value, modulation and display paths when the value or
 * bounds change. Each path is rebuilt only while empty, and value path rebuilds are counted in
 * pathBuilds. Text comes from fixedText, then valueNames, then valueTextSource, then the slider
 * itself. A rotary slider with customDisplay strokes a small curve from buildDisplayPath in place
 * of its text.
 */
#include "ui/lookandfeel/SliderLookAndFeel.h"

#include "parameters/Parameter.h"
#include "ui/lookandfeel/DrawingFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maximumTextLength = 100;

juce::PathStrokeType sharpStroke (float thickness)
{
    // Mitered joins and butt ends stop strokes at the path's ends.
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

// One cycle of a named waveform at phase p in [0, 1], between -1 and 1.
float waveformSample (const juce::String& name, float p)
{
    const auto twoPi = juce::MathConstants<float>::twoPi;
    if (name == "cos")
        return std::cos (twoPi * p);
    if (name == "sin")
        return std::sin (twoPi * p);
    if (name == "tri")
        return 1.0f - 4.0f * std::abs (p - 0.5f);
    if (name == "saw")
        return 2.0f * p - 1.0f;
    if (name == "sqr")
        return p < 0.5f ? 1.0f : -1.0f;
    // An unknown name gives a flat line at 0.
    return 0.0f;
}

// The morph between the shapes listed after "waveform": the value walks from
// the first shape to the last. With "duty", the value instead moves the middle
// of the cycle of the first shape between 5 % and 95 %.
float morphedSample (const juce::StringArray& shapes, bool duty, float value, float phase)
{
    if (shapes.isEmpty())
        return 0.0f;
    if (duty)
    {
        // value is a percentage. At 25 the middle is 0.25, so phase 0.25 maps to 0.5 and the first
        // quarter of the cycle plays the first half of the shape.
        const auto middle = juce::jlimit (0.05f, 0.95f, value / 100.0f);
        const auto warped = phase < middle ? 0.5f * phase / middle : 0.5f + 0.5f * (phase - middle) / (1.0f - middle);
        return waveformSample (shapes[0], warped);
    }
    // With three shapes, value 75 gives position 1.5, an even blend of the second and third. Value
    // 100 gives 2, where first and second are both the last shape and blend is 0.
    const auto position = juce::jlimit (0.0f, 1.0f, value / 100.0f) * static_cast<float> (shapes.size() - 1);
    const auto first = std::min (static_cast<int> (position), shapes.size() - 1);
    const auto second = std::min (first + 1, shapes.size() - 1);
    const auto blend = position - static_cast<float> (first);
    return (1.0f - blend) * waveformSample (shapes[first], phase) + blend * waveformSample (shapes[second], phase);
}
} // namespace

SliderLookAndFeel::~SliderLookAndFeel() = default;

void SliderLookAndFeel::clearPaths()
{
    // Emptied paths are rebuilt by the next paint that needs them.
    valuePath.clear();
    displayPath.clear();
    modulationPath.clear();
}

void SliderLookAndFeel::checkCache (const juce::Slider& slider, int x, int y, int width, int height)
{
    const auto value = static_cast<float> (slider.getValue());
    // The comparison is exact, so any value change forces a rebuild.
    if (value != cachedValue || x != cachedX || y != cachedY || width != cachedWidth || height != cachedHeight)
    {
        cachedValue = value;
        cachedX = x;
        cachedY = y;
        cachedWidth = width;
        cachedHeight = height;
        clearPaths();
    }
}

juce::String SliderLookAndFeel::valueText (juce::Slider& slider) const
{
    if (fixedText.isNotEmpty())
        return fixedText;
    const auto value = slider.getValue();
    const auto text = valueTextFor (value);
    // The slider's own formatting is the fallback when neither names nor the parameter give text.
    return text.isNotEmpty() ? text : slider.getTextFromValue (value);
}

juce::String SliderLookAndFeel::valueTextFor (double value) const
{
    if (! valueNames.isEmpty())
    {
        // A value outside the list falls through to the parameter's own text.
        const auto index = static_cast<int> (value);
        // The cast truncates toward zero, so 2.7 picks name 2 and -0.5 picks name 0.
        if (index >= 0 && index < valueNames.size())
            return valueNames[index];
    }
    if (valueTextSource != nullptr)
        return juce::String (valueTextSource->getText (static_cast<float> (value), maximumTextLength));
    return {};
}

juce::Slider::SliderLayout SliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // The whole component is slider area with no text box, since values are drawn inside the
    // slider.
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

void SliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float pos, float startAngle, float endAngle, juce::Slider& slider)
{
    // Must run before the paths are tested, so that geometry from an older value or size is
    // dropped.
    checkCache (slider, x, y, width, height);

    const auto cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    // Integer halves of the shorter side: 101 by 80 gives radius 40.
    const auto radius = static_cast<float> (std::min (width / 2, height / 2));
    const auto angle = startAngle + pos * (endAngle - startAngle);
    // A dimmed control never shows modulation.
    const bool showModulation = ! inactive && modulationVisible;

    if (valuePath.isEmpty())
    {
        ++pathBuilds;
        const auto r1 = radius - thickLineWidth();
        // A ring open by 0.2 pi around 6 o'clock with a dot in the gap, turned to point at the value.
        valuePath.addCentredArc (cx, cy, r1, r1, 0.0f, -2.8274336f, 2.8274336f, true);
        // The dot's diameter is 18 % of the ring radius, and it sits between 2 d and d above the
        // ring's lowest point.
        const auto d = 0.18f * r1;
        valuePath.addEllipse (cx - d / 2.0f, cy + r1 - 2.0f * d, d, d);
        // JUCE angles start at 12 o'clock and turn clockwise, so at angle pi the dot stays at 6
        // o'clock. The rotation is baked into the cached path, so only checkCache's clearing
        // brings a new angle.
        valuePath.applyTransform (juce::AffineTransform::rotation (angle - juce::MathConstants<float>::pi, cx, cy));
    }

    if (showModulation && modulationPath.isEmpty())
    {
        // Just inside the ring's outer edge: 0.4 of the thick width in, against a full thick width
        // for the value ring.
        const auto r2 = radius - 0.4f * thickLineWidth();
        const auto delta = modulationValue - pos;
        const auto span = endAngle - startAngle;
        // The arc runs from the pointer by delta times the sweep, on whichever side delta falls.
        // Pos 0.5 and modulationValue 0.7 over a 1.5 pi sweep give 0.3 pi clockwise.
        modulationPath.addCentredArc (cx, cy, r2, r2, 0.0f, std::min (0.0f, delta) * span, std::max (0.0f, delta) * span, true);
        modulationPath.applyTransform (juce::AffineTransform::rotation (angle, cx, cy));
    }

    if (showModulation)
    {
        // A half-brightness accent, drawn before the value ring so the ring stays on top.
        g.setColour (scaleColour (accentColour, 0.5f));
        g.strokePath (modulationPath, sharpStroke (0.8f * thickLineWidth()));
    }

    g.setColour (inactive ? accentColour.withAlpha (inactiveAlpha) : accentColour);
    g.strokePath (valuePath, sharpStroke (lineWidth()));

    // A dimmed control dims its value as well as its ring.
    g.setColour (inactive ? juce::Colour (0xffffffff).withAlpha (inactiveAlpha) : juce::Colour (0xffffffff));
    if (customDisplay)
    {
        if (displayPath.isEmpty())
            buildDisplayPath (static_cast<float> (slider.getValue()), x, y, width, height);
        g.strokePath (displayPath, sharpStroke (2.0f * lineWidth()));
        return;
    }

    auto font = standardFont();
    // Caption size, capped at 40 % of the height, in a box half the width centred on cy; the text
    // may wrap to two lines.
    font.setHeight (std::min (font.getHeight(), 0.4f * static_cast<float> (height)));
    const auto fh = font.getHeight();
    g.setFont (font);
    g.drawFittedText (valueText (slider),
                      juce::Rectangle<int> (static_cast<int> (0.25f * static_cast<float> (width)), static_cast<int> (cy - fh / 2.0f),
                                            static_cast<int> (0.5f * static_cast<float> (width)), static_cast<int> (fh)),
                      juce::Justification::centred, 2);
}

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float, float, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    checkCache (slider, x, y, width, height);

    // Every style other than LinearHorizontal is drawn vertically.
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const bool showModulation = ! inactive && modulationVisible;
    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width), fh = static_cast<float> (height);

    if (valuePath.isEmpty())
    {
        ++pathBuilds;
        // A horizontal bar is sliderPos wide from fx. A vertical bar runs from sliderPos down to
        // fy + fh.
        if (horizontal)
            valuePath.addRectangle (fx, fy, sliderPos, fh);
        else
            valuePath.addRectangle (fx, sliderPos, fw, fh - (sliderPos - fy));
    }

    if (showModulation && modulationPath.isEmpty())
    {
        // A strip a tenth as thick as the slider, from the bar's end to the modulated position.
        if (horizontal)
            modulationPath.addRectangle (sliderPos, fy + (fh - 0.1f * fh) / 2.0f, fw * modulationValue - sliderPos, 0.1f * fh);
        else
            modulationPath.addRectangle (fx + (fw - 0.1f * fw) / 2.0f, sliderPos, 0.1f * fw, (1.0f - modulationValue) * fh - sliderPos);
    }

    const auto top = inactive ? accentColour.withAlpha (inactiveAlpha) : accentColour;
    const auto bottom = accentColour.withAlpha (inactive ? (juce::uint8) 0x1a : (juce::uint8) 0x99);
    // Above mid-height the full accent holds, then it fades toward the bottom to alpha 0x99, or
    // 0x1a when dimmed.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, static_cast<float> (height / 2), bottom, 0.0f, fh, false));
    g.fillPath (valuePath);

    if (showModulation)
    {
        g.setColour (scaleColour (accentColour, 0.5f));
        g.fillPath (modulationPath);
    }

    g.setColour (juce::Colour (0xffffffff));
    // The white frame is drawn after the fills so it stays visible.
    g.drawRect (juce::Rectangle<float> (fx, fy, fw, fh), halfLineWidth());

    auto font = standardFont();
    // reference uses the uncapped font height, so the side the text sits on does not depend on the
    // slider's width.
    const auto reference = horizontal ? 2.0f * font.getHeight() : font.getHeight();
    font.setHeight (std::min (font.getHeight(), 0.45f * fw));
    const auto textHeight = font.getHeight();
    g.setFont (font);

    juce::Rectangle<int> textArea;
    if (horizontal)
    {
        const auto tw = 2.0f * textHeight;
        // With reference and tw both 24, sliderPos 10 puts the text at 10 to 34, after the bar's
        // end. sliderPos 100 puts it at 76 to 100, inside the bar.
        textArea = { static_cast<int> (sliderPos - (sliderPos < reference ? 0.0f : tw)), y, static_cast<int> (tw), height };
    }
    else
    {
        // Once sliderPos reaches reference the text sits above that position; otherwise it sits
        // below.
        textArea = { 0, static_cast<int> (sliderPos - (reference <= sliderPos ? textHeight : 0.0f)), width, static_cast<int> (textHeight) };
    }
    g.drawFittedText (valueText (slider), textArea, juce::Justification::centred, 2);
}

// Builds a 41-point polyline for j from -20 to 20, centred in the bounds and chosen by
// displayType. An unknown type leaves the path empty, so the build is tried again on every paint.
void SliderLookAndFeel::buildDisplayPath (float v, int x, int y, int width, int height)
{
    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    const auto halfW = static_cast<float> (width / 2), halfH = static_cast<float> (height / 2);

    auto addPoint = [this] (int j, float px, float py)
    {
        // Only j of -20 starts a subpath, so each build yields one connected line.
        if (j == -20)
            displayPath.startNewSubPath (px, py);
        else
            displayPath.lineTo (px, py);
    };

    if (displayType == "shape")
    {
        // At v 0, u is 10 and e is 0; at v 100, u is about 1.67 and e about 0.42.
        const auto u = 20.0f / ((v / 100.0f * 5.0f + 1.0f) * 2.0f);
        const auto e = (1.0f - u * 2.0f / 20.0f) * 0.5f;
        for (int j = -20; j <= 20; ++j)
        {
            const auto t = static_cast<float> (j) / 40.0f;
            const auto k = 2.0f * t * u / 20.0f;
            // Points are pushed e away from the centre while k narrows each half. So v 0 gives one
            // cosine hump over w/3, and high v gives two steep flanks joined by a flat top from j
            // -1 to 0. The hump rises from 0.6 h at the ends to 0.35 h at the centre.
            addPoint (j, fx + halfW + w * (j < 0 ? k - e : k + e) / 3.0f,
                      (fy + 0.6f * h) - (std::cos (juce::MathConstants<float>::twoPi * t) + 1.0f) * h / 8.0f);
        }
    }
    else if (displayType == "warmth")
    {
        // m runs from 0.01 at v 0 to 5.01 at v 100. Dividing by tanh (m) pins the ends at 0.15 h
        // from the centre, so low v is almost straight and high v is an S with flat ends.
        const auto m = v / 100.0f * 0.5f * 10.0f + 0.01f;
        for (int j = -20; j <= 20; ++j)
        {
            const auto s = static_cast<float> (j) / 20.0f;
            addPoint (j, fx + halfW + w * s * 0.15f, fy + halfH - std::tanh (m * s) / std::tanh (m) * h * 0.15f);
        }
    }
    else if (displayType.contains ("waveform"))
    {
        auto items = juce::StringArray::fromTokens (displayType, "|", "");
        // Tokens are split on '|' and the first is dropped. A 'duty' token anywhere selects duty
        // mode and is then removed, leaving the shape names in order.
        items.remove (0);
        const bool duty = items.contains ("duty");
        items.removeString ("duty");
        for (int j = -20; j <= 20; ++j)
        {
            const auto phase = static_cast<float> (j + 20) / 40.0f;
            // Phase 0 to 1 spans 30 % of the width around the centre, with an amplitude of 15 % of
            // the height.
            addPoint (j, fx + halfW + w * (phase - 0.5f) * 0.3f,
                      fy + halfH - morphedSample (items, duty, v, phase) * h * 0.15f);
        }
    }
}
