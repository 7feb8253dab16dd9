// Look-and-feels, drawing functions and UI metrics, checked on rendered pixels.
#include "parameters/Parameter.h"
#include "ui/lookandfeel/ButtonLookAndFeel.h"
#include "ui/lookandfeel/ComboBoxLookAndFeel.h"
#include "ui/lookandfeel/CustomArrowButton.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/PresetButtonLookAndFeel.h"
#include "ui/lookandfeel/SliderLookAndFeel.h"
#include "ui/lookandfeel/UiMetrics.h"
#include "support/Images.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Renders look-and-feels, drawing helpers and metric-driven sizes into ARGB images, then checks
// the colours, coverage and shapes of the pixels. Each fixture-based test resets the shared
// uiMetrics() instance before and after it runs. Several fixtures then call useDesignMetrics, so
// sizes come from the 330 px design height. Images come either from snapshot, which paints a whole
// component through its look-and-feel, or from render, which passes a blank image's Graphics to a
// drawing callback. pixelsMatching and pixelsOfRgb reduce an image to a PixelStats summary, which
// the assertions compare with the expected geometry and colours.
const juce::Colour accent (0xff00b8f8);
const juce::Colour white (0xffffffff);

// Every test starts and ends with the metrics an editor has not touched yet.
class LookAndFeelFixture : public ::testing::Test
{
protected:
    // Assigning a default-constructed UiMetrics overwrites whatever instance uiMetrics() currently
    // returns. Values computed by one test therefore cannot change the font sizes or stroke widths
    // another test expects.
    void SetUp() override { uiMetrics() = UiMetrics {}; }
    void TearDown() override { uiMetrics() = UiMetrics {}; }

    // The metrics of the design height, drawn `scale` times larger.
    static void useDesignMetrics (float scale = 1.0f)
    {
        // compute sets the reference metrics for 330 px with no page selector and no footer.
        // currentHeight is then overridden so the helpers scale by currentHeight / 330; scale 1.5
        // gives 495 px and a standard font of 1.5 × 16.551 = 24.826.
        uiMetrics().compute (330.0f, false, false);
        uiMetrics().currentHeight = 330.0f * scale;
    }
};

juce::Image snapshot (juce::Component& component)
{
    // Captures the full local bounds, so the component is painted through whatever look-and-feel
    // is set on it at the moment of the call.
    return component.createComponentSnapshot (component.getLocalBounds());
}

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // The true argument clears the image to fully transparent, so any pixel with non-zero alpha
    // was put there by draw.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Compares only the three colour channels, each within tolerance, so a pixel of the right colour
// at partial coverage still matches. Where alpha matters, it is checked separately.
bool sameRgb (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The tolerance applies to each of the four channels on its own, not to their sum.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return sameRgb (a, b, tolerance) && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // On failure the message prints both colours including alpha, so a mismatch shows which
    // channel is off.
    if (nearColour (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// Pixels of a colour, at any coverage that keeps the colour recognisable.
struct PixelStats
{
    // Number of pixels that passed the predicate.
    int count = 0;
    // Alpha of the most opaque match, used to tell a fully drawn colour (0xff) from a dimmed one
    // (about 0x66).
    int maximumAlpha = 0;
    // Running sums of the match coordinates, divided by count to give the centroid.
    double sumX = 0.0, sumY = 0.0;
    // Smallest rectangle covering every match; it stays empty while count is 0.
    juce::Rectangle<int> bounds;

    // Centroid of the matched pixels. With count 0 the division has no meaningful result, so tests
    // assert a minimum count before reading it.
    double centreX() const { return sumX / count; }
    double centreY() const { return sumY / count; }
};

PixelStats pixelsMatching (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    PixelStats stats;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Fully transparent pixels are skipped before the predicate runs. A predicate that
            // accepts every colour therefore counts exactly the pixels that received any paint.
            if (pixel.getAlpha() == 0 || ! matches (pixel))
                continue;
            // The first match seeds the bounds with its own 1×1 cell. Later matches grow it by
            // union, so bounds ends as the tightest box around all matches.
            stats.bounds = stats.count == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                            : stats.bounds.getUnion ({ x, y, 1, 1 });
            ++stats.count;
            // Keeps the highest alpha seen, so a test can ask whether any pixel of the colour
            // reached full opacity.
            stats.maximumAlpha = std::max (stats.maximumAlpha, static_cast<int> (pixel.getAlpha()));
            stats.sumX += x;
            stats.sumY += y;
        }
    return stats;
}

// Defaults are a tolerance of 6 per channel and a minimum alpha of 0x20. Fainter pixels are
// dropped because their channels are too coarse to compare with a tight tolerance.
PixelStats pixelsOfRgb (const juce::Image& image, juce::Colour colour, int tolerance = 6, int minimumAlpha = 0x20)
{
    return pixelsMatching (image, [=] (juce::Colour p) { return p.getAlpha() >= minimumAlpha && sameRgb (p, colour, tolerance); });
}

// Counts startNewSubPath elements, that is, the separate pieces of the path; the routing-icon test
// uses this to count dots.
int subPathCount (const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator i (path); i.next();)
        count += i.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    return count;
}

} // namespace

//==============================================================================
using UiMetricsTest = LookAndFeelFixture;

TEST_F (UiMetricsTest, AScopedSetIsCurrentUntilItEnds)
{
    // Design-height fonts: 20 units of 330/360 px, times the content fraction 0.90278.
    const float designFont = 16.551f;
    useDesignMetrics();
    // Both sets are computed at the design height and differ only in currentHeight. 495 / 330 =
    // 1.5 and 264 / 330 = 0.8 are the factors applied to designFont below.
    UiMetrics large, small;
    large.compute (330.0f, false, false);
    large.currentHeight = 495.0f;
    small.compute (330.0f, false, false);
    small.currentHeight = 264.0f;
    {
        const ScopedUiMetrics outer (large);
        EXPECT_NEAR (standardFont().getHeight(), 1.5f * designFont, 3e-3f);
        {
            const ScopedUiMetrics inner (small);
            EXPECT_NEAR (standardFont().getHeight(), 0.8f * designFont, 3e-3f);
        }
        EXPECT_NEAR (standardFont().getHeight(), 1.5f * designFont, 3e-3f);
        // A scoped set leaves the process-wide metrics alone; they keep the 330 px set by
        // useDesignMetrics.
        EXPECT_EQ (processUiMetrics().currentHeight, 330.0f);
    }
    EXPECT_NEAR (standardFont().getHeight(), designFont, 2e-3f);
    // Once both scopes have ended, uiMetrics() again returns the process-wide instance itself.
    EXPECT_EQ (&uiMetrics(), &processUiMetrics());
}

