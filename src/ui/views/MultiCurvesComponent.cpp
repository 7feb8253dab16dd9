/*
 * Animates one sine curve per line and channel. The curves are drawn once into an image one period
 * wider than the frame's inside, then scrolled by a pixel offset that grows with unpaused time and
 * the rate. nextFrame advances the clock and repaints only when the PictureKey or the scroll
 * differs from what paint last showed, and paint redraws the image only when the key changes. When
 * the background behind the inside is a single colour on each row, it is captured once and baked
 * into an opaque picture and frame image, and dropped whenever size, position or parents change. A
 * click, Space or Return toggles pause, which accessibility exposes as a toggle button.
 */
#include "ui/views/MultiCurvesComponent.h"

#include "ui/lookandfeel/DrawingFunctions.h"

#include <cmath>

MultiCurvesComponent::MultiCurvesComponent()
{
    // Each line gets a pair of colours, indexed [line][channel]: the colour itself for the left
    // channel and a darker one for the right. Their count caps the number of lines in currentKey.
    for (const juce::uint32 argb : { 0xff00b8f8u, 0xff54bd61u, 0xffffa600u, 0xffff6759u })
    {
        const juce::Colour left (argb);
        lineColours.push_back ({ left, left.darker (0.4f) });
    }
    lastFrameMs = clock();
    setWantsKeyboardFocus (true);
}

MultiCurvesComponent::~MultiCurvesComponent() = default;

bool MultiCurvesComponent::PictureKey::operator== (const PictureKey& other) const
{
    // Every field takes part, baked included, so capturing or dropping a backdrop forces the
    // picture to be redrawn. The floats are compared exactly.
    return lines == other.lines && width == other.width && height == other.height && offset == other.offset
           && stereoWidth == other.stereoWidth && depthLeft == other.depthLeft && depthRight == other.depthRight
           && stroke == other.stroke && frame == other.frame && delayTime == other.delayTime && baked == other.baked;
}

void MultiCurvesComponent::update()
{
    // The unsigned subtraction stays correct across a wrap of the 32-bit clock.
    const juce::uint32 now = clock();
    // The clock keeps running while paused, so paused time is never counted.
    if (! paused.load())
        elapsedMs += static_cast<double> (now - lastFrameMs);
    lastFrameMs = now;
}

void MultiCurvesComponent::nextFrame()
{
    update();
    // Not isShowing(): on Linux that asks the X server, every frame.
    if (! isVisible() || getPeer() == nullptr)
        return;
    // Capture is tried on every frame while no backdrop is held, including frames after a failed
    // attempt.
    const bool captured = ! backdrop.isValid() && captureBackground();
    frameKey = currentKey();
    if (captured)
    {
        setOpaque (true); // repaints the whole view
        return;
    }
    // An unchanged key at the same scroll would paint the same pixels.
    if (frameKey == shownKey && scrollPixels (frameKey.width) == shownScroll)
        return;
    // A new tint shows on the frame around the picture too.
    if (frameKey.delayTime != shownKey.delayTime)
        repaint();
    else
        repaint (inside());
}

void MultiCurvesComponent::dropBackground()
{
    // With nothing baked, the view turns transparent again so its parents paint behind it. The
    // next frame then tries to capture again.
    backdrop = {};
    frameImage = {};
    setOpaque (false);
}

bool MultiCurvesComponent::captureBackground()
{
    auto* window = getTopLevelComponent();
    // A view that is its own window has nothing behind it to capture.
    if (window == this || getWidth() <= 0 || getHeight() <= 0)
        return false;
    // A visible component above the view on the way up to the window (an
    // overlay, a tooltip) would be captured as background.
    for (juce::Component* child = this; child != window; child = child->getParentComponent())
    {
        auto* parent = child->getParentComponent();
        // The view's area in each parent's coordinates. Siblings after the child in z-order paint
        // above it.
        const auto ownArea = parent->getLocalArea (this, getLocalBounds());
        for (int i = parent->getIndexOfChildComponent (child) + 1; i < parent->getNumChildComponents(); ++i)
            if (auto* above = parent->getChildComponent (i); above->isVisible() && above->getBounds().intersects (ownArea))
                return false;
    }
    const auto area = window->getLocalArea (this, getLocalBounds());
    // A size changed by the conversion means a transform lies between the view and the window, so
    // the snapshot would not match the view pixel for pixel.
    if (area.getWidth() != getWidth() || area.getHeight() != getHeight())
        return false;

    juce::Image captured;
    {
        // While this flag is set, paint returns at once, so the snapshot holds only what lies
        // behind the curves.
        const juce::ScopedValueSetter<bool> hidden (capturing, true);
        captured = window->createComponentSnapshot (area, false).convertedToFormat (juce::Image::RGB);
    }
    const auto rows = inside();
    // Every pixel in a row of the inside must equal that row's first pixel, because drawPicture
    // rebuilds the background from one pixel per row.
    for (int y = rows.getY(); y < rows.getBottom(); ++y)
        for (int x = rows.getX() + 1; x < rows.getRight(); ++x)
            if (captured.getPixelAt (x, y) != captured.getPixelAt (rows.getX(), y))
                return false;
    backdrop = captured;
    return true;
}

