// The filter display and the animated delay-line curves, mostly inside a real
// chorus editor: what they draw (read back from rendered pixels and compared
// with closed-form filter responses) and how they answer the mouse (events
// sent through a real window peer, under Xvfb).
#include "chorus/ChorusDSPKernel.h"
#include "chorus/ChorusEditor.h"
#include "chorus/ChorusParameterList.h"
#include "chorus/ChorusProcessor.h"
#include "plugin/HostParameters.h"
#include "ui/framework/Containers.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/views/FilterView.h"
#include "ui/views/MultiCurvesComponent.h"
#include "ui/lookandfeel/UiMetrics.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
using namespace ChorusSlot;

class ChorusViewsTest : public EditorHarness
{
protected:
    FilterView& filterView()
    {
        auto* container = dynamic_cast<XYControlContainer*> (editor->getContainer (inputFilterFrequency));
        EXPECT_NE (container, nullptr);
        auto* view = dynamic_cast<FilterView*> (&container->getView());
        EXPECT_NE (view, nullptr);
        return *view;
    }

    MultiCurvesComponent& curves()
    {
        auto* container = dynamic_cast<MultiOscilloscopeContainer*> (editor->getContainer (oscilloscope));
        EXPECT_NE (container, nullptr);
        auto* view = dynamic_cast<MultiCurvesComponent*> (&container->getView());
        EXPECT_NE (view, nullptr);
        return *view;
    }
};

// What the view paints itself, on a transparent image (its children, such
// as the filter display's value line, left out).
juce::Image paintedBy (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

// --- Filter display --------------------------------------------------------

// Closed-form magnitudes of the bilinear-transformed analog prototypes at
// 44100 Hz, with Ω the pre-warped frequency ratio: the low-shelf cut
// (s² + √2 s + 1) / (s² + √(2V) s + V) and the high-pass s² / (s² + s/Q + 1).
struct Response
{
    double cutoffHz, resonanceDb;
    bool highPass;

    double decibelsAt (double f) const
    {
        const double pi = juce::MathConstants<double>::pi;
        const double w2 = std::pow (std::tan (pi * f / 44100.0) / std::tan (pi * cutoffHz / 44100.0), 2.0);
        if (highPass)
        {
            const double q = std::pow (10.0, resonanceDb / 20.0);
            return 10.0 * std::log10 (w2 * w2 / ((1.0 - w2) * (1.0 - w2) + w2 / (q * q)));
        }
        const double v = std::pow (10.0, std::abs (resonanceDb) / 20.0);
        return 10.0 * std::log10 ((1.0 + w2 * w2) / (v * v + w2 * w2));
    }
};

// The display's horizontal scale: 12 Hz at the left, 11 octaves across, capped below half the rate.
double columnFrequency (double px, int width)
{
    return std::min (12.0 * std::exp2 (px * 11.0 / width), 21940.2985);
}

// 0 dB at h/2, ±24 dB at the edges.
double yOfDb (double db, int height)
{
    return height / 2.0 - height / 48.0 * db;
}

// Centre of the white stroke in a pixel column: the coverage-weighted mean
// row. With a black accent colour the fill adds no red, so the red channel
// holds only the stroke. The rows next to the top and bottom edges belong to
// the outline.
std::optional<double> strokeCentre (const juce::Image& image, int column)
{
    double sum = 0.0, weighted = 0.0;
    for (int row = 2; row < image.getHeight() - 2; ++row)
    {
        const auto c = image.getPixelAt (column, row);
        const double coverage = c.getRed() / 255.0 * c.getAlpha() / 255.0;
        sum += coverage;
        weighted += coverage * (row + 0.5);
    }
    if (sum < 0.3)
        return std::nullopt;
    return weighted / sum;
}

// Compares the drawn stroke with the closed form wherever the curve lies
// inside the view; where it runs below the bottom edge, nothing may be drawn.
void expectResponse (const juce::Image& image, const Response& response)
{
    const int w = image.getWidth(), h = image.getHeight();
    const int cutoffColumn = static_cast<int> (w * std::log2 (response.cutoffHz / 12.0) / 11.0);
    for (const int px : { 1, w / 8, w / 4, w / 2, cutoffColumn, 3 * w / 4, w - 2 })
    {
        // The pixel column holds the segment between the vertices px and px + 1.
        const double expected = (yOfDb (response.decibelsAt (columnFrequency (px, w)), h)
                                 + yOfDb (response.decibelsAt (columnFrequency (px + 1, w)), h))
                                / 2.0;
        const auto drawn = strokeCentre (image, px);
        if (expected > h + 2.0)
            EXPECT_FALSE (drawn.has_value()) << "column " << px;
        else if (expected > 3.0 && expected < h - 3.0)
        {
            ASSERT_TRUE (drawn.has_value()) << "column " << px;
            EXPECT_NEAR (*drawn, expected, 0.5) << "column " << px << " at " << columnFrequency (px, w) << " Hz";
        }
    }
}

// A filter container of its own on fresh host parameters, which still hold
// their exact defaults (the editor's processor has loaded a factory preset,
// and any later change lands on the host range's 0.001 steps). JUCE's graph
// I/O processor serves as a plain parameter host.
struct StandaloneFilter
{
    StandaloneFilter()
    {
        container.attach (state, kernel);
        container.setColour (0xff000000);
        container.setBounds (0, 0, 168, 179);
    }

    Parameter* entry (int index) { return dynamic_cast<Parameter*> (kernel.getParameterList()->entryAt (index)); }
    FilterView& view() { return dynamic_cast<FilterView&> (container.getView()); }

    ChorusDSPKernel kernel;
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    IOProcessor host { IOProcessor::audioInputNode };
    juce::AudioProcessorValueTreeState state { host, nullptr, "Parameters",
                                               createHostParameterLayout (*kernel.getParameterList()) };
    XYControlContainer container { entry (inputFilterFrequency), entry (inputFilterResonance), "Filter",
                                   std::make_unique<FilterView>() };
};
} // namespace