TEST_F (UiMetricsTest, ComputedFromTheEditorHeight)
{
    struct Case
    {
        float height;
        bool severalPages, hasFooter;
        float unit, headerHeight, pageSelectorHeight, footerHeight, contentFraction;
    };
    // The expected values equal unit = height / 360 and header = 35 units: 330 / 360 = 0.91667 and
    // 35 × 0.91667 = 32.083, while 305.2 / 360 = 0.84778. With several pages and a footer at 360
    // px, the selector takes 25, the footer takes 50, and the content fraction drops to 250 / 360.
    const Case cases[] = {
        { 330.0f, false, false, 0.91667f, 32.083f, 0.0f, 0.0f, 0.90278f },
        { 305.2f, false, false, 0.84778f, 29.672f, 0.0f, 0.0f, 0.90278f },
        { 360.0f, true, true, 1.0f, 35.0f, 25.0f, 50.0f, 250.0f / 360.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        auto& m = uiMetrics();
        m.compute (c.height, c.severalPages, c.hasFooter);
        EXPECT_EQ (m.referenceHeight, c.height);
        EXPECT_NEAR (m.unit, c.unit, 1e-4f);
        EXPECT_NEAR (m.lineUnit, 1.5f * c.unit, 1e-4f);
        EXPECT_NEAR (m.fontUnit, 20.0f * c.unit, 1e-3f);
        EXPECT_NEAR (m.thickUnit, 2.2f * c.unit, 1e-4f);
        EXPECT_NEAR (m.headerHeight, c.headerHeight, 1e-3f);
        EXPECT_NEAR (m.pageSelectorHeight, c.pageSelectorHeight, 1e-3f);
        EXPECT_NEAR (m.footerHeight, c.footerHeight, 1e-3f);
        EXPECT_NEAR (m.contentFraction, c.contentFraction, 1e-4f);
        // Straight after compute, the current height matches the reference height whatever that
        // height is.
        EXPECT_FLOAT_EQ (m.scale(), 1.0f);
    }
}

//==============================================================================
using DrawingFunctionsTest = LookAndFeelFixture;

TEST_F (DrawingFunctionsTest, SizesFollowTheMetrics)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        float font, line, thick;
    };
    const Case cases[] = {
        { "untouched metrics", [] {}, 1.0f, 1.0f, 2.0f },
        { "design height", [] { useDesignMetrics(); }, 16.551f, 1.2413f, 3.6412f },
        { "enlarged 1.5 times", [] { useDesignMetrics (1.5f); }, 24.826f, 1.8620f, 5.4618f },
        // Strokes never get thinner than one pixel, fonts do shrink.
        { "tiny editor", [] { uiMetrics().compute (100.0f, false, false); }, 5.0154f, 1.0f, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from untouched metrics, because setUp writes to the shared instance and
        // would otherwise carry over into the next case.
        uiMetrics() = UiMetrics {};
        c.setUp();
        EXPECT_NEAR (standardFont().getHeight(), c.font, 2e-3f);
        EXPECT_NEAR (titleFont().getHeight(), 1.5f * c.font, 3e-3f);
        EXPECT_NEAR (lineWidth(), c.line, 1e-3f);
        EXPECT_NEAR (halfLineWidth(), 0.5f * c.line, 1e-3f);
        EXPECT_NEAR (thickLineWidth(), c.thick, 1e-3f);
    }
}