juce::Colour MultiCurvesComponent::tint (float delay) const
{
    // Shorter delay times give a lighter tint.
    const float brightening = juce::jmax (0.0f, (30.0f - delay) / 10.0f);
    return lineColours[0][1].brighter (brightening).withAlpha (static_cast<juce::uint8> (13));
}

void MultiCurvesComponent::resized()
{
    centreY = static_cast<float> (getHeight() / 2);
    xStep = static_cast<float> (getWidth()) / pointCount;
    // Two full sine periods over pointCount points, which matches the repeat of pointCount/2
    // points that scrollPixels relies on.
    phaseStep = 4.0f * pi / pointCount;
    // A new size makes the captured background wrong.
    dropBackground();
}

void MultiCurvesComponent::moved()
{
    // Moving or reparenting changes what lies behind the view.
    dropBackground();
}

void MultiCurvesComponent::parentHierarchyChanged()
{
    dropBackground();
}

void MultiCurvesComponent::mouseDown (const juce::MouseEvent&)
{
    togglePause();
}

bool MultiCurvesComponent::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false so that they pass on to parents.
    if (key != juce::KeyPress::spaceKey && key != juce::KeyPress::returnKey)
        return false;
    togglePause();
    return true;
}

juce::Rectangle<int> MultiCurvesComponent::pauseSignBounds() const
{
    const auto area = inside();
    // For example, an inside 70 px high gives a 10 px sign with a 3 px margin at its top-right
    // corner. The sign is never smaller than 8 px.
    const int side = std::max (8, area.getHeight() / 7);
    const int margin = side / 3;
    return { area.getRight() - margin - side, area.getY() + margin, side, side };
}

