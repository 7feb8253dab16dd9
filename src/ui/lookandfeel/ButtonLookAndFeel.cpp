/*
 * Draws buttons and their icons. iconPath builds a named icon as stroked lines plus filled dots
 * inside an IconFrame: envelope names are matched first, then each builder is tried until one
 * returns a non-empty path. ButtonLookAndFeel fills text-button backgrounds, draws their text in
 * black and paints toggle buttons. Toggles draw either an icon, when `iconMode` is set, or text
 * centred by drawCentredText, and its flags (inactive, squareArea, gradientFill, drawOutline,
 * largeText) change only colours, area and font size.
 */
#include "ui/lookandfeel/ButtonLookAndFeel.h"

#include "ui/lookandfeel/DrawingFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Reference points of an icon inside a c x f area; Hs is negative (upwards).
struct IconFrame
{
    // The members are initialised in declaration order, which W, Hs, xC and yC rely on. Example c
    // = 100, f = 40: xL 15, xR 85, W 70, yT 10, yB 30, Hs −20, xC 50, yC 20, ym 20. yC always
    // equals ym.
    IconFrame (float c, float f)
        : xL (0.15f * c), xR (0.85f * c), W (xR - xL), yT (0.25f * f), yB (0.75f * f), Hs (yT - yB),
          xC (xL + W / 2.0f), yC (yB + Hs / 2.0f), ym (f / 2.0f)
    {
    }

    const float xL, xR, W, yT, yB, Hs, xC, yC, ym;
};

// The list must not be empty; the first point is read unchecked.
void addPolyline (juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    auto point = points.begin();
    path.startNewSubPath (*point);
    while (++point != points.end())
        path.lineTo (*point);
}

void addDot (juce::Path& dots, float x, float y, float radius)
{
    dots.addEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
}

// The "rampX" and "stop" icons: a plateau at the top on both sides and a
// trough between, with the trough's four corners at these fractions of W.
IconShape envelopeIcon (const IconFrame& i, float a, float b, float d, float e)
{
    // The fractions are expected to rise from a to e, giving a plateau, a fall, a trough and a
    // rise.
    IconShape shape;
    addPolyline (shape.path, { { i.xL, i.yT }, { i.xL + a * i.W, i.yT }, { i.xL + b * i.W, i.yB },
                               { i.xL + d * i.W, i.yB }, { i.xL + e * i.W, i.yT }, { i.xR, i.yT } });
    return shape;
}

IconShape waveformIcon (const juce::String& name, const IconFrame& i)
{
    IconShape shape;
    auto& p = shape.path;

    if (name == "sin")
    {
        p.startNewSubPath (i.xL, i.ym);
        // Two hundred segments cross W from xL, around the middle line with an amplitude of half
        // Hs.
        for (int n = 0; n < 200; ++n)
            p.lineTo (i.xL + static_cast<float> (n) * i.W / 200.0f,
                      i.ym + (i.Hs / 2.0f) * static_cast<float> (std::sin (n / 200.0 / 0.1570796326795)));
    }
    else if (name == "tri")
        addPolyline (p, { { i.xL, i.ym }, { i.xL + 0.25f * i.W, i.yT }, { i.xL + 0.75f * i.W, i.yB }, { i.xR, i.ym } });
    else if (name == "saw")
        addPolyline (p, { { i.xL, i.yB }, { i.xR, i.yT }, { i.xR, i.yB } });
    else if (name == "isaw")
        addPolyline (p, { { i.xL, i.yT }, { i.xR, i.yB }, { i.xR, i.yT } });
    else if (name == "sqr")
        addPolyline (p, { { i.xL, i.ym }, { i.xL, i.yT }, { i.xC, i.yT }, { i.xC, i.yB }, { i.xR, i.yB }, { i.xR, i.ym } });
    else if (name == "rand")
    {
        static constexpr int heights[] = { 400, 753, 104, 333, 912, 543 };
        // `step` is Hs truncated and negative, so each height moves up from yB. With Hs = −20, the
        // entry 400 gives y = yB − 8.
        const int step = static_cast<int> (i.Hs);
        p.startNewSubPath (i.xL, i.ym);
        for (int j = 0; j < 6; ++j)
        {
            const auto y = i.yB + static_cast<float> (static_cast<int> (heights[j] * step / 1000.0));
            // The x positions are truncated to whole pixels, giving six flat steps W/6 wide.
            p.lineTo (static_cast<float> (static_cast<int> (i.xL + static_cast<float> (j) * i.W / 6.0f)), y);
            p.lineTo (static_cast<float> (static_cast<int> (i.xL + static_cast<float> (j + 1) * i.W / 6.0f)), y);
        }
    }
    return shape;
}