TEST_F (DrawingFunctionsTest, EmbeddedTypefacesAreOswaldAndShared)
{
    EXPECT_EQ (lightTypeface()->getName(), "Oswald");
    EXPECT_EQ (lightTypeface()->getStyle(), "Light");
    EXPECT_EQ (boldTypeface()->getName(), "Oswald");
    EXPECT_EQ (boldTypeface()->getStyle(), "Bold");
    // Two calls return the same typeface object, so fonts built anywhere share one instance.
    EXPECT_EQ (lightTypeface().get(), lightTypeface().get());

    useDesignMetrics();
    ButtonLookAndFeel buttons;
    ComboBoxLookAndFeel comboBoxes;
    PresetButtonLookAndFeel presetButtons;
    juce::ComboBox box;
    juce::TextButton textButton;
    juce::Label label;
    label.setSize (100, 30);
    // With largeText the toggle font is a fixed 36 px. The look-and-feel fonts below all have
    // fixed heights, unlike standardFont and titleFont, which follow the metrics.
    buttons.largeText = true;
    textButton.setSize (100, 40);

    struct Case
    {
        const char* name;
        juce::Font font;
        float height;
    };
    const Case cases[] = {
        { "standard", standardFont(), 16.551f },
        { "title", titleFont(), 24.826f },
        { "large toggle text", buttons.getTextButtonFont (textButton, 40), 36.0f },
        { "combo box", comboBoxes.getComboBoxFont (box), 20.0f },
        { "pop-up menu", comboBoxes.getPopupMenuFont(), 22.0f },
        { "preset button", presetButtons.getTextButtonFont (textButton, 40), 28.0f },
        { "preset label", presetButtons.getLabelFont (label), 24.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Comparing typeface pointers checks that each font uses the embedded light face itself,
        // not merely a face with the same name.
        EXPECT_EQ (c.font.getTypefacePtr().get(), lightTypeface().get());
        EXPECT_NEAR (c.font.getHeight(), c.height, 2e-3f);
    }
    comboBoxes.largeMenuFont = true;
    // largeMenuFont raises the pop-up menu font from 22 to 46 px.
    EXPECT_EQ (comboBoxes.getPopupMenuFont().getHeight(), 46.0f);
    EXPECT_EQ (boldFont (30.0f).getTypefacePtr().get(), boldTypeface().get());
}

TEST_F (DrawingFunctionsTest, TextRendersInOswaldNotTheDefaultSans)
{
    const juce::String text ("VELMOR CHORUS");
    // Each font draws the same white text, left-aligned, into a transparent 400 × 60 image, so the
    // renders differ only by typeface.
    auto draw = [&text] (const juce::Font& font)
    {
        return render (400, 60, [&] (juce::Graphics& g)
                       {
                           g.setColour (white);
                           g.setFont (font);
                           g.drawText (text, 0, 0, 400, 60, juce::Justification::centredLeft);
                       });
    };
    const auto oswald = draw (lightFont (40.0f));
    // juce::Font (40.0f) uses the platform's default sans-serif, which serves as the reference the
    // embedded face must differ from.
    const auto fallback = draw (juce::Font (40.0f));
    EXPECT_GT (pixelsOfRgb (oswald, white).count, 100);
    EXPECT_FALSE (sameImage (oswald, fallback));
    // Oswald is a condensed face: far narrower than a regular sans-serif.
    EXPECT_LT (pixelsOfRgb (oswald, white).bounds.getWidth(), 0.8 * pixelsOfRgb (fallback, white).bounds.getWidth());
    // Bold must render differently from light at the same size.
    EXPECT_FALSE (sameImage (draw (boldFont (40.0f)), oswald));
}

TEST (ColourArithmeticTest, TruncatesEachChannel)
{
    struct Case
    {
        juce::uint32 colour;
        bool brightens;
        float k;
        juce::uint32 expected;
    };
    // Expected values follow JUCE's formulas, with each channel truncated. brighten gives 255 −
    // k·(255 − c): 0x1d = 29 with k 0.9615385 gives 255 − 217.31 = 37.69, kept as 37 = 0x25.
    // scaleColour gives k·c: 0xb8 = 184 at one third gives 61.33, kept as 61 = 0x3d. Alpha passes
    // through unchanged.
    const Case cases[] = {
        { 0xff1d1d1d, true, 0.9615385f, 0xff252525 }, // raised background
        { 0xff1d1d1d, true, 0.9259259f, 0xff2d2d2d }, // odd browser rows
        { 0x801d1d1d, true, 0.9615385f, 0x80252525 }, // alpha kept
        { 0xff00b8f8, false, 1.0f / 3.0f, 0xff003d52 }, // dark panel
        { 0xff00b8f8, false, 0.5f, 0xff005c7c },
        { 0xff00b8f8, false, 0.71428573f, 0xff0083b1 },
        { 0xff00b8f8, true, 0.8333333f, 0xff2ac3f9 },
        { 0xffffffff, true, 0.5f, 0xffffffff },
        { 0x00000000, false, 0.5f, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        const juce::Colour colour (c.colour);
        const auto result = c.brightens ? brighten (colour, c.k) : scaleColour (colour, c.k);
        EXPECT_EQ (result.getARGB(), c.expected) << colour.toDisplayString (true) << " k " << c.k;
    }
}

TEST (ColourArithmeticTest, AgreesWithJuceBrighterAndDarkerForEveryChannelValue)
{
    // The factors in use are JUCE's 1 / (1 + amount) for these amounts.
    for (float amount : { 0.04f, 0.08f, 0.2f, 0.4f, 1.0f, 1.5f, 2.0f })
    {
        const auto k = 1.0f / (1.0f + amount);
        for (int c = 0; c < 256; ++c)
        {
            // Red rises, green falls and blue rises at half speed across 0..255, with a fixed
            // alpha of 200. Every channel value is tried, and alpha preservation is checked as
            // well.
            const juce::Colour colour (static_cast<juce::uint8> (c), static_cast<juce::uint8> (255 - c),
                                       static_cast<juce::uint8> (c / 2), static_cast<juce::uint8> (200));
            // ASSERT stops at the first mismatch, so a wrong formula reports one amount and
            // channel value instead of hundreds of failures.
            ASSERT_EQ (brighten (colour, k).getARGB(), colour.brighter (amount).getARGB()) << amount << " " << c;
            ASSERT_EQ (scaleColour (colour, k).getARGB(), colour.darker (amount).getARGB()) << amount << " " << c;
        }
    }
}

//==============================================================================
class ButtonLookAndFeelTest : public LookAndFeelFixture
{
protected:
    void SetUp() override
    {
        LookAndFeelFixture::SetUp();
        // Every test of this fixture sizes buttons and fonts from the 330 px design metrics.
        useDesignMetrics();
    }

    juce::Image renderToggle (ButtonLookAndFeel& lookAndFeel, const juce::String& text, bool on, int width = 80, int height = 40)
    {
        // The button is local, so each call paints a fresh button. Detaching the look-and-feel
        // before the button goes out of scope leaves no component attached to it.
        juce::ToggleButton button (text);
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (width, height);
        button.setToggleState (on, juce::dontSendNotification);
        auto image = snapshot (button);
        button.setLookAndFeel (nullptr);
        return image;
    }
};

TEST_F (ButtonLookAndFeelTest, EmptyToggleTextShowsTheStateTexts)
{
    struct Case
    {
        bool on;
        juce::String onText, offText, shown;
    };
    const Case cases[] = {
        { true, "ON", "OFF", "ON" },
        { false, "ON", "OFF", "OFF" },
        { true, "=", "=", "=" },
        { false, "=", "=", "=" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown + (c.on ? " on" : " off"));
        ButtonLookAndFeel withTexts;
        withTexts.onText = c.onText;
        withTexts.offText = c.offText;
        ButtonLookAndFeel plain;
        plain.onText = plain.offText = {};
        // plain has empty state texts, so it draws exactly the text it is given. The first
        // comparison shows the empty text was replaced by the state text; the second shows that
        // some text was drawn at all.
        const auto substituted = renderToggle (withTexts, {}, c.on);
        EXPECT_TRUE (sameImage (substituted, renderToggle (plain, c.shown, c.on)));
        EXPECT_FALSE (sameImage (substituted, renderToggle (plain, {}, c.on))) << "no text drawn";
    }
}

TEST_F (ButtonLookAndFeelTest, OnFillsOffOutlines)
{
    ButtonLookAndFeel lookAndFeel;
    // A single space as both state texts keeps glyphs out of the image, so only fill and outline
    // are sampled.
    lookAndFeel.onText = lookAndFeel.offText = " ";

    const auto on = renderToggle (lookAndFeel, {}, true);
    // When on, both an edge pixel and the centre are accent, so the whole area is filled.
    EXPECT_TRUE (colourNear (on.getPixelAt (5, 20), accent));
    EXPECT_TRUE (colourNear (on.getPixelAt (40, 20), accent));

    const auto off = renderToggle (lookAndFeel, {}, false);
    // When off, the centre stays transparent while the accent pixels span the full 80 × 40: an
    // outline along the border.
    EXPECT_EQ (off.getPixelAt (40, 20).getAlpha(), 0);
    EXPECT_GT (pixelsOfRgb (off, accent).count, 0);
    EXPECT_EQ (pixelsOfRgb (off, accent).bounds, juce::Rectangle<int> (0, 0, 80, 40));

    lookAndFeel.drawOutline = false;
    // With the outline switched off, an off button paints no pixel at all.
    EXPECT_EQ (pixelsMatching (renderToggle (lookAndFeel, {}, false), [] (juce::Colour) { return true; }).count, 0);

    lookAndFeel.inactive = true;
    // inactive draws the fill at alpha 0x66.
    EXPECT_TRUE (colourNear (renderToggle (lookAndFeel, {}, true).getPixelAt (40, 20), accent.withAlpha ((juce::uint8) 0x66)));

    // A square area fills only the centred square of a wide button.
    lookAndFeel.inactive = false;
    lookAndFeel.squareArea = true;
    const auto square = renderToggle (lookAndFeel, {}, true);
    // For an 80 × 40 button the square is 40 × 40, centred at x = (80 − 40) / 2 = 20.
    EXPECT_EQ (pixelsOfRgb (square, accent).bounds, juce::Rectangle<int> (20, 0, 40, 40));
}

TEST_F (ButtonLookAndFeelTest, CustomColoursAndGradient)
{
    ButtonLookAndFeel lookAndFeel;
    // With useCustomColours, the four colours set here are used for fill and text instead of the
    // accent.
    lookAndFeel.useCustomColours = true;
    lookAndFeel.backgroundColourOn = juce::Colour (0xffeee2df);
    lookAndFeel.backgroundColourOff = accent;
    lookAndFeel.textColourOn = juce::Colour (0xff1d1d1d);
    lookAndFeel.textColourOff = white;
    lookAndFeel.drawOutline = false;
    lookAndFeel.gradientFill = true;

    const auto on = renderToggle (lookAndFeel, "PAGE", true, 120, 40);
    EXPECT_TRUE (colourNear (on.getPixelAt (3, 3), juce::Colour (0xffeee2df)));
    // When on, the dark text on the light fill is counted as pixels with brightness below 0.5.
    EXPECT_GT (pixelsMatching (on, [] (juce::Colour p) { return p.getBrightness() < 0.5f; }).count, 20);

    // Off: a faint vertical gradient from the darkened to the plain colour, white text.
    const auto off = renderToggle (lookAndFeel, "PAGE", false, 120, 40);
    const auto top = off.getPixelAt (3, 0), bottom = off.getPixelAt (3, 39);
    EXPECT_NEAR (top.getAlpha(), 0x33, 1);
    EXPECT_NEAR (bottom.getAlpha(), 0x33, 1);
    // Top and bottom share alpha 0x33, while blue rises by more than 100 steps down the button;
    // that rise is the gradient.
    EXPECT_LT (top.getBlue() + 100, bottom.getBlue());
    // The text is opaque white over the translucent fill, so at least 20 of its pixels reach alpha
    // 0xc0.
    EXPECT_GT (pixelsOfRgb (off, white, 6, 0xc0).count, 20);
}

TEST_F (ButtonLookAndFeelTest, IconModeDrawsKnownIconsOnly)
{
    ButtonLookAndFeel lookAndFeel;
    lookAndFeel.iconMode = true;
    lookAndFeel.drawOutline = false;

    // Each name here must produce an icon; lookup is case-sensitive, as IconPathTest shows.
    const char* names[] = { "sin", "tri", "saw", "isaw", "sqr", "rand", "lowpass", "hipass", "bandpass", "notch",
                            "lowshelf", "stop", "rampUpAndDown", "rampDown", "rampUp", "serial", "parallel2", "parallel4" };
    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        const auto icon = pixelsOfRgb (renderToggle (lookAndFeel, name, false, 60, 40), white, 10, 0x40);
        EXPECT_GT (icon.count, 20);
        // The icon stays inside a 6 px horizontal and 4 px vertical margin of the 60 × 40 button.
        EXPECT_TRUE (juce::Rectangle<int> (6, 4, 48, 32).contains (icon.bounds)) << icon.bounds.toString();
    }

    // An unknown name leaves the background and the outline alone.
    lookAndFeel.drawOutline = true;
    for (bool on : { true, false })
    {
        const auto unknown = renderToggle (lookAndFeel, "nonsense", on, 60, 40);
        // Even with a loose tolerance of 40, no white pixel appears for an unknown name.
        EXPECT_EQ (pixelsOfRgb (unknown, white, 40).count, 0);
        // Without iconMode and with blank state texts, the same button renders with no icon; that
        // is the image the unknown name must match. iconMode is restored before the next state.
        lookAndFeel.iconMode = false;
        lookAndFeel.onText = lookAndFeel.offText = " ";
        EXPECT_TRUE (sameImage (unknown, renderToggle (lookAndFeel, {}, on, 60, 40)));
        lookAndFeel.iconMode = true;
    }
}

TEST (IconPathTest, DotsOfTheRoutingIcons)
{
    struct Case
    {
        const char* name;
        int dots;
    };
    const Case cases[] = { { "serial", 1 }, { "parallel2", 2 }, { "parallel4", 4 }, { "sin", 0 }, { "lowshelf", 0 } };
    for (const auto& c : cases)
    {
        // Each icon carries a separate dots path. Only the routing icons have dots: one for
        // serial, two and four for the parallel variants.
        const auto icon = iconPath (c.name, 100.0f, 100.0f);
        ASSERT_TRUE (icon.has_value()) << c.name;
        EXPECT_EQ (subPathCount (icon->dots), c.dots) << c.name;
    }
    // Lookup is exact, so a differently capitalised name or an empty name yields no icon.
    EXPECT_FALSE (iconPath ("Sin", 100.0f, 100.0f).has_value());
    EXPECT_FALSE (iconPath ({}, 100.0f, 100.0f).has_value());
}

TEST_F (ButtonLookAndFeelTest, TextButtonBackground)
{
    ButtonLookAndFeel lookAndFeel;
    juce::TextButton button (" ");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (80, 30);
    const juce::Colour background (0xff3070a0);
    // Samples the centre of the background drawn for the given highlight and press state.
    auto fill = [&] (bool highlighted, bool down)
    {
        return render (80, 30, [&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, background, highlighted, down); })
            .getPixelAt (40, 15);
    };
    EXPECT_TRUE (colourNear (fill (false, false), background));
    // The highlighted fill equals brighten with k 0.71428573, which is JUCE's brighter (0.4). A
    // pressed, highlighted button fills white.
    EXPECT_TRUE (colourNear (fill (true, false), brighten (background, 0.71428573f)));
    EXPECT_TRUE (colourNear (fill (true, true), white));
    lookAndFeel.inactive = true;
    EXPECT_TRUE (colourNear (fill (false, false), background.withAlpha ((juce::uint8) 0x66)));
    button.setLookAndFeel (nullptr);
}

