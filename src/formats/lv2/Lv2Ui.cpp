#include "formats/lv2/Lv2Ui.h"

#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Ports.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <stdexcept>

namespace
{
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The project's editor in a window of the host's: it works on the plug-in
// instance's processor directly (instance access: preset manager, state,
// history), shows the values the host's ports set, and writes every change
// it makes to a parameter to that parameter's port, so that hosts record
// automation and show the values in their own controls.
class Lv2ChorusUi final : public juce::Component,
                          private juce::ComponentListener,
                          private juce::AudioProcessorListener
{
public:
    Lv2ChorusUi (Lv2ChorusInstance& instance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController,
                 void* parentWindow, const LV2UI_Resize* resize, const LV2UI_Touch* touchFeature)
        : plugin (instance), processor (instance.getProcessor()), write (writeFunction), controller (hostController),
          hostResize (resize), touch (touchFeature)
    {
        // From here on the host's UI thread is JUCE's message thread.
        plugin.getMessageLoop().hostTakesOver();
        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
        {
            plugin.getMessageLoop().hostHandsBack();
            throw std::runtime_error ("no editor");
        }
        // The editor must first show what the audio thread last applied.
        plugin.reportHostValues();

        setOpaque (true);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        editor->addComponentListener (this);
        // Embedded in the host's window; a host that gives none shows the
        // editor in a window of its own through the show interface.
        if (parentWindow != nullptr)
        {
            addToDesktop (0, parentWindow);
            setVisible (true);
        }
        processor.addListener (this);
        tellHostSize();
        writeDifferingPorts();
    }

    ~Lv2ChorusUi() override
    {
        processor.removeListener (this);
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        removeFromDesktop();
        plugin.getMessageLoop().hostHandsBack();
    }

    LV2UI_Widget widget() { return getWindowHandle(); }

    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* data)
    {
        if (format != 0 || size != sizeof (float) || data == nullptr || port < Lv2Ports::firstControl)
            return;
        const size_t control = port - Lv2Ports::firstControl;
        const auto& parameters = plugin.getPortParameters();
        // While the plug-in runs, its run() applies the host's values in
        // order and the editor follows them; a value arriving here may be
        // older than the one the audio thread already has.
        if (control >= parameters.size() || plugin.isActive())
            return;
        float value;
        std::memcpy (&value, data, sizeof value);
        if (! std::isfinite (value))
            return;
        auto* parameter = parameters[control];
        const float normalised = parameter->convertTo0to1 (parameter->getNormalisableRange().getRange().clipValue (value));
        if (normalised == parameter->getValue())
            return;
        const juce::ScopedValueSetter<bool> fromHost (applyingPortEvent, true);
        parameter->setValueNotifyingHost (normalised);
    }

    // The host's UI thread serves JUCE's messages and the window's events.
    // Non-zero once the user closed the editor's own window.
    int idle()
    {
        plugin.getMessageLoop().dispatchPending();
        return closedByUser ? 1 : 0;
    }

    // The show interface: the editor in a window of its own, for hosts that
    // do not embed it.
    int show()
    {
        if (! isOnDesktop())
            addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton
                          | juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        toFront (true);
        closedByUser = false;
        return 0;
    }

    int hide()
    {
        setVisible (false);
        return 0;
    }

    void userTriedToCloseWindow() override
    {
        setVisible (false);
        closedByUser = true;
    }

    // The host sets the size of its window.
    int hostResized (int width, int height)
    {
        if (width <= 0 || height <= 0)
            return 1;
        setSize (width, height);
        return 0;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void resized() override
    {
        if (editor == nullptr || followingEditor)
            return;
        {
            const juce::ScopedValueSetter<bool> fitting (fittingEditor, true);
            if (editor->getConstrainer() != nullptr)
                editor->setBoundsConstrained (getLocalBounds());
            else
                editor->setBounds (getLocalBounds());
        }
        // The editor keeps to its own limits: the window follows it.
        if (editor->getBounds() != getLocalBounds())
            followEditor();
    }

private:
    // The editor's corner, or the editor itself, changed its size.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! fittingEditor)
            followEditor();
    }