TEST_F (ChorusViewsTest, FilterViewDrawsTheDefaultLowShelfAndReadsItsValues)
{
    StandaloneFilter filter; // drawn at the scale of the fixture's editor
    auto& view = filter.view();
    view.filterType = BiquadFilterType::LowShelf;
    const auto image = paintedBy (view);
    EXPECT_EQ (view.label.getText(), "F: 400Hz / Q: -3.0dB");

    // 3 dB below the centre line at the left edge, on it at the right edge.
    const int w = image.getWidth(), h = image.getHeight();
    ASSERT_GT (h, 48);
    EXPECT_NEAR (*strokeCentre (image, 1), h / 2.0 + 3.0 * h / 48.0, 0.5);
    EXPECT_NEAR (*strokeCentre (image, w - 2), h / 2.0, 0.5);
    expectResponse (image, { 400.0, -3.0, false });
}

TEST_F (ChorusViewsTest, FilterViewFollowsTheFilterTypeOnTheNextTick)
{
    auto& view = filterView();
    editor->getContainer (inputFilterFrequency)->setColour (0xff000000);
    const Response shelf { value ("InputFilterFrequency"), value ("InputFilterResonance"), false };
    Response highPass = shelf;
    highPass.highPass = true;
    expectResponse (paintedBy (view), shelf);

    set ("InputFilterType", 1.0f);
    expectResponse (paintedBy (view), shelf); // not before the timer runs
    editor->tick();
    expectResponse (paintedBy (view), highPass);

    set ("InputFilterType", 0.0f);
    editor->tick();
    expectResponse (paintedBy (view), shelf);
}