//==============================================================================
class SliderLookAndFeelTest : public LookAndFeelFixture
{
protected:
    void SetUp() override
    {
        LookAndFeelFixture::SetUp();
        // Thick strokes, so that some ring pixels are fully covered.
        useDesignMetrics (3.3f);
        // A rotary knob with range 0..1 on a 200 px square, so the ring is centred at (100, 100).
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange (0.0, 1.0);
        knob.setSize (200, 200);
        knob.setLookAndFeel (&lookAndFeel);
        // fixedText takes precedence over every other value text (see ValueTextPrecedence), so a
        // blank one keeps digits out of the snapshots by default.
        lookAndFeel.fixedText = " ";
    }

    void TearDown() override
    {
        // Detaches the look-and-feel before the fixture resets the metrics.
        knob.setLookAndFeel (nullptr);
        LookAndFeelFixture::TearDown();
    }

    SliderLookAndFeel lookAndFeel;
    juce::Slider knob;
    // Accent scaled by half, 0xff005c7c per the colour-arithmetic cases; the modulation arc is
    // searched for in this colour.
    const juce::Colour modulationColour { scaleColour (accent, 0.5f) };
};

TEST_F (SliderLookAndFeelTest, InactiveKnobIsDimmedWithoutModulation)
{
    knob.setValue (0.5);
    lookAndFeel.modulationVisible = true;
    lookAndFeel.modulationValue = 0.9f;
    lookAndFeel.fixedText = "888";

    const auto active = snapshot (knob);
    // When active, some accent pixel is fully opaque, at least 50 pixels show the modulation arc,
    // and the value text reaches full white.
    EXPECT_EQ (pixelsOfRgb (active, accent).maximumAlpha, 0xff);
    EXPECT_GT (pixelsOfRgb (active, modulationColour).count, 50);
    EXPECT_EQ (pixelsOfRgb (active, white, 10).maximumAlpha, 0xff); // the value text

    lookAndFeel.inactive = true;
    const auto inactive = snapshot (knob);
    EXPECT_NEAR (pixelsOfRgb (inactive, accent).maximumAlpha, 0x66, 1);
    // Tolerance 10 and a minimum alpha of 1 catch even faint remains of the arc, and none may be
    // left.
    EXPECT_EQ (pixelsOfRgb (inactive, modulationColour, 10, 1).count, 0);
    // The value text is dimmed with the ring.
    const auto text = pixelsOfRgb (inactive, white, 10);
    EXPECT_GT (text.count, 5);
    // 0x67 allows one rounding step above the ring's 0x66.
    EXPECT_LE (text.maximumAlpha, 0x67);
}