IconShape filterIcon (const juce::String& name, const IconFrame& i)
{
    IconShape shape;
    auto& p = shape.path;
    const auto x = [&i] (float fraction) { return i.xL + fraction * i.W; };
    // y(0) is yB and y(1) is yT. Fractions above 1 rise above the top, as in the lowpass control
    // point y(1.5), and negative fractions fall below the bottom.
    const auto y = [&i] (float fraction) { return i.yB + fraction * i.Hs; };

    if (name == "lowpass")
    {
        p.startNewSubPath (i.xL, y (0.75f));
        p.lineTo (x (0.4f), y (0.75f));
        p.cubicTo (x (0.69f), y (0.75f), x (0.7f), y (1.5f), i.xR, i.yB);
    }
    else if (name == "hipass")
    {
        p.startNewSubPath (i.xL, i.yB);
        p.cubicTo (x (0.3f), y (1.5f), x (0.29f), y (0.75f), x (0.6f), y (0.75f));
        p.lineTo (i.xR, y (0.75f));
    }
    else if (name == "bandpass")
    {
        const juce::Point<float> peak (x (0.5f), y (1.15f));
        p.startNewSubPath (i.xL, i.yB);
        p.lineTo (x (0.25f), i.yB);
        p.cubicTo (peak, peak, { x (0.75f), i.yB });
        p.lineTo (i.xR, i.yB);
    }
    else if (name == "notch")
    {
        const juce::Point<float> dip (x (0.5f), y (-0.15f));
        p.startNewSubPath (i.xL, y (0.75f));
        p.lineTo (x (0.35f), y (0.75f));
        p.cubicTo (dip, dip, { x (0.65f), y (0.75f) });
        p.lineTo (i.xR, y (0.75f));
    }
    else if (name == "lowshelf")
    {
        p.startNewSubPath (i.xL, y (0.35f));
        p.lineTo (x (0.25f), y (0.35f));
        p.cubicTo (x (0.5f), y (0.35f), x (0.5f), y (0.75f), x (0.75f), y (0.75f));
        p.lineTo (i.xR, y (0.75f));
    }
    return shape;
}

IconShape routingIcon (const juce::String& name, const IconFrame& i)
{
    IconShape shape;
    auto& p = shape.path;
    // Dots have a radius of a tenth of W.
    const auto radius = i.W / 10.0f;

    if (name == "serial")
    {
        addPolyline (p, { { i.xR, i.yC }, { i.xC, i.yC } });
        for (int n = 0; n < 4; ++n)
        {
            // The four lanes sit at 1/8, 3/8, 5/8 and 7/8 of the height, measured up from yB.
            const auto yi = i.yB + (static_cast<float> (n) + 0.5f) * i.Hs / 4.0f;
            addPolyline (p, { { i.xC, i.yC }, { i.xL + 0.25f * i.W, yi }, { i.xL, yi } });
        }
        addDot (shape.dots, i.xR - 0.25f * i.W, i.yC, radius);
    }
    else if (name == "parallel2")
    {
        const auto split = i.xR - 0.25f * i.W;
        addPolyline (p, { { i.xR, i.yC }, { split, i.yC } });
        for (int n = 0; n < 2; ++n)
        {
            const auto yi = i.yB + (static_cast<float> (n) + 0.5f) * i.Hs / 2.0f;
            addPolyline (p, { { split, i.yC }, { i.xC, yi }, { i.xL + 0.25f * i.W, yi } });
            for (int j = 0; j < 2; ++j)
            {
                // Each of the two lanes splits again into two, an eighth of the height above and
                // below it.
                const auto yij = yi + (static_cast<float> (j) - 0.5f) * i.Hs / 4.0f;
                addPolyline (p, { { i.xL + 0.25f * i.W, yi }, { i.xL + i.W / 6.0f, yij }, { i.xL, yij } });
            }
            addDot (shape.dots, i.xC, yi, radius);
        }
    }
    else if (name == "parallel4")
    {
        const auto split = i.xR - 0.25f * i.W;
        addPolyline (p, { { i.xR, i.yC }, { split, i.yC } });
        for (int n = 0; n < 4; ++n)
        {
            const auto yi = i.yB + (static_cast<float> (n) + 0.5f) * i.Hs / 4.0f;
            addPolyline (p, { { split, i.yC }, { i.xC, yi }, { i.xL, yi } });
            addDot (shape.dots, i.xL + 0.25f * i.W, yi, radius);
        }
    }
    return shape;
}
} // namespace

// A builder that returns an empty path does not know the name. An unknown name gives std::nullopt.
std::optional<IconShape> iconPath (const juce::String& name, float c, float f)
{
    const IconFrame frame (c, f);

    if (name == "stop")
        return envelopeIcon (frame, 0.2f, 0.2f, 0.8f, 0.8f);
    if (name == "rampUpAndDown")
        return envelopeIcon (frame, 0.2f, 0.4f, 0.6f, 0.8f);
    if (name == "rampDown")
        return envelopeIcon (frame, 0.2f, 0.5f, 0.8f, 0.8f);
    if (name == "rampUp")
        return envelopeIcon (frame, 0.2f, 0.2f, 0.5f, 0.8f);

    for (auto* build : { waveformIcon, filterIcon, routingIcon })
    {
        auto shape = build (name, frame);
        if (! shape.path.isEmpty())
            return shape;
    }
    return std::nullopt;
}

