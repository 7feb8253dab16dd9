/*
 * Tooltips for the editor. For a component under the pointer it finds the nearest component up to
 * the editor with a non-empty tip, stores that component's bounds in editor coordinates on the
 * look-and-feel, and shows that component's tip. The bounds must be stored before each tip is
 * shown, because the look-and-feel places the tip beside them.
 */
#include "ui/framework/ControlTooltipWindow.h"

ControlTooltipWindow::ControlTooltipWindow (juce::Component& owner, float fontHeight)
    : juce::TooltipWindow (&owner, 700), editor (owner)
{
    lookAndFeel.fontHeight = fontHeight;
    setLookAndFeel (&lookAndFeel);
    // The panel is drawn with a translucent edge of its own.
    setOpaque (false);
}

ControlTooltipWindow::~ControlTooltipWindow()
{
    // The look-and-feel is a member, so it is unset here before the member is destroyed.
    setLookAndFeel (nullptr);
}

juce::Component* ControlTooltipWindow::describedBy (juce::Component& c)
{
    // The walk stops at the editor, so neither the editor's own tip nor the tip of a component
    // outside it is ever used.
    for (auto* p = &c; p != nullptr && p != &editor; p = p->getParentComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (p); client != nullptr && client->getTooltip().isNotEmpty())
            return p;
    return nullptr;
}

juce::String ControlTooltipWindow::getTipFor (juce::Component& c)
{
    auto* described = describedBy (c);
    if (described == nullptr)
        return {};
    // Placed next: see TooltipLookAndFeel::getTooltipBounds.
    lookAndFeel.describedBounds = editor.getLocalArea (described, described->getLocalBounds());
    // The base class is asked for the tip of the component that carries it, not the one under the
    // pointer.
    return juce::TooltipWindow::getTipFor (*described);
}

void ControlTooltipWindow::showTipFor (juce::Component& control)
{
    auto* described = describedBy (control);
    if (described == nullptr)
        return;
    lookAndFeel.describedBounds = editor.getLocalArea (described, described->getLocalBounds());
    // The tip is anchored at the control's centre in screen coordinates. The reference cast
    // succeeds, because describedBy returns only components that are TooltipClients.
    displayTip (control.localPointToGlobal (control.getLocalBounds().getCentre()),
                dynamic_cast<juce::TooltipClient&> (*described).getTooltip());
}
