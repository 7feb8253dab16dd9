#pragma once

#include <juce_graphics/juce_graphics.h>

// A small vector icon, fitted to a box of the given width and height (the
// box's origin is always 0, 0).
class IconPath
{
public:
    virtual ~IconPath() = default;
    virtual juce::Path createPath (float w, float h) const = 0;
};

// A die seen from above, showing five; each pip is a tiny circle that reads
// as a dot once stroked.
class DicePath : public IconPath
{
public:
    juce::Path createPath (float w, float h) const override;
};

// A half-circle arrow turning back to the left.
class UndoPath : public IconPath
{
public:
    juce::Path createPath (float w, float h) const override;
};

// A five-pointed star with its first point straight up, centred at (h/2, h/2).
class StarPath : public IconPath
{
public:
    juce::Path createPath (float w, float h) const override;
};

// A folder seen from the front.
class PresetPackPath : public IconPath
{
public:
    juce::Path createPath (float w, float h) const override;
};

// A box open at its top right with an arrow leaving it: "open the web page".
class WebUrlPath : public IconPath
{
public:
    juce::Path createPath (float w, float h) const override;
};

// The icon stroked in opaque white (mitered joints, butt ends) into a
// transparent square image of the given side, at a stroke thickness of
// side / 30 × thicknessFactor, but no thinner than minimumStroke pixels.
// With `mirrored` the icon is flipped left to right.
juce::Image renderIcon (const IconPath& icon, float thicknessFactor, bool mirrored = false, int side = 100,
                        float minimumStroke = 0.0f);