ButtonLookAndFeel::~ButtonLookAndFeel() = default;

void ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = backgroundColour;
    // Down overrides hover with white, and inactive is applied last, so it dims every state.
    if (shouldDrawButtonAsHighlighted)
        colour = brighten (colour, 0.71428573f);
    if (shouldDrawButtonAsDown)
        colour = juce::Colour (0xffffffff);
    if (inactive)
        colour = colour.withAlpha (inactiveAlpha);

    g.setColour (colour);
    g.fillRect (button.getLocalBounds());
}

juce::Font ButtonLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    auto font = standardFont();
    // With `largeText`, text-button text is 90% of the button height; otherwise the standard font
    // is kept.
    if (largeText)
        font.setHeight (0.9f * static_cast<float> (button.getHeight()));
    return font;
}

namespace
{
// The text centred in a band of the font's height across the button's middle.
void drawCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font, int width, int height)
{
    const auto h = static_cast<float> (height);
    // The band is at least 10% of the height. Up to two lines are allowed, and the minimum
    // horizontal scale is 0.
    const auto th = std::max (font.getHeight(), 0.1f * h);
    g.setFont (font);
    g.drawFittedText (text, juce::Rectangle<int> (0, static_cast<int> (h / 2.0f - th / 2.0f), width, static_cast<int> (th)),
                      juce::Justification::centred, 2, 0.0f);
}
} // namespace

void ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Text-button text is always black; the button's colour ids are not read here.
    g.setColour (juce::Colour (0xff000000));
    drawCentredText (g, button.getButtonText(), getTextButtonFont (button, button.getHeight()),
                     button.getWidth(), button.getHeight());
}

void ButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const bool on = button.getToggleState();

    // Without custom colours, on and off both start from `accentColour`.
    auto base = useCustomColours ? (on ? backgroundColourOn : backgroundColourOff) : accentColour;
    if (inactive)
        base = base.withAlpha (inactiveAlpha);
    g.setColour (base);

    const int w = button.getWidth();
    const int h = button.getHeight();
    auto area = juce::Rectangle<int> (0, 0, w, h);
    if (squareArea)
    {
        // A 60 by 20 button gets a 20 by 20 square at x = 20.
        const int s = std::min (w, h);
        area = { (w - s) / 2, (h - s) / 2, s, s };
    }
    const auto bounds = area.toFloat();

    if (on)
    {
        g.fillRect (bounds);
        g.setColour (useCustomColours ? textColourOn : juce::Colour (0xff000000));
    }
    else
    {
        if (gradientFill)
        {
            // The gradient runs from the off colour scaled to 0.4 at the top to the full off
            // colour at the bottom, both at alpha 0x33.
            g.setGradientFill (juce::ColourGradient (scaleColour (backgroundColourOff, 0.4f).withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f,
                                                     backgroundColourOff.withAlpha ((juce::uint8) 0x33), 0.0f, static_cast<float> (h),
                                                     false));
            g.fillRect (bounds);
        }
        if (drawOutline)
            g.drawRect (bounds, halfLineWidth());
        g.setColour (useCustomColours ? textColourOff : base);
    }

    if (iconMode)
    {
        // In icon mode the button text names the icon. An unknown name draws nothing, and no text
        // is drawn either.
        if (const auto icon = iconPath (button.getButtonText(), bounds.getWidth(), bounds.getHeight()))
        {
            g.setColour (juce::Colour (0xffffffff));
            g.fillPath (icon->dots);
            g.strokePath (icon->path, juce::PathStrokeType (lineWidth(), juce::PathStrokeType::mitered,
                                                            juce::PathStrokeType::butt));
        }
        return;
    }

    auto text = button.getButtonText();
    // Empty button text falls back to `onText` or `offText`.
    if (text.isEmpty())
        text = on ? onText : offText;
    if (text == "=")
    {
        // A font's "=" is a few pixels in a small box: two bars sized to the box instead.
        const float side = std::min (bounds.getWidth(), bounds.getHeight());
        // For a 20-pixel side: bar = 2, gap = 3 and barWidth = 10, all rounded to whole pixels.
        const float bar = std::max (1.5f, std::round (0.11f * side)), gap = std::max (2.0f, std::round (0.16f * side));
        const float barWidth = std::round (0.5f * side);
        const float x = std::round (bounds.getCentreX() - 0.5f * barWidth);
        const float top = std::round (bounds.getCentreY() - bar - 0.5f * gap);
        g.fillRect (x, top, barWidth, bar);
        g.fillRect (x, top + bar + gap, barWidth, bar);
        return;
    }
    auto font = standardFont();
    if (largeText)
        font.setHeight (0.6f * static_cast<float> (h));
    drawCentredText (g, text, font, w, h);
}