    void followEditor()
    {
        const juce::ScopedValueSetter<bool> following (followingEditor, true);
        editor->setTopLeftPosition (0, 0);
        setSize (editor->getWidth(), editor->getHeight());
        tellHostSize();
    }

    void tellHostSize()
    {
        if (hostResize != nullptr && hostResize->ui_resize != nullptr)
            hostResize->ui_resize (hostResize->handle, getWidth(), getHeight());
    }

    int controlOf (int parameterIndex) const
    {
        const auto& all = static_cast<juce::AudioProcessor&> (processor).getParameters();
        if (! juce::isPositiveAndBelow (parameterIndex, all.size()))
            return -1;
        const auto& parameters = plugin.getPortParameters();
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] == all[parameterIndex])
                return int (i);
        return -1;
    }

    // A change the host did not make, on the message thread: the editor's
    // controls, a preset, undo and redo.
    bool isEditorChange() const
    {
        return PluginProcessor::onMessageThread() && ! applyingPortEvent && ! plugin.isReportingHostValues();
    }

    void writePort (size_t control, float plain)
    {
        write (controller, Lv2Ports::firstControl + uint32_t (control), sizeof (float), 0, &plain);
    }

    // Ports that hold another value than the parameter (a session saved by
    // the earlier bundle, whose state alone carried the values).
    void writeDifferingPorts()
    {
        const auto& parameters = plugin.getPortParameters();
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const float plain = parameters[i]->convertFrom0to1 (parameters[i]->getValue());
            const auto port = plugin.portValue (i);
            if (port.has_value() && parameters[i]->convertTo0to1 (*port) != parameters[i]->getValue())
                writePort (i, plain);
        }
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float normalised) override
    {
        if (! isEditorChange())
            return;
        if (const int control = controlOf (parameterIndex); control >= 0)
            writePort (size_t (control), plugin.getPortParameters()[size_t (control)]->convertFrom0to1 (normalised));
    }

    void gesture (int parameterIndex, bool grabbed)
    {
        if (touch == nullptr || touch->touch == nullptr || ! isEditorChange())
            return;
        if (const int control = controlOf (parameterIndex); control >= 0)
            touch->touch (touch->handle, Lv2Ports::firstControl + uint32_t (control), grabbed);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override
    {
        gesture (parameterIndex, true);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override
    {
        gesture (parameterIndex, false);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    Lv2ChorusInstance& plugin;
    PluginProcessor& processor;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Resize* const hostResize;
    const LV2UI_Touch* const touch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool applyingPortEvent = false;
    bool closedByUser = false;
    bool fittingEditor = false;
    bool followingEditor = false;
};
} // namespace

const LV2UI_Descriptor* Lv2Ui::descriptor()
{
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui)
                                             {
                                                 return static_cast<Lv2ChorusUi*> (ui)->idle();
                                             } };
    static const LV2UI_Show_Interface showInterface { [] (LV2UI_Handle ui) { return static_cast<Lv2ChorusUi*> (ui)->show(); },
                                                      [] (LV2UI_Handle ui) { return static_cast<Lv2ChorusUi*> (ui)->hide(); } };
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
                                       { return static_cast<Lv2ChorusUi*> (ui)->hostResized (width, height); } };

    static const LV2UI_Descriptor descriptor {
        Lv2Ports::uiUri,
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* instance = static_cast<Lv2ChorusInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
            void* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
            if (instance == nullptr || write == nullptr || widget == nullptr)
                return nullptr;
            try
            {
                auto* ui = new Lv2ChorusUi (*instance, write, controller, parent,
                                            static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                                            static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)));
                *widget = parent != nullptr ? ui->widget() : nullptr;
                return ui;
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2UI_Handle ui) { delete static_cast<Lv2ChorusUi*> (ui); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* data)
        { static_cast<Lv2ChorusUi*> (ui)->portEvent (port, size, format, data); },
        [] (const char* uri) -> const void*
        {
            if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
                return &idle;
            if (std::strcmp (uri, LV2_UI__resize) == 0)
                return &resize;
            if (std::strcmp (uri, LV2_UI__showInterface) == 0)
                return &showInterface;
            return nullptr;
        }
    };
    return &descriptor;
}