void MultiCurvesComponent::togglePause()
{
    paused = ! paused.load();
    // A paused picture moves no more, so nothing else would show the sign.
    repaint (pauseSignBounds());
    // Lets assistive tools read the changed checked state.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

namespace
{
class CurvesAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit CurvesAccessibilityHandler (MultiCurvesComponent& curves)
        : juce::AccessibilityHandler (curves, juce::AccessibilityRole::toggleButton,
                                      juce::AccessibilityActions()
                                          .addAction (juce::AccessibilityActionType::press, [&curves] { curves.togglePause(); })
                                          .addAction (juce::AccessibilityActionType::toggle, [&curves] { curves.togglePause(); })),
          view (curves)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        // Checked means running, so a paused view reports unchecked.
        return view.paused.load() ? state : state.withChecked();
    }

private:
    MultiCurvesComponent& view;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> MultiCurvesComponent::createAccessibilityHandler()
{
    return std::make_unique<CurvesAccessibilityHandler> (*this);
}

juce::Rectangle<int> MultiCurvesComponent::inside() const
{
    // The frame is the line width truncated to whole pixels: 2.7 gives an inside reduced by 2 on
    // each side.
    return inside (std::trunc (lineWidth()));
}

juce::Rectangle<int> MultiCurvesComponent::inside (float frame) const
{
    return getLocalBounds().reduced (static_cast<int> (frame));
}

MultiCurvesComponent::PictureKey MultiCurvesComponent::currentKey() const
{
    PictureKey key;
    // Clamped to the number of colour pairs, so drawPicture's colour lookup stays in range.
    key.lines = juce::jlimit (0, static_cast<int> (lineColours.size()), lineCount.load());
    const auto area = inside();
    key.width = area.getWidth();
    key.height = area.getHeight();
    key.offset = lineOffset.load();
    key.stereoWidth = stereoWidth.load();
    key.depthRight = juce::jlimit (0.0f, 1.0f, depthRight.load());
    // With equal depths, the left channel copies the right one's depth.
    key.depthLeft = equalDepths.load() ? key.depthRight : juce::jlimit (0.0f, 1.0f, depthLeft.load());
    // Feedback 0 gives one line width, and feedback 1 gives two.
    key.stroke = (feedback.load() + 1.0f) * lineWidth();
    key.frame = std::trunc (lineWidth());
    key.delayTime = delayTime.load();
    key.baked = backdrop.isValid();
    return key;
}

int MultiCurvesComponent::scrollPixels (int insideWidth) const
{
    // The curves repeat every pointCount / 2 points, half the inside's width.
    const float span = static_cast<float> (insideWidth) / pointCount;
    const float period = 0.5f * pointCount * span;
    // Under one pixel there is nothing to scroll. This also keeps lround(period) from being 0 in
    // the modulo below.
    if (period < 1.0f)
        return 0;
    // A negative rate counts as zero.
    const double scroll = std::sqrt (juce::jmax (0.0f, rate.load())) / 30.0 * elapsedMs * 0.4;
    // Screen x shows the picture at x + shift: as the clock runs, the shift
    // shrinks and the curves move right.
    const float shift = period - static_cast<float> (std::fmod (scroll * span, static_cast<double> (period)));
    // If fmod returns 0, shift equals period, and the modulo turns it into 0. For example, with an
    // inside 300 wide the period is 150; fmod 40 gives shift 110 and offset 110.
    return static_cast<int> (std::lround (shift)) % static_cast<int> (std::lround (period));
}

void MultiCurvesComponent::drawPicture (const PictureKey& key)
{
    pictureKey = key;
    // One period wider than the inside, so that every offset finds the inside covered.
    const float span = static_cast<float> (key.width) / pointCount;
    const int periodPixels = static_cast<int> (std::ceil (0.5f * pointCount * span));
    // Width 300 gives period 150 and a picture 451 wide, so every shift up to the period still
    // covers the inside.
    const int pictureWidth = juce::jmax (1, key.width + periodPixels + 1);
    // A baked picture is opaque RGB. Otherwise a cleared, transparent ARGB image lets the parents'
    // background show through.
    picture = juce::Image (key.baked ? juce::Image::RGB : juce::Image::ARGB, pictureWidth, juce::jmax (1, key.height), true);
    juce::Graphics g (picture);
    if (key.baked)
    {
        // The background is the same along each row: the picture carries it,
        // and the tint over it, as the frame around it does.
        const auto area = inside (key.frame);
        for (int y = 0; y < key.height; ++y)
        {
            // Each row takes the backdrop's colour at the inside's left edge on that row.
            g.setColour (backdrop.getPixelAt (area.getX(), area.getY() + y));
            g.fillRect (0, y, pictureWidth, 1);
        }
        g.setColour (tint (key.delayTime));
        g.fillAll();

        // A full-size copy of the backdrop under the same tint, which paint draws around the
        // inside.
        frameImage = backdrop.createCopy();
        juce::Graphics frame (frameImage);
        frame.setColour (tint (key.delayTime));
        frame.fillAll();
    }

    // Full depth reaches just short of the frame.
    const float centre = 0.5f * static_cast<float> (key.height);
    // Height 100 and stroke 4 give amplitude 48, so at depth 1 the stroke's outer edges reach rows
    // 0 and 100.
    const float amplitude = juce::jmax (0.0f, centre - 0.5f * key.stroke);
    const juce::PathStrokeType stroke (key.stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Enough points to cross the whole picture width; the loop's last point lies past it.
    const int points = static_cast<int> (std::ceil (static_cast<float> (picture.getWidth()) / span)) + 1;

    // Right channel first, so that the left one lies on top; higher lines first.
    for (int ch = juce::jmin (channelCount, 2) - 1; ch >= 0; --ch)
    {
        const float depth = ch == 1 ? key.depthRight : key.depthLeft;
        for (int l = key.lines - 1; l >= 0; --l)
        {
            // Channel 1 is shifted by stereoWidth half-turns, and line l by offset·l/lines
            // half-turns. Stereo width 1 therefore mirrors the right curve about the centre.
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
    if (capturing)
        return;
    ++framesPainted;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Baked, the view is opaque and its parents may not paint (nor make the
    // editor's metrics current): it draws with the key of the latest frame.
    const bool baked = backdrop.isValid() && frameKey.baked;
    const auto key = baked ? frameKey : currentKey();
    const auto area = inside (key.frame);
    // The picture is redrawn only when the key differs from the one it was drawn with.
    if (! (key == pictureKey) || ! picture.isValid())
        drawPicture (key);
    // nextFrame compares against these to decide whether a repaint is needed.
    shownKey = key;
    shownScroll = scrollPixels (key.width);

    // A repaint limited to the inside, as nextFrame requests, skips the background and frame.
    const bool onlyInside = area.contains (g.getClipBounds());
    // A baked full repaint draws the backdrop with its tint. An unbaked one lays the tint over
    // whatever the parents painted.
    if (baked && ! onlyInside)
        g.drawImageAt (frameImage, 0, 0);
    else if (! baked)
    {
        g.setColour (tint (key.delayTime));
        g.fillRect (0.0f, 0.0f, w, h);
    }

    // The curves stay inside the frame, their ends at its inner edges.
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setOpacity (1.0f);
        // The picture starts shownScroll pixels left of the inside; its extra period of width
        // keeps the right end covered.
        g.drawImageAt (picture, area.getX() - shownScroll, area.getY());
    }

    if (paused.load())
    {
        const auto sign = pauseSignBounds().toFloat();
        // A translucent rounded square with two white bars, each 18% of its width and half its
        // height, inset 27% from the sides.
        g.setColour (juce::Colour (0xcc1d1d1d));
        g.fillRoundedRectangle (sign, 0.15f * sign.getHeight());
        const float bar = 0.18f * sign.getWidth();
        g.setColour (juce::Colours::white);
        g.fillRect (sign.getX() + 0.27f * sign.getWidth(), sign.getY() + 0.25f * sign.getHeight(), bar, 0.5f * sign.getHeight());
        g.fillRect (sign.getRight() - 0.27f * sign.getWidth() - bar, sign.getY() + 0.25f * sign.getHeight(), bar,
                    0.5f * sign.getHeight());
    }

    // The outline lies outside an inside-only clip.
    if (onlyInside)
        return;
    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (key.frame));
}
