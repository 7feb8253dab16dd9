#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <vector>

// An animated picture of modulated delay lines: one scrolling sine curve per
// line and channel. The fields that parameter listeners write are atomics
// (they may be written off the message thread); the editor's timer calls
// nextFrame() every 16 ms, so a change shows at the next frame (one timer for
// both: every timer wakes the message thread). Any click pauses or resumes
// the animation.
//
// Every curve repeats after half the view's width and all of them scroll
// together, so a frame is one picture of the curves, drawn again only when a
// value changes, shown at the frame's scroll offset. A frame in which nothing
// moves repaints nothing, and a frame repaints only the inside of the frame.
//
// The view's tint is translucent, so at first every frame repaints what lies
// behind it as well and blends the picture over it. Once it is in a window,
// the view captures what its parents paint behind it (when that is the same
// along every row, as a vertical gradient is) and bakes it into the picture:
// the view becomes opaque and a frame is a plain copy of pixels.
class MultiCurvesComponent : public juce::Component
{
public:
    MultiCurvesComponent();
    ~MultiCurvesComponent() override;

    // Advances the clock by the whole milliseconds since the previous frame unless paused.
    void update();
    // One frame: update(), then a repaint of the inside of the frame if the picture moved or changed.
    void nextFrame();
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    // Space or Return, when the view has the keyboard focus, does what a click does.
    bool keyPressed (const juce::KeyPress&) override;
    // Pauses a running animation or resumes a paused one (a click, a key, a screen reader's press).
    void togglePause();
    // Where the pause sign is drawn while the animation is paused: two bars
    // on a dark badge in the top right corner of the picture.
    juce::Rectangle<int> pauseSignBounds() const;
    // A toggle for screen readers: checked while the curves move; pressing it pauses or resumes them.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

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
    // Animation clock; a double, so that a step of a few milliseconds still counts after weeks.
    double elapsedMs = 0.0;
    float centreY = 0.0f;
    float xStep = 0.0f;
    float phaseStep = 0.0f;
    const float pi = 3.1415927f;

    // Frames painted so far, for the idle benchmark's frame rate.
    int framesPainted = 0;

    // Whether frames are baked onto the captured background (the view is then opaque).
    bool hasBakedBackground() const { return backdrop.isValid(); }
    // Forgets the captured background: frames blend over the parents again
    // until the next frame captures it anew.
    void dropBackground();

    // Milliseconds of a steady clock; tests replace it to drive frames by hand.
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

private:
    // Everything the picture of the curves depends on besides the scroll offset.
    struct PictureKey
    {
        int lines = -1, width = 0, height = 0;
        float offset = 0.0f, stereoWidth = 0.0f, depthLeft = 0.0f, depthRight = 0.0f, stroke = 0.0f, frame = 0.0f,
              delayTime = 0.0f;
        bool baked = false;
        bool operator== (const PictureKey& other) const;
    };

    juce::Rectangle<int> inside() const;
    juce::Rectangle<int> inside (float frame) const;
    PictureKey currentKey() const;
    // Horizontal offset of the picture, in whole pixels within one period of the curves.
    int scrollPixels (int insideWidth) const;
    void drawPicture (const PictureKey& key);
    juce::Colour tint (float delay) const;
    // Captures what the parents paint behind the view; false while something
    // lies over it, the window maps it to another size, or the rows vary.
    bool captureBackground();

    juce::uint32 lastFrameMs = 0;
    juce::Image picture;
    PictureKey pictureKey;
    // What the last painted frame showed.
    PictureKey shownKey;
    int shownScroll = -1;
    // Baked mode: what the parents paint behind the view, the frame around
    // the picture (background and tint), and the key of the latest frame,
    // found where the editor's metrics are current.
    juce::Image backdrop, frameImage;
    PictureKey frameKey;
    bool capturing = false;
};
