#pragma once

// Editor sizes that every drawing routine scales by; message thread only.
// Each editor owns one set and makes it current while it lays out, paints
// and runs its timer, so that two open editors at different sizes each draw
// at their own scale. Outside those, the process-wide set is current: it
// follows the editor sized last (what standalone components and tests draw
// with).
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

// The current set.
UiMetrics& uiMetrics();
// The process-wide set, whichever set is current.
UiMetrics& processUiMetrics();

// Makes a set current for its lifetime, then restores the one before.
class ScopedUiMetrics
{
public:
    explicit ScopedUiMetrics (UiMetrics& metrics);
    ~ScopedUiMetrics();

    ScopedUiMetrics (const ScopedUiMetrics&) = delete;
    ScopedUiMetrics& operator= (const ScopedUiMetrics&) = delete;

private:
    UiMetrics* previous;
};