TEST_F (SliderLookAndFeelTest, ModulationArcRunsFromThePointerTowardsTheModulatedValue)
{
    // At 0.5 the pointer is at 12 o'clock: clockwise is to the right.
    knob.setValue (0.5);
    lookAndFeel.modulationVisible = true;
    struct Case
    {
        float modulation;
        int side; // -1 left of centre, 0 no arc, +1 right
    };
    // A modulation equal to the value, 0.5 here, draws no arc at all.
    for (const auto& c : { Case { 0.8f, 1 }, Case { 0.2f, -1 }, Case { 0.5f, 0 } })
    {
        SCOPED_TRACE (c.modulation);
        lookAndFeel.modulationValue = c.modulation;
        lookAndFeel.clearPaths();
        // Paths are cleared each round, so every snapshot builds them afresh for the new
        // modulation value.
        const auto arc = pixelsOfRgb (snapshot (knob), modulationColour);
        if (c.side == 0)
        {
            EXPECT_EQ (arc.count, 0);
            continue;
        }
        ASSERT_GT (arc.count, 50);
        // side × (centreX − 100) > 20 puts the arc's mass more than 20 px to the expected side of
        // the centre. centreY < 100 keeps it in the upper half, near the 12 o'clock pointer.
        EXPECT_GT (c.side * (arc.centreX() - 100.0), 20.0);
        EXPECT_LT (arc.centreY(), 100.0);
    }
}

