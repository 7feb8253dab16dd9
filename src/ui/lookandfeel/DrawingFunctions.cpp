/*
 * Shared drawing helpers: embedded typefaces loaded once into function-local statics, fonts and
 * stroke widths derived from the editor-wide UI metrics, and per-channel colour brightening and
 * scaling. Sizes read uiMetrics() on each call, so they follow the current scale.
 */
#include "ui/lookandfeel/DrawingFunctions.h"

#include "ui/lookandfeel/UiMetrics.h"

#include <VelmorResources.h>

#include <algorithm>

juce::Typeface::Ptr lightTypeface()
{
    // A function-local static is built on first use, thread-safely under C++11, and then shared by
    // every font made from it.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        VelmorResources::Oswald_300Light_ttf, static_cast<size_t> (VelmorResources::Oswald_300Light_ttfSize));
    return typeface;
}

juce::Typeface::Ptr boldTypeface()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        VelmorResources::Oswald_700Bold_ttf, static_cast<size_t> (VelmorResources::Oswald_700Bold_ttfSize));
    return typeface;
}

juce::Font lightFont (float height)
{
    return juce::Font (lightTypeface()).withHeight (height);
}

juce::Font boldFont (float height)
{
    return juce::Font (boldTypeface()).withHeight (height);
}

namespace
{
float contentScale()
{
    const auto& metrics = uiMetrics();
    // The factor every metric-based size multiplies its unit by.
    return metrics.scale() * metrics.contentFraction;
}
} // namespace

juce::Font standardFont()
{
    return lightFont (contentScale() * uiMetrics().fontUnit);
}

juce::Font titleFont()
{
    const auto font = standardFont();
    // A title is 1.5 times the standard height, so 14 becomes 21.
    return font.withHeight (font.getHeight() * 1.5f);
}

float lineWidth()
{
    // The one-pixel floor keeps lines visible at small scales.
    return std::max (1.0f, contentScale() * uiMetrics().lineUnit);
}

float halfLineWidth()
{
    return lineWidth() * 0.5f;
}

float thickLineWidth()
{
    // The floor applies before doubling, so the result is at least 2.
    return 2.0f * std::max (1.0f, contentScale() * uiMetrics().thickUnit);
}

namespace
{
// Truncates toward zero like a plain cast, but never outside a byte.
juce::uint8 toByte (float value)
{
    // Clamping before the cast keeps the result defined when k pushes a channel outside 0 to 255.
    return static_cast<juce::uint8> (std::clamp (value, 0.0f, 255.0f));
}
} // namespace

juce::Colour brighten (juce::Colour colour, float k)
{
    // k of 1 keeps the channel and 0 gives white; 100 with k 0.5 becomes 255 - 155 * 0.5 = 177.5,
    // truncated to 177.
    auto channel = [k] (juce::uint8 c) { return toByte (255.0f - (255.0f - c) * k); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

juce::Colour scaleColour (juce::Colour colour, float k)
{
    // 200 with k 0.5 becomes 100; with k above 1, channels saturate at 255.
    auto channel = [k] (juce::uint8 c) { return toByte (c * k); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}
