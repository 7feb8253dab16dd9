/*
 * A value-entry panel that reuses a fixed pool of row editors made once in the constructor. open()
 * loads the given parameters into the first rows, hides the others, lays them out and focuses the
 * first row's field. Rows report back through their delegate: commitRequested() commits every
 * shown row together and hides the panel only on success, and messageLineNeeded() makes the panel
 * taller for a message band. The overlay's state is copied into each row on open(), so it must be
 * set first.
 */
#include "ui/framework/ControlEditorOverlay.h"

#include <algorithm>

ControlEditorOverlay::ControlEditorOverlay()
{
    setName ("ControlEditorOverlay");
    setTitle ("Value entry");
    opacity = 0.95f;
    setWantsKeyboardFocus (true);
    for (int i = 0; i < maximumRows; ++i)
    {
        auto row = std::make_unique<ControlEditorParameter>();
        row->delegate = this;
        addChildComponent (*row);
        rows.push_back (std::move (row));
    }
}

ControlEditorOverlay::~ControlEditorOverlay() = default;

void ControlEditorOverlay::open (std::vector<std::pair<juce::RangedAudioParameter*, ControlInfo>> newEntries)
{
    // Entries beyond the row pool are dropped.
    if (newEntries.size() > rows.size())
        newEntries.resize (rows.size());
    entries = std::move (newEntries);

    // Clears any message band left from the last opening, so the layout starts without it.
    for (auto& row : rows)
    {
        row->messageLine = false;
        row->showMessage ({}, false);
    }
    for (size_t i = entries.size(); i-- > 0;)
    {
        rows[i]->state = state;
        rows[i]->setEntry (entries[i].first, entries[i].second);
        rows[i]->setVisible (true);
        rows[i]->offerStepNames();
    }
    for (size_t i = entries.size(); i < rows.size(); ++i)
        rows[i]->setVisible (false);

    // Calls each row's resized() explicitly, since setBounds() does not relayout a row whose size
    // is unchanged even though its entry is new.
    resized();
    for (auto& row : rows)
        row->resized();
    setVisible (true);
    toFront (true);
    // Focus went to the overlay itself; give it back to the first row's field.
    if (! entries.empty())
        rows.front()->valueField.grabKeyboardFocus();
}

void ControlEditorOverlay::resized()
{
    const int n = static_cast<int> (entries.size());
    if (n == 0)
        return;
    const int w = getWidth(), h = getHeight();
    // With n = 2, w = 800 and h = 600: d = 160 and c = 210, giving a 480 × 180 panel at (160, 210)
    // with two rows 240 wide, or 240 high with the message band.
    const int d = static_cast<int> (0.4f / static_cast<float> (n) * static_cast<float> (w));
    const int c = static_cast<int> (0.35f * static_cast<float> (h));
    // The message line is one more band of the rows' three, added below.
    const int rowsHeight = std::max (0, h - 2 * c);
    const int height = rows.front()->messageLine ? rowsHeight + rowsHeight / 3 : rowsHeight;
    contentBounds = { d, c, std::max (0, w - 2 * d), height };

    for (int i = n; i-- > 0;)
        rows[static_cast<size_t> (i)]->setBounds (contentBounds.getX() + (i * contentBounds.getWidth()) / n,
                                                   contentBounds.getY(), contentBounds.getWidth() / n,
                                                   contentBounds.getHeight());
}

void ControlEditorOverlay::paint (juce::Graphics& g)
{
    g.setColour (OverlayColours::darkPanel);
    g.fillRoundedRectangle (contentBounds.toFloat(), panelCorner (static_cast<float> (contentBounds.getHeight())));
}

void ControlEditorOverlay::commitRequested()
{
    std::vector<ControlEditorParameter*> shown;
    for (size_t i = 0; i < entries.size(); ++i)
        shown.push_back (rows[i].get());
    // On failure the overlay stays open.
    if (ControlEditorParameter::commitTogether (shown, state))
        editingFinished();
}

void ControlEditorOverlay::editingFinished()
{
    setVisible (false);
}

void ControlEditorOverlay::messageLineNeeded()
{
    for (auto& row : rows)
        row->messageLine = true;
    resized();
    for (auto& row : rows)
        row->resized();
    repaint();
}