TEST_F (ChorusViewsTest, FilterViewDragMovesFrequencyOnAPitchScaleAndResonanceLinearly)
{
    REQUIRE_WINDOW (showInWindow());
    auto& view = filterView();
    const int w = view.getWidth(), h = view.getHeight();
    ASSERT_EQ (w % 2, 0); // so that half the width is exactly half the axis
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // From the lowest frequency and the highest resonance, wherever the drag starts.
    set ("InputFilterFrequency", 20.0f);
    set ("InputFilterResonance", 24.0f);

    struct Step
    {
        juce::Point<int> moved;
        float hertz, decibels;
    };
    // The press alone, half the view right and down (the geometric mean of
    // 20 Hz and 20 kHz), the whole view, then beyond it.
    const float middleDb = 24.0f - 48.0f * float (h / 2) / float (h); // 0 dB when h is even
    const Step steps[] = { { { 0, 0 }, 20.0f, 24.0f },
                           { { w / 2, h / 2 }, std::sqrt (20.0f * 20000.0f), middleDb },
                           { { w, h }, 20000.0f, -24.0f },
                           { { w + 40, h + 40 }, 20000.0f, -24.0f } };
    const juce::Point<int> start { w / 4, h / 3 };
    mouse (view, start);
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        mouse (view, start + steps[i].moved, left);
        EXPECT_NEAR (value ("InputFilterFrequency"), steps[i].hertz, steps[i].hertz * 1e-3f) << "step " << i;
        EXPECT_NEAR (value ("InputFilterResonance"), steps[i].decibels, 1e-3f) << "step " << i;
    }

    // Both values stay after release, and the value line shows them.
    mouse (view, start + steps[3].moved);
    EXPECT_FALSE (view.dragging);
    EXPECT_NEAR (value ("InputFilterFrequency"), 20000.0f, 20.0f);
    EXPECT_NEAR (value ("InputFilterResonance"), -24.0f, 1e-3f);
    editor->tick();
    paintedBy (view);
    EXPECT_EQ (view.label.getText(), "F: 20000Hz / Q: -24.0dB");
}

TEST_F (ChorusViewsTest, FilterViewIgnoresTheRightButton)
{
    REQUIRE_WINDOW (showInWindow());
    auto& view = filterView();
    const float frequency = value ("InputFilterFrequency"), resonance = value ("InputFilterResonance");
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    mouse (view, { 1, 1 });
    mouse (view, { 1, 1 }, right);
    mouse (view, { view.getWidth() - 1, view.getHeight() - 1 }, right);
    mouse (view, { view.getWidth() - 1, view.getHeight() - 1 });
    EXPECT_EQ (value ("InputFilterFrequency"), frequency);
    EXPECT_EQ (value ("InputFilterResonance"), resonance);
    EXPECT_FALSE (view.dragging);
}

// --- Delay-line curves -----------------------------------------------------

namespace
{
// Pixels painted fully in exactly this colour: only a stroke's core is,
// never an antialiased edge or a blend of two strokes.
int pixelsOf (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() == 255 && std::abs (c.getRed() - colour.getRed()) <= 3
                && std::abs (c.getGreen() - colour.getGreen()) <= 3 && std::abs (c.getBlue() - colour.getBlue()) <= 3)
                ++count;
        }
    return count;
}

const juce::Colour leftColours[] = { juce::Colour (0xff00b8f8), juce::Colour (0xff54bd61), juce::Colour (0xffffa600),
                                     juce::Colour (0xffff6759) };

// The right channel's colour: each of red, green and blue times 1 / 1.4, truncated.
juce::Colour rightColour (juce::Colour c)
{
    auto darker = [] (juce::uint8 v) { return static_cast<juce::uint8> (v / 1.4f); };
    return juce::Colour (darker (c.getRed()), darker (c.getGreen()), darker (c.getBlue()));
}
} // namespace

TEST_F (ChorusViewsTest, CurvesViewDrawsTwoCurvesPerDelayLine)
{
    set ("Feedback", 0.98f); // thick strokes: every curve has a solid core
    for (const int lines : { 1, 2, 4 })
    {
        SCOPED_TRACE (lines);
        set ("DelayLineCount", static_cast<float> (lines));
        const auto image = paintedBy (curves());
        for (int l = 0; l < 4; ++l)
        {
            const int left = pixelsOf (image, leftColours[l]), right = pixelsOf (image, rightColour (leftColours[l]));
            if (l < lines)
            {
                EXPECT_GT (left, 10) << "line " << l;
                EXPECT_GT (right, 10) << "line " << l;
            }
            else
            {
                EXPECT_EQ (left, 0) << "line " << l;
                EXPECT_EQ (right, 0) << "line " << l;
            }
        }
    }
}

