#pragma once

// Editor-wide sizes that every drawing routine scales by. One set per process,
// shared by all open editors; message thread only.
struct UiMetrics
{
    float referenceHeight = 1.0f;
    float unit = 1.0f;
    float lineUnit = 1.0f;
    float fontUnit = 1.0f;
    float thickUnit = 1.0f;
    float headerHeight = 1.0f;
    float pageSelectorHeight = 1.0f;
    float footerHeight = 1.0f;
    float contentFraction = 1.0f;
    float currentHeight = 1.0f;

    float scale() const { return currentHeight / referenceHeight; }

    // Derives every metric from an editor height at which the scale is 1.
    void compute (float height, bool severalPages, bool hasFooter);
};

UiMetrics& uiMetrics();
