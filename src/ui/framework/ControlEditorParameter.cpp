#include "ui/framework/ControlEditorParameter.h"

#include "ui/framework/Overlay.h"
#include "ui/lookandfeel/DrawingFunctions.h"

#include <cmath>

ControlEditorParameter::ControlEditorParameter()
{
    nameLabel.setColour (juce::Label::textColourId, OverlayColours::white);
    nameLabel.setJustificationType (juce::Justification::centred);
    unitLabel.setColour (juce::Label::textColourId, OverlayColours::white);
    unitLabel.setJustificationType (juce::Justification::centredLeft);
    // The box is only a few characters wide: the default borders would leave no room for "ms".
    unitLabel.setBorderSize ({});

    valueField.setLookAndFeel (&lookAndFeel);
    styleOverlayField (valueField, OverlayColours::white);
    valueField.setSelectAllWhenFocused (true);
    okButton.setTitle ("OK");
    defaultButton.setTitle ("Set to default value");
    valueField.onReturnKey = [this] { commit(); };
    valueField.onEscapeKey = [this] { finish(); };

    okButton.setLookAndFeel (&lookAndFeel);
    styleOverlayButton (okButton, OverlayColours::accent);
    okButton.onClick = [this] { commit(); };
    defaultButton.setLookAndFeel (&lookAndFeel);
    styleOverlayButton (defaultButton, OverlayColours::grey);
    defaultButton.onClick = [this] { setToDefault(); };

    for (auto* c : std::initializer_list<juce::Component*> { &nameLabel, &valueField, &unitLabel, &okButton, &defaultButton })
        addAndMakeVisible (c);
}

ControlEditorParameter::~ControlEditorParameter()
{
    valueField.setLookAndFeel (nullptr);
    okButton.setLookAndFeel (nullptr);
    defaultButton.setLookAndFeel (nullptr);
}

bool ControlEditorParameter::showsPeriod() const
{
    const auto* p = info.parameter;
    return p != nullptr && p->displayType == Rate && ! p->hasFlag (ParameterFlags::rateInHertz);
}

juce::String ControlEditorParameter::textFor (float value)
{
    // Two decimals, the finest step the parameters' own texts show, without trailing zeros.
    auto text = juce::String (value, 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

juce::String ControlEditorParameter::unitFor (const Parameter& p)
{
    switch (p.displayType)
    {
        case Percent: return "%";
        case Seconds: return "s";
        case Milliseconds: return "ms";
        case Degrees: return juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        case Rate: return p.hasFlag (ParameterFlags::rateInHertz) ? "Hz" : "ms";
        case Frequency: return "Hz";
        case Decimal: return "st";
        case Decibels: return "dB";
        case Generic:
        case Integer:
        case OnOff:
        default: return {};
    }
}

void ControlEditorParameter::setEntry (juce::RangedAudioParameter* host, const ControlInfo& entry)
{
    hostParameter = host;
    info = entry;
    if (hostParameter == nullptr || info.parameter == nullptr)
        return;

    float v = hostParameter->convertFrom0to1 (hostParameter->getValue());
    if (showsPeriod())
        v = 1000.0f / v;

    if (info.useCustomRange)
    {
        if (info.customToPlain != nullptr)
            info.customToPlain (info.customMinimum, info.customMaximum, &v, 1);
        else
            v = (info.customMaximum - info.customMinimum) * v + info.customMinimum;
    }

    // Without the field's notification: its echo of the new text would arrive
    // later and could overwrite digits typed meanwhile.
    shownText = textFor (v);
    valueField.setText (shownText, false);
    nameLabel.setText (info.displayName, juce::dontSendNotification);
    const auto unit = info.useCustomRange && info.unitText.isNotEmpty() ? info.unitText : unitFor (*info.parameter);
    unitLabel.setText (unit, juce::dontSendNotification);
    valueField.setTitle (info.displayName);
    valueField.setDescription (unit.isNotEmpty() ? "Value in " + unit + "; Return sets it, Escape leaves it" : "Return sets the value, Escape leaves it");
    valueField.toFront (true);
}

void ControlEditorParameter::commit()
{
    // Return on the text as shown keeps the value: the text is rounded.
    if (hostParameter != nullptr && info.parameter != nullptr && valueField.getText() != shownText)
    {
        float v = valueField.getText().getFloatValue();
        if (showsPeriod())
            v = 1000.0f / v;
        if (info.useCustomRange)
        {
            if (info.customToNormalised != nullptr)
                info.customToNormalised (info.customMinimum, info.customMaximum, &v, 1);
            else
                v = (v - info.customMinimum) / (info.customMaximum - info.customMinimum);
        }
        writePlainValue (v);
    }
    finish();
}

void ControlEditorParameter::setToDefault()
{
    if (hostParameter != nullptr && info.parameter != nullptr)
        writePlainValue (info.useCustomRange ? info.customDefault : info.parameter->defaultValue);
    finish();
}

void ControlEditorParameter::writePlainValue (float value)
{
    // A custom range of zero width gives no number to write. The current
    // value is compared after snapping: a plain value read back from the
    // host parameter need not equal the typed one to the last bit.
    if (std::isnan (value))
        return;
    const float normalised = hostParameter->convertTo0to1 (value);
    if (normalised == hostParameter->getValue())
        return;
    if (state != nullptr)
        beginUndoStep (*state);
    hostParameter->beginChangeGesture();
    hostParameter->setValueNotifyingHost (normalised);
    hostParameter->endChangeGesture();
    if (state != nullptr)
        finishUndoStep (*state);
}

void ControlEditorParameter::finish()
{
    if (delegate != nullptr)
        delegate->editingFinished();
}

void ControlEditorParameter::resized()
{
    const int w = getWidth(), h = getHeight();
    nameLabel.setBounds (0, 0, w, h / 3);
    valueField.setBounds (4, h / 3 + 4, w / 2 - 4, h / 3 - 8);
    unitLabel.setBounds (w / 2 + 4, h / 3 + 4, w / 6 - 4, h / 3 - 8);
    okButton.setBounds ((2 * w) / 3 + 4, h / 3 + 4, w / 3 - 8, h / 3 - 8);
    defaultButton.setBounds (4, (2 * h) / 3 + 4, w - 8, h / 3 - 8);

    const auto height = static_cast<float> (h);
    nameLabel.setFont (lightFont (0.25f * height));
    // The unit at the field's size, narrower only where its box is too small for it.
    auto unitFont = lightFont (0.2f * height);
    const auto unitWidth = unitFont.getStringWidthFloat (unitLabel.getText());
    if (unitWidth > static_cast<float> (unitLabel.getWidth()) && unitWidth > 0.0f)
        unitFont.setHeight (unitFont.getHeight() * static_cast<float> (unitLabel.getWidth()) / unitWidth);
    unitLabel.setFont (unitFont);
    valueField.applyFontToAllText (lightFont (0.2f * height));
}