TEST_F (ChorusViewsTest, CurvesViewDrawsTheLeftChannelOverTheRight)
{
    // Without stereo width the two channels differ only by their depths;
    // linked depths make the curves coincide, and the left one covers the right.
    set ("Feedback", 0.98f);
    set ("DelayLineCount", 1.0f);
    set ("StereoWidth", 0.0f);
    const auto light = leftColours[0], dark = rightColour (leftColours[0]);

    set ("EqualDepths", 0.0f);
    set ("ModulationDepthLeft", 10.0f);
    set ("ModulationDepthRight", 80.0f);
    auto image = paintedBy (curves());
    EXPECT_GT (pixelsOf (image, light), 10);
    EXPECT_GT (pixelsOf (image, dark), 10);

    set ("EqualDepths", 1.0f);
    image = paintedBy (curves());
    EXPECT_GT (pixelsOf (image, light), 10);
    EXPECT_EQ (pixelsOf (image, dark), 0);
}

TEST_F (ChorusViewsTest, CurvesViewThicknessFollowsFeedback)
{
    // A flat left curve (no depth) along the centre line; the right curve
    // crosses it in a few columns only, so the median column measures the flat one.
    set ("DelayLineCount", 1.0f);
    set ("EqualDepths", 0.0f);
    set ("ModulationDepthLeft", 0.0f);
    set ("ModulationDepthRight", 100.0f);
    auto& view = curves();
    const int centre = view.getHeight() / 2;
    // The background tint has alpha 13: what lies above it is the stroke's coverage.
    constexpr double tint = 13.0 / 255.0;

    for (const float feedback : { 0.0f, 0.5f, 0.98f })
    {
        SCOPED_TRACE (feedback);
        set ("Feedback", feedback);
        const auto image = paintedBy (view);
        std::vector<double> thickness;
        for (int x = 3; x < image.getWidth() - 3; ++x)
        {
            double sum = 0.0;
            for (int y = centre - 6; y <= centre + 6; ++y)
                sum += (image.getPixelAt (x, y).getAlpha() / 255.0 - tint) / (1.0 - tint);
            thickness.push_back (sum);
        }
        const auto median = thickness.begin() + static_cast<long> (thickness.size() / 2);
        std::nth_element (thickness.begin(), median, thickness.end());
        EXPECT_NEAR (*median, (1.0 + feedback) * lineWidth(), 0.08);
    }
}

TEST_F (ChorusViewsTest, CurvesViewKeepsItsCurvesInsideTheFrameAtFullDepth)
{
    // Full depth and the thickest stroke, at every size: the frame looks as
    // it does around flat curves, and the curves still reach close to it
    // (not clipped flat).
    set ("Feedback", 0.98f);
    set ("EqualDepths", 1.0f);
    for (float scale : { 0.8f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
        auto& view = curves();
        const ScopedUiMetrics metrics (editor->getUiMetrics());
        set ("ModulationDepthRight", 0.0f);
        const auto flat = paintedBy (view);
        set ("ModulationDepthRight", 100.0f);
        const auto full = paintedBy (view);
        const int frame = juce::jmax (1, int (lineWidth())), w = full.getWidth(), h = full.getHeight();
        int changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x < frame || y < frame || x >= w - frame || y >= h - frame) && full.getPixelAt (x, y) != flat.getPixelAt (x, y))
                    ++changed;
        EXPECT_EQ (changed, 0);

        // The highest and lowest curve pixels lie within two pixels of the frame.
        int top = h, bottom = -1;
        for (int y = frame; y < h - frame; ++y)
            for (int x = frame; x < w - frame; ++x)
                if (full.getPixelAt (x, y).getAlpha() > 0x80)
                    top = std::min (top, y), bottom = std::max (bottom, y);
        EXPECT_LE (top, frame + 2);
        EXPECT_GE (bottom, h - 1 - frame - 2);
    }
}

