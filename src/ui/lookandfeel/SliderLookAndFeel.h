#pragma once

#include "ui/lookandfeel/CommonLookAndFeel.h"

// Rotary knobs and linear sliders with their value text. The drawn paths are
// cached per slider and rebuilt only after the value or the bounds change.
class SliderLookAndFeel : public CommonLookAndFeel
{
public:
    SliderLookAndFeel() = default;
    ~SliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Drops the cached paths, e.g. after the modulation fields changed.
    void clearPaths();
    // How many times the value path has been built; lets callers see cache reuse.
    int pathBuildCount() const { return pathBuilds; }

    // The text a slider shows for its current value.
    juce::String valueText (juce::Slider&) const;
    // The text shown for a value from the value names or the text source (empty without either).
    juce::String valueTextFor (double value) const;

    juce::String fixedText;
    juce::StringArray valueNames;
    bool customDisplay = false;
    juce::String displayType;
    bool modulationVisible = false;
    float modulationValue = 0.0f;

private:
    // Clears the paths when the value or the bounds differ from the last build.
    void checkCache (const juce::Slider&, int x, int y, int width, int height);
    void buildDisplayPath (float value, int x, int y, int width, int height);

    float cachedValue = 0.0f;
    int cachedX = 0, cachedY = 0, cachedWidth = 0, cachedHeight = 0;
    juce::Path valuePath;
    juce::Path displayPath;
    juce::Path modulationPath;
    int pathBuilds = 0;
};
