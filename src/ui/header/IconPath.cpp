/*
 * Each icon is built as a juce::Path inside a w by h box and then stroked into an image. Every
 * coordinate comes from the box size, so the same icon can be drawn at any side. renderIcon asks
 * the icon for a path at the image's side, mirrors it if asked, and strokes it. It never fills, so
 * shapes like the die's pips depend on the stroke width.
 */
#include "ui/header/IconPath.h"

#include <algorithm>

juce::Path DicePath::createPath (float w, float h) const
{
    juce::Path path;
    // The face is a square of 0.64 h, centred in the box; for a 100 by 100 box it spans 18 to 82.
    const float s = 0.64f * h;
    path.addRoundedRectangle ((w - s) / 2.0f, (h - s) / 2.0f, s, s, 0.1f * s, 0.1f * s);

    // Each corner pip sits a quarter of the face off centre: for h = 100, d = 16 puts the pips at
    // 34 and 66. The 2 px circle is swallowed by the stroke into a dot.
    const float cx = w / 2.0f, cy = h / 2.0f, r = 0.02f * h, d = s / 4.0f;
    const juce::Point<float> pips[] = { { cx, cy }, { cx - d, cy - d }, { cx + d, cy - d }, { cx - d, cy + d }, { cx + d, cy + d } };
    for (const auto& pip : pips)
    {
        // Each pip starts its own sub-path, so no line joins it to the pip before.
        path.startNewSubPath (pip);
        path.addCentredArc (pip.x, pip.y, r, r, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, false);
    }
    return path;
}

juce::Path UndoPath::createPath (float w, float h) const
{
    juce::Path path;
    const float cx = w / 2.0f, cy = h / 2.0f, r = 0.2f * h, a = 0.12f * h;

    // The arrowhead points left with its tip at the arc's upper-left corner; for h = 100 the tip
    // is at (30, 30) and its base runs from (42, 24) to (42, 36).
    path.addTriangle (cx - r, cy - r, cx - r + a, cy - r - a / 2.0f, cx - r + a, cy - r + a / 2.0f);

    path.startNewSubPath (cx - r, cy - r);
    path.lineTo (cx, cy - r);
    // JUCE measures arc angles clockwise from 12 o'clock.
    path.addCentredArc (cx, cy, r, r, 0.0f, 0.0f, juce::MathConstants<float>::pi, false);
    // The lower tail runs back left, stopping under the middle of the arrowhead (x = 36 for h =
    // 100).
    path.lineTo (cx - r + a / 2.0f, cy + r);
    return path;
}

juce::Path StarPath::createPath (float, float h) const
{
    juce::Path path;
    // The width is ignored, so the star is centred only in a square box.
    path.addStar ({ 0.5f * h, 0.5f * h }, 5, 0.15f * h, 0.35f * h, 0.0f);
    return path;
}

namespace
{
// Adds a line through points given as fractions of the box's width and height.
void addPolyline (juce::Path& path, float w, float h, std::initializer_list<juce::Point<float>> points)
{
    // The first point opens a new sub-path, so separate calls draw unconnected strokes; an empty
    // list adds nothing.
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath (p.x * w, p.y * h);
        else
            path.lineTo (p.x * w, p.y * h);
        first = false;
    }
}
} // namespace

juce::Path PresetPackPath::createPath (float w, float h) const
{
    juce::Path path;
    addPolyline (path, w, h, { { 0.18f, 0.25f }, { 0.18f, 0.75f }, { 0.82f, 0.75f }, { 0.82f, 0.33f }, { 0.5f, 0.33f }, { 0.5f, 0.25f } });
    // Closing joins the tab's top end (0.5, 0.25) back to the start.
    path.closeSubPath();
    return path;
}

juce::Path WebUrlPath::createPath (float w, float h) const
{
    juce::Path path;
    addPolyline (path, w, h, { { 0.5f, 0.15f }, { 0.15f, 0.15f }, { 0.15f, 0.85f }, { 0.85f, 0.85f }, { 0.85f, 0.5f } });
    // The arrow runs from the centre to the open corner, then out and back along both barbs, so a
    // single stroke draws the head.
    addPolyline (path, w, h, { { 0.5f, 0.5f }, { 0.85f, 0.15f }, { 0.625f, 0.15f }, { 0.85f, 0.15f }, { 0.85f, 0.375f } });
    return path;
}

juce::Image renderIcon (const IconPath& icon, float thicknessFactor, bool mirrored, int side, float minimumStroke)
{
    const auto size = static_cast<float> (side);
    auto path = icon.createPath (size, size);
    // The scale maps x to -x, and the translation brings it back into 0..size.
    if (mirrored)
        path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (size, 0.0f));

    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // For side 100 and factor 1.5 the stroke is 5 px; for side 24 and factor 1 it would be 0.8 px,
    // so a minimum of 1.5 raises it to 1.5.
    g.strokePath (path, juce::PathStrokeType (std::max (minimumStroke, size / 30.0f * thicknessFactor),
                                              juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}