TEST_F (ChorusViewsTest, CurvesViewScrollsRightAndPaintsOnlyWhenSomethingMoves)
{
    set ("DelayLineCount", 1.0f);
    set ("EqualDepths", 1.0f);
    set ("ModulationDepthRight", 100.0f);
    auto& view = curves();
    juce::uint32 now = 0;
    view.clock = [&now] { return now; };
    view.update();
    // From a fresh clock and from one two weeks old: the step is the same.
    for (const double start : { 0.0, 14.0 * 24 * 3600 * 1000 })
    {
        SCOPED_TRACE (start);
        view.elapsedMs = start;
        const auto before = paintedBy (view);
        // In 200 ms the curves move sqrt (rate) / 30 * 200 * 0.4 of the 70 points across the inside.
        now += 200;
        view.update();
        const auto after = paintedBy (view);
        const int margin = int (lineWidth()) + 1, w = before.getWidth(), h = before.getHeight();
        const double expected = std::sqrt (double (view.rate.load())) / 30.0 * 200.0 * 0.4 * (w - 2 * int (lineWidth())) / 70.0;

        // The shift to the right that best lays the earlier picture over the later one.
        int best = -1;
        double bestDifference = 1e30;
        for (int shift = 0; shift < w / 2; ++shift)
        {
            double difference = 0.0;
            for (int y = margin; y < h - margin; ++y)
                for (int x = margin + shift; x < w - margin; ++x)
                    difference += std::abs (after.getPixelAt (x, y).getAlpha() - before.getPixelAt (x - shift, y).getAlpha());
            difference /= double (w - 2 * margin - shift);
            if (difference < bestDifference)
                bestDifference = difference, best = shift;
        }
        EXPECT_NEAR (best, expected, 1.5);
    }

    // Nothing moves while paused: the frames that follow paint nothing.
    REQUIRE_WINDOW (showInWindow());
    pumpMessages (300); // the window's first paint
    view.paused = true;
    pumpMessages (100);
    const int painted = view.framesPainted;
    pumpMessages (300);
    EXPECT_EQ (view.framesPainted, painted);
    // Running, it paints at the editor's frame rate (60 a second).
    view.clock = [] { return juce::Time::getMillisecondCounter(); };
    view.paused = false;
    view.update();
    view.elapsedMs = 0.0;
    set ("ModulationRate", 10.0f); // fast enough to move every frame
    pumpMessages (500);
    EXPECT_GT (view.framesPainted - painted, 20);
}

// The picture sweeps at the Rate knob's rate, or with the sync on at the
// note length's rate at the tempo the host last reported (120 BPM before).
TEST_F (ChorusViewsTest, CurvesViewMovesAtTheSyncedRate)
{
    auto& view = curves();
    set ("ModulationRate", 3.0f);
    editor->tick();
    EXPECT_NEAR (view.rate.load(), 3.0f, 0.01f); // the knob's nearest step
    set ("ModulationSync", 1.0f);
    set ("ModulationNote", 8.0f); // 1/4
    editor->tick();
    EXPECT_FLOAT_EQ (view.rate.load(), 2.0f);

    struct At90 final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (90.0);
            return info;
        }
    } host;
    processor->setPlayHead (&host);
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    processor->setPlayHead (nullptr);
    editor->tick();
    EXPECT_FLOAT_EQ (view.rate.load(), 1.5f);
    set ("ModulationNote", 3.0f); // 1 bar
    editor->tick();
    EXPECT_FLOAT_EQ (view.rate.load(), 0.375f);
    set ("ModulationSync", 0.0f);
    editor->tick();
    EXPECT_NEAR (view.rate.load(), 3.0f, 0.01f);
}

TEST_F (ChorusViewsTest, CurvesViewClickPausesAndResumesTheAnimation)
{
    REQUIRE_WINDOW (showInWindow());
    auto& view = curves();
    juce::uint32 now = juce::Time::getMillisecondCounter();
    view.clock = [&now] { return now; };
    view.update();
    const double start = view.elapsedMs;
    auto frame = [&] (juce::uint32 ms)
    {
        now += ms;
        view.update();
    };

    frame (16);
    EXPECT_EQ (view.elapsedMs, start + 16.0);

    // Either button toggles; a right-click opens no value entry, since the view has no parameter.
    for (const bool right : { false, true })
    {
        SCOPED_TRACE (right);
        const double before = view.elapsedMs;
        click (view, view.getLocalBounds().getCentre(), right);
        EXPECT_TRUE (view.paused);
        frame (16);
        frame (500);
        EXPECT_EQ (view.elapsedMs, before);

        click (view, view.getLocalBounds().getCentre(), right);
        EXPECT_FALSE (view.paused);
        frame (16); // the paused time is not counted
        EXPECT_EQ (view.elapsedMs, before + 16.0);
    }
    EXPECT_TRUE (editor->getEditedControls().empty());
}