TEST_F (SliderLookAndFeelTest, RingPointsAtTheValue)
{
    // The gap of the ring (and its dot) sits at the pointer: at 12 o'clock for
    // 0.5, at the start angle (lower left) for 0.
    struct Case
    {
        double value;
        juce::Point<int> gap, ring;
    };
    // The ring's radius is 88 px here.
    for (const auto& c : { Case { 0.5, { 100, 12 }, { 100, 188 } }, Case { 0.0, { 48, 171 }, { 151, 28 } } })
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value);
        const auto image = snapshot (knob);
        // For 0.5 the gap at (100, 12) lies 88 px straight above the centre, and (100, 188) lies
        // straight below. For 0 the gap at (48, 171) is √(52² + 71²) ≈ 88 px away, lower left, and
        // (151, 28) lies roughly opposite.
        EXPECT_EQ (image.getPixelAt (c.gap.x, c.gap.y).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (c.ring.x, c.ring.y).getAlpha(), 0xc0);
    }
}

TEST_F (SliderLookAndFeelTest, PathsAreRebuiltOnlyAfterAChange)
{
    knob.setValue (0.3);
    // Two snapshots with nothing changed between them build the paths once. The counter is
    // cumulative over the whole test.
    snapshot (knob);
    snapshot (knob);
    EXPECT_EQ (lookAndFeel.pathBuildCount(), 1);

    // A new size forces one rebuild, and the second snapshot reuses it.
    knob.setSize (150, 150);
    snapshot (knob);
    snapshot (knob);
    EXPECT_EQ (lookAndFeel.pathBuildCount(), 2);

    knob.setValue (0.7);
    snapshot (knob);
    EXPECT_EQ (lookAndFeel.pathBuildCount(), 3);

    // clearPaths drops the cache, so the next paint rebuilds even though size and value are
    // unchanged.
    lookAndFeel.clearPaths();
    snapshot (knob);
    EXPECT_EQ (lookAndFeel.pathBuildCount(), 4);
}

TEST_F (SliderLookAndFeelTest, LinearSlidersOtherThanHorizontalAreVertical)
{
    // Untouched metrics give 1 and 2 px strokes instead of the 3.3× ones from SetUp.
    uiMetrics() = UiMetrics {};
    juce::Slider slider;
    // A bar ending at 25 px: horizontal it fills the left quarter, vertical the lower three quarters.
    const auto draw = [&] (juce::Slider::SliderStyle style)
    {
        return render (100, 100, [&] (juce::Graphics& g)
                       { lookAndFeel.drawLinearSlider (g, 0, 0, 100, 100, 25.0f, 0.0f, 100.0f, style, slider); });
    };
    const juce::Slider::SliderStyle vertical[] = { juce::Slider::LinearVertical, juce::Slider::LinearBar,
                                                   juce::Slider::LinearBarVertical, juce::Slider::TwoValueVertical,
                                                   juce::Slider::TwoValueHorizontal };
    // Every style except LinearHorizontal, including the bar and two-value styles, draws like the
    // vertical one.
    for (auto style : vertical)
    {
        SCOPED_TRACE (style);
        lookAndFeel.clearPaths();
        const auto image = draw (style);
        // In the vertical bar (90, 40) lies below the 25 px end and (10, 10) above it. In the
        // horizontal bar (10, 10) lies inside the left 25 px and (90, 40) outside.
        EXPECT_TRUE (colourNear (image.getPixelAt (90, 40), accent));
        EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    }
    lookAndFeel.clearPaths();
    const auto horizontal = draw (juce::Slider::LinearHorizontal);
    EXPECT_TRUE (colourNear (horizontal.getPixelAt (10, 10), accent));
    EXPECT_EQ (horizontal.getPixelAt (90, 40).getAlpha(), 0);
}

TEST_F (SliderLookAndFeelTest, LinearBarFadesDownwardsAndDimsWhenInactive)
{
    juce::Slider slider;
    const auto draw = [&]
    {
        // Clearing first makes each render build fresh paths for the current inactive setting.
        lookAndFeel.clearPaths();
        return render (40, 200, [&] (juce::Graphics& g)
                       { lookAndFeel.drawLinearSlider (g, 0, 0, 40, 200, 20.0f, 0.0f, 200.0f, juce::Slider::LinearVertical, slider); });
    };
    // Opaque down to the middle, then fading towards 0x99 at the bottom (0x66 to 0x1a when inactive).
    struct Case
    {
        bool inactive;
        int upperAlpha, lowerAlphaMinimum, lowerAlphaMaximum;
    };
    for (const auto& c : { Case { false, 0xff, 0x99, 0xa8 }, Case { true, 0x66, 0x1a, 0x26 } })
    {
        SCOPED_TRACE (c.inactive);
        lookAndFeel.inactive = c.inactive;
        const auto image = draw();
        // The bar runs from 20 to 200, so y = 60 is in its opaque upper half and y = 190 is near
        // the bottom, where the fade is strongest.
        const auto upper = image.getPixelAt (10, 60), lower = image.getPixelAt (10, 190);
        EXPECT_TRUE (sameRgb (upper, accent, 3));
        // The RGB tolerance is looser below, since faded pixels keep less colour precision.
        EXPECT_TRUE (sameRgb (lower, accent, 12));
        EXPECT_NEAR (upper.getAlpha(), c.upperAlpha, 1);
        EXPECT_GE (lower.getAlpha(), c.lowerAlphaMinimum);
        EXPECT_LE (lower.getAlpha(), c.lowerAlphaMaximum);
    }
}

