#pragma once

#include <juce_graphics/juce_graphics.h>

// Typefaces carried inside the module, parsed once per process.
juce::Typeface::Ptr lightTypeface();
juce::Typeface::Ptr boldTypeface();

// A new font object of the light or bold typeface at the given height.
juce::Font lightFont (float height);
juce::Font boldFont (float height);

// Fonts and strokes sized from the editor-wide UI metrics.
juce::Font standardFont();
juce::Font titleFont();
float lineWidth();
float halfLineWidth();
float thickLineWidth();

// Each of red, green and blue becomes trunc (255 - (255 - c) * k); alpha kept.
juce::Colour brighten (juce::Colour colour, float k);
// Each of red, green and blue becomes trunc (c * k); alpha kept.
juce::Colour scaleColour (juce::Colour colour, float k);