// A paused picture says so: a pause sign in its corner, and nothing else changed.
TEST_F (ChorusViewsTest, CurvesViewShowsAPauseSignOnlyWhilePaused)
{
    auto& view = curves();
    view.clock = [] { return juce::uint32 (1000); };
    view.update();
    const auto running = paintedBy (view);
    view.togglePause();
    const auto paused = paintedBy (view);
    view.togglePause();
    const auto resumed = paintedBy (view);

    const auto sign = view.pauseSignBounds();
    ASSERT_TRUE (view.getLocalBounds().contains (sign));
    int changedInside = 0, changedOutside = 0, whiteInside = 0;
    for (int y = 0; y < running.getHeight(); ++y)
        for (int x = 0; x < running.getWidth(); ++x)
        {
            const bool differs = running.getPixelAt (x, y) != paused.getPixelAt (x, y);
            (sign.contains (x, y) ? changedInside : changedOutside) += differs ? 1 : 0;
            whiteInside += sign.contains (x, y) && paused.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
            EXPECT_EQ (resumed.getPixelAt (x, y), running.getPixelAt (x, y)) << x << ", " << y;
        }
    EXPECT_GT (changedInside, sign.getWidth() * sign.getHeight() / 2);
    EXPECT_EQ (changedOutside, 0);
    // Two white bars, each a fifth of the sign wide at least two pixels.
    EXPECT_GE (whiteInside, 2 * 2 * sign.getHeight() / 2);
}


TEST_F (ChorusViewsTest, CurvesViewOnItsCapturedBackgroundLooksAsWhenBlendedOverItsParents)
{
    REQUIRE_WINDOW (showInWindow());
    auto& view = curves();
    view.paused = true;
    auto render = [&] { return editor->createComponentSnapshot (editor->getLocalArea (&view, view.getLocalBounds()), true, 1.0f); };
    auto largestDifference = [] (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            }
        return largest;
    };

    // The tint follows the delay time, the stroke the feedback, the frame the size.
    struct Case
    {
        float delay, feedback, scale;
    };
    for (const auto& c : { Case { 30.0f, 0.0f, 1.0f }, Case { 3.0f, 0.98f, 1.0f }, Case { 12.0f, 0.5f, 1.5f }, Case { 12.0f, 0.5f, 0.8f } })
    {
        SCOPED_TRACE (juce::String (c.delay) + " ms, feedback " + juce::String (c.feedback) + ", scale " + juce::String (c.scale));
        editor->setSize (juce::roundToInt (692 * c.scale), juce::roundToInt (330 * c.scale));
        set ("DelayTime", c.delay);
        set ("Feedback", c.feedback);
        pumpMessages (200);
        ASSERT_TRUE (view.hasBakedBackground());
        EXPECT_TRUE (view.isOpaque());
        const auto baked = render();
        view.dropBackground();
        EXPECT_FALSE (view.isOpaque());
        EXPECT_LE (largestDifference (baked, render()), 2); // blends in another order round differently
    }

    // Whatever lies over the view (an overlay, a dialog) is not taken for its
    // background: once it goes, the view looks as it does blended.
    struct Cover : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    } cover;
    editor->setSize (900, 429);
    editor->addAndMakeVisible (cover);
    cover.setBounds (editor->getLocalArea (&view, view.getLocalBounds()).expanded (4));
    pumpMessages (200);
    EXPECT_FALSE (view.hasBakedBackground());
    editor->removeChildComponent (&cover);
    pumpMessages (200, [&] { return view.hasBakedBackground(); });
    ASSERT_TRUE (view.hasBakedBackground());
    const auto baked = render();
    view.dropBackground();
    EXPECT_LE (largestDifference (baked, render()), 2);
}