TEST_F (SliderLookAndFeelTest, ValueTextPrecedence)
{
    ParameterTemplate milliseconds;
    milliseconds.minimum = 0.0f;
    milliseconds.maximum = 100.0f;
    milliseconds.displayType = Milliseconds;
    // A parameter formatting 0..100 as milliseconds; it is the last source of value text.
    const Parameter parameter (0, "DelayTime", milliseconds, 15.0f);

    juce::Slider slider;
    slider.setRange (0.0, 100.0);
    struct Case
    {
        juce::String fixedText;
        juce::StringArray valueNames;
        double value;
        juce::String expected;
    };
    // Precedence traced: fixedText wins even when names exist. With names and no fixed text, 1.7
    // selects index 1, "b". 5.0 lies past the three names, so the parameter formats it as "5ms".
    const Case cases[] = {
        { {}, {}, 15.0, "15ms" },
        { "LINK", { "a", "b" }, 1.0, "LINK" },
        { {}, { "a", "b", "c" }, 1.7, "b" },
        { {}, { "a", "b", "c" }, 5.0, "5ms" }, // outside the names: the parameter's text
    };
    lookAndFeel.valueTextSource = &parameter;
    for (const auto& c : cases)
    {
        lookAndFeel.fixedText = c.fixedText;
        lookAndFeel.valueNames = c.valueNames;
        slider.setValue (c.value);
        EXPECT_EQ (lookAndFeel.valueText (slider), c.expected);
    }
}

TEST_F (SliderLookAndFeelTest, KnobShowsTheValueTextOrACustomDisplayInWhite)
{
    knob.setValue (0.5);
    lookAndFeel.fixedText = "42";
    const auto text = pixelsOfRgb (snapshot (knob), white, 10, 0x80);
    EXPECT_GT (text.count, 20);
    // The text stays within the central 100 × 60 of the 200 px knob.
    EXPECT_TRUE (juce::Rectangle<int> (50, 70, 100, 60).contains (text.bounds)) << text.bounds.toString();

    lookAndFeel.customDisplay = true;
    // With customDisplay the knob draws a white curve selected by displayType. Each type is drawn
    // from cleared paths and must keep a 30 px margin.
    for (const char* type : { "shape", "warmth", "waveform|sin|sqr", "waveform|sqr|duty" })
    {
        SCOPED_TRACE (type);
        lookAndFeel.displayType = type;
        lookAndFeel.clearPaths();
        const auto curve = pixelsOfRgb (snapshot (knob), white, 10, 0x80);
        EXPECT_GT (curve.count, 50);
        EXPECT_TRUE (juce::Rectangle<int> (30, 30, 140, 140).contains (curve.bounds)) << curve.bounds.toString();
    }
}

//==============================================================================
using ComboBoxLookAndFeelTest = LookAndFeelFixture;

TEST_F (ComboBoxLookAndFeelTest, LongListsAskForMoreColumns)
{
    struct Case
    {
        int items;
        int columns;
    };
    // The expected columns are one up to 19 items, two at 20 and three at 45. Each list also
    // carries a heading and a separator after every fifth item.
    for (const auto& c : { Case { 19, 1 }, Case { 20, 2 }, Case { 45, 3 } })
    {
        ComboBoxLookAndFeel lookAndFeel;
        juce::ComboBox box;
        juce::Label label;
        box.addSectionHeading ("HEADING");
        for (int i = 1; i <= c.items; ++i)
        {
            box.addItem (juce::String (i), i);
            if (i % 5 == 0)
                box.addSeparator();
        }
        EXPECT_EQ (lookAndFeel.getOptionsForComboBoxPopupMenu (box, label).getMinimumNumColumns(), c.columns) << c.items;
    }
}

TEST_F (ComboBoxLookAndFeelTest, MenuItemFill)
{
    const juce::Colour green (0xff54bd61);
    struct Case
    {
        const char* name;
        const juce::Colour* textColour;
        bool highlighted, ticked;
        juce::uint32 expected;
    };
    // Expected fills have alpha 0xb2: plain is accent scaled by 0.5, highlighted is accent
    // brightened with k 0.8333333, and ticked is the accent itself. An own text colour replaces
    // the accent: green 0x54, 0xbd, 0x61 halved and truncated gives 0x2a, 0x5e, 0x30, and ticked
    // uses it unscaled.
    const Case cases[] = {
        { "plain", nullptr, false, false, 0xb2005c7c },
        { "highlighted", nullptr, true, false, 0xb22ac3f9 },
        { "ticked", nullptr, true, true, 0xb200b8f8 },
        { "own colour", &green, false, false, 0xb22a5e30 },
        { "own colour ticked", &green, false, true, 0xb254bd61 },
    };
    ComboBoxLookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        const auto image = render (200, 30, [&] (juce::Graphics& g)
                                   { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, c.highlighted, c.ticked,
                                                                    false, "ITEM", {}, nullptr, c.textColour); });
        EXPECT_TRUE (colourNear (image.getPixelAt (2, 2), juce::Colour (c.expected), 3)) << c.name;
        // Item text is drawn in near-opaque white on every fill.
        EXPECT_GT (pixelsOfRgb (image, white, 10, 0xf0).count, 10) << c.name;
    }
}

TEST_F (ComboBoxLookAndFeelTest, BoxItselfDrawsNothing)
{
    ComboBoxLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (150, 30);
    box.addItem ("ITEM", 1);
    box.setSelectedId (1);
    // Since transparent pixels are skipped, accepting every colour checks that the box paints
    // nothing at all.
    EXPECT_EQ (pixelsMatching (snapshot (box), [] (juce::Colour) { return true; }).count, 0);
    box.setLookAndFeel (nullptr);
}

//==============================================================================
class PresetButtonLookAndFeelTest : public LookAndFeelFixture
{
protected:
    void SetUp() override
    {
        LookAndFeelFixture::SetUp();
        useDesignMetrics();
    }

    PresetButtonLookAndFeel lookAndFeel;
};

