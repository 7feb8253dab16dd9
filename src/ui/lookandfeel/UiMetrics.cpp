/*
 * Computes the editor's scaled sizes and keeps a pointer to the current set. ScopedUiMetrics swaps
 * that pointer and restores it, so scopes must end in reverse order. uiMetrics() falls back to the
 * static process set when no scope is active.
 */
#include "ui/lookandfeel/UiMetrics.h"

namespace
{
UiMetrics* currentMetrics = nullptr;
} // namespace

void UiMetrics::compute (float height, bool severalPages, bool hasFooter)
{
    referenceHeight = height;
    currentHeight = height;
    // Height 720 gives unit 2 and header 70. With both extras, the content fraction is
    // (720-70-50-100)/720 ≈ 0.69.
    unit = referenceHeight / 360.0f;
    lineUnit = 1.5f * unit;
    fontUnit = 20.0f * unit;
    thickUnit = 2.2f * unit;
    headerHeight = 35.0f * unit;
    pageSelectorHeight = severalPages ? 25.0f * unit : 0.0f;
    footerHeight = hasFooter ? 50.0f * unit : 0.0f;
    contentFraction = (referenceHeight - headerHeight - pageSelectorHeight - footerHeight) / referenceHeight;
}

UiMetrics& processUiMetrics()
{
    static UiMetrics metrics;
    return metrics;
}

UiMetrics& uiMetrics()
{
    return currentMetrics != nullptr ? *currentMetrics : processUiMetrics();
}

ScopedUiMetrics::ScopedUiMetrics (UiMetrics& metrics) : previous (currentMetrics)
{
    currentMetrics = &metrics;
}

ScopedUiMetrics::~ScopedUiMetrics()
{
    currentMetrics = previous;
}