TEST_F (PresetButtonLookAndFeelTest, DisabledButtonHasADarkerOutlineAndTheSameFill)
{
    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (120, 40);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff252525));
    button.setColour (juce::TextButton::textColourOnId, accent);

    const auto enabled = snapshot (button);
    button.setEnabled (false);
    const auto disabled = snapshot (button);
    button.setLookAndFeel (nullptr);

    // The fill is the same whether enabled or disabled. The outline at the top edge changes from
    // accent to accent scaled by 0.71428573 (0xff0083b1, JUCE's darker (0.4)).
    EXPECT_TRUE (colourNear (enabled.getPixelAt (60, 20), juce::Colour (0xff252525)));
    EXPECT_EQ (disabled.getPixelAt (60, 20), enabled.getPixelAt (60, 20));
    EXPECT_TRUE (colourNear (enabled.getPixelAt (60, 0), accent));
    EXPECT_TRUE (colourNear (disabled.getPixelAt (60, 0), juce::Colour (0xff0083b1)));
    // Rounded corners of a quarter of the height.
    EXPECT_EQ (enabled.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (PresetButtonLookAndFeelTest, ButtonBackgroundStates)
{
    juce::TextButton button;
    button.setSize (120, 40);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1d1d1d));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff003d52));
    auto fill = [&] (bool highlighted, bool down)
    {
        return render (120, 40, [&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, {}, highlighted, down); })
            .getPixelAt (60, 20);
    };
    // The plain fill is buttonColourId; highlighted brightens it with k 0.9259259 to 0xff2d2d2d;
    // pressed uses buttonOnColourId.
    EXPECT_TRUE (colourNear (fill (false, false), juce::Colour (0xff1d1d1d)));
    EXPECT_TRUE (colourNear (fill (true, false), juce::Colour (0xff2d2d2d)));
    EXPECT_TRUE (colourNear (fill (true, true), juce::Colour (0xff003d52)));
}

TEST_F (PresetButtonLookAndFeelTest, ToggleFillFollowsStateAndOutlineIsOptional)
{
    juce::ToggleButton button ("TAG");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (100, 30);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff252525));
    button.setColour (juce::TextButton::buttonOnColourId, accent);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (button);
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = snapshot (button);
    // Only textColourOffId changes after the off snapshot, and an outline then appears in that
    // colour.
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff6759));
    const auto outlined = snapshot (button);
    button.setLookAndFeel (nullptr);

    // (12, 15) lies inside the area, just past the side margin.
    EXPECT_TRUE (colourNear (on.getPixelAt (12, 15), accent));
    EXPECT_TRUE (colourNear (off.getPixelAt (12, 15), juce::Colour (0xff252525)));
    EXPECT_EQ (pixelsOfRgb (off, juce::Colour (0xffff6759), 20).count, 0);
    EXPECT_GT (pixelsOfRgb (outlined, juce::Colour (0xffff6759), 20).count, 50);
    // The area leaves a 2 px margin left and right.
    EXPECT_EQ (on.getPixelAt (0, 15).getAlpha(), 0);
    EXPECT_GT (pixelsOfRgb (on, white, 10, 0xc0).count, 10);
}

//==============================================================================
TEST (CustomArrowButtonTest, PointsItsWayAndSinksWhenPressed)
{
    const juce::Colour colour (0xffeee2df);
    auto arrowPixels = [&] (float direction, bool down)
    {
        CustomArrowButton button ("arrow", direction, colour);
        button.setSize (30, 30);
        // Only near-opaque pixels (alpha of 0xf0 or more) count, so antialiased edges shift
        // neither centroid nor bounds.
        return pixelsOfRgb (render (30, 30, [&] (juce::Graphics& g) { button.paintButton (g, false, down); }), colour, 6, 0xf0);
    };
    // Direction 0 points right and 0.5 points left.
    const auto right = arrowPixels (0.0f, false);
    const auto left = arrowPixels (0.5f, false);
    ASSERT_GT (right.count, 50);
    ASSERT_GT (left.count, 50);
    // A triangle's mass sits towards its base, away from its tip.
    EXPECT_LT (right.centreX(), 14.0);
    EXPECT_GT (left.centreX(), 16.0);
    // The arrow keeps a 5 px margin: its base starts at x = 5 when it points right and ends at x =
    // 25 (exclusive right edge) when it points left.
    EXPECT_EQ (right.bounds.getX(), 5);
    EXPECT_EQ (left.bounds.getRight(), 25);

    const auto pressed = arrowPixels (0.0f, true);
    // Pressing shifts the arrow by one pixel right and one pixel down.
    EXPECT_NEAR (pressed.centreX() - right.centreX(), 1.0, 0.2);
    EXPECT_NEAR (pressed.centreY() - right.centreY(), 1.0, 0.2);
}

//==============================================================================
TEST (DrawingsTest, ProductIconAndMakerLogoParseAndRender)
{
    // Three parent steps from this source file reach the directory above tests; the drawings live
    // under src/resources/drawings there.
    const auto folder = juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory()
                            .getChildFile ("src/resources/drawings");
    struct Case
    {
        const char* file;
        juce::Colour colour;
    };
    for (const auto& c : { Case { "ProductIcon.svg", accent }, Case { "MakerLogo.svg", juce::Colour (0xffeee2df) } })
    {
        SCOPED_TRACE (c.file);
        const auto svg = juce::parseXML (folder.getChildFile (c.file).loadFileAsString());
        ASSERT_NE (svg, nullptr);
        EXPECT_TRUE (svg->hasTagName ("svg"));
        // A 400 × 400 viewBox, drawn centred into a 200 × 200 image below, renders at half scale.
        EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 400 400");

        const auto drawable = juce::Drawable::createFromSVG (*svg);
        ASSERT_NE (drawable, nullptr);
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 400.0f, 400.0f).contains (drawable->getDrawableBounds()));

        const auto image = render (200, 200, [&] (juce::Graphics& g)
                                   { drawable->drawWithin (g, { 0.0f, 0.0f, 200.0f, 200.0f }, juce::RectanglePlacement::centred, 1.0f); });
        // Faint edge pixels lose too much colour precision to be compared.
        const auto drawn = pixelsMatching (image, [] (juce::Colour p) { return p.getAlpha() >= 0x40; });
        const auto inColour = pixelsOfRgb (image, c.colour, 8, 0x40);
        // More than a tenth of the 40000 pixels, that is over 4000, must be drawn, and each of
        // them in the file's single colour within 8 per channel.
        EXPECT_GT (drawn.count, 200 * 200 / 10);
        EXPECT_EQ (inColour.count, drawn.count) << "drawn in one colour";
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "transparent background";
    }
}
