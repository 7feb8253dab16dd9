// Renders the editor of a fresh chorus instance to a PNG file, headlessly.
#include "chorus/ChorusParameterList.h"
#include "chorus/ChorusProcessor.h"
#include "ui/framework/Containers.h"
#include "ui/framework/Editor.h"
#include "ui/views/MultiCurvesComponent.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Each string stays empty unless its option is given. overlay holds the single panel option
    // chosen, and edited holds the parameter id for --edit.
    juce::String output, preset, overlay, edited, focused, typed, search, shownName, tipped;
    juce::Array<std::pair<juce::String, juce::String>> settings;
    bool paused = false;
    double scale = 1.0;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--help" || args[i] == "-h")
        {
            std::cout << "usage: velmor-chorus-snapshot OUT.png [--scale S] [--preset NAME] [--focus ID]\n"
                         "                              [--set ID=TEXT]... [--name TEXT] [--tooltip ID|dice] [--paused]\n"
                         "                              [--browser [--search TEXT] | --about | --save-problem\n"
                         "                               | --notice | --ask-delete | --edit ID [--type TEXT]]\n"
                         "Renders the editor of a fresh VELMOR Chorus instance (at S times its design size,\n"
                         "0.8 to 1.5, default 1) to a PNG file, optionally with the preset browser, the\n"
                         "About panel, the save-as dialog telling of an unusable name, or the value entry\n"
                         "of the control of parameter ID (as after a right-click on it) open; --search\n"
                         "types TEXT into the browser's search field; --ask-delete shows the question\n"
                         "DELETE asks (naming the preset shown); --type\n"
                         "enters TEXT in its first field and presses Return, which shows what the panel\n"
                         "says of it; --focus draws the keyboard focus ring round the control of\n"
                         "parameter ID, or round the showing control of that spoken name\n"
                         "(\"About VELMOR Chorus\", \"Delay time\" for its value field); --name shows\n"
                         "TEXT as the preset's name in the header; --tooltip shows the tooltip of the\n"
                         "control of parameter ID (or of the dice); --paused pauses the delay-line animation;\n"
                         "--set gives parameter ID the value TEXT reads as (\"ModulationSync=On\").\n";
            return 0;
        }
        // An option that needs a value matches only when one follows. Otherwise it falls through
        // to the unexpected-argument branch, since it starts with "--". A scale that is not a
        // number reads as 0 and is refused below.
        if (args[i] == "--scale" && i + 1 < args.size())
            scale = args[++i].getDoubleValue();
        else if (args[i] == "--preset" && i + 1 < args.size())
            preset = args[++i];
        else if (args[i] == "--focus" && i + 1 < args.size())
            focused = args[++i];
        else if (args[i] == "--type" && i + 1 < args.size())
            typed = args[++i];
        else if (args[i] == "--search" && i + 1 < args.size())
            search = args[++i];
        else if (args[i] == "--name" && i + 1 < args.size())
            shownName = args[++i];
        else if (args[i] == "--tooltip" && i + 1 < args.size())
            tipped = args[++i];
        else if (args[i] == "--paused")
            paused = true;
        else if (args[i] == "--set" && i + 1 < args.size() && args[i + 1].containsChar ('='))
        {
            ++i;
            settings.add ({ args[i].upToFirstOccurrenceOf ("=", false, false), args[i].fromFirstOccurrenceOf ("=", false, false) });
        }
        else if ((args[i] == "--browser" || args[i] == "--about" || args[i] == "--save-problem" || args[i] == "--notice"
                  || args[i] == "--ask-delete")
                 && overlay.isEmpty())
            overlay = args[i];
        else if (args[i] == "--edit" && i + 1 < args.size() && overlay.isEmpty())
        {
            overlay = args[i];
            edited = args[++i];
        }
        else if (args[i].startsWith ("--") || output.isNotEmpty())
        {
            std::cerr << "velmor-chorus-snapshot: unexpected argument " << args[i] << " (see --help)\n";
            return 2;
        }
        else
            output = args[i];
    }
    if (typed.isNotEmpty() && overlay != "--edit")
    {
        std::cerr << "velmor-chorus-snapshot: --type needs --edit ID\n";
        return 2;
    }
    if (search.isNotEmpty() && overlay != "--browser")
    {
        std::cerr << "velmor-chorus-snapshot: --search needs --browser\n";
        return 2;
    }
    if (output.isEmpty() || scale < 0.8 || scale > 1.5)
    {
        std::cerr << "velmor-chorus-snapshot: give an output file and a scale from 0.8 to 1.5 (see --help)\n";
        return 2;
    }

    // Components need JUCE's GUI initialisation, so it comes before the processor and its editor.
    const juce::ScopedJuceInitialiser_GUI juce;
    ChorusProcessor processor;
    if (preset.isNotEmpty() && ! processor.getPresetManager().selectPresetByName (preset, true))
    {
        std::cerr << "velmor-chorus-snapshot: unknown preset '" << preset << "'\n";
        return 2;
    }

    // Applied after the preset, so these values override it. Each text is read by the parameter's
    // own getValueForText.
    for (const auto& [id, text] : settings)
    {
        auto* parameter = processor.getParameters().getParameter (id);
        if (parameter == nullptr)
        {
            std::cerr << "velmor-chorus-snapshot: unknown parameter '" << id << "'\n";
            return 2;
        }
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // The snapshot is taken at this pixel size, for example 1038 × 495 at scale 1.5.
    editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
    // The overlays need the Editor type. Any other editor is drawn without them.
    if (auto* productEditor = dynamic_cast<Editor*> (editor.get()); productEditor != nullptr && overlay.isNotEmpty())
    {
        // What a click on the preset name or on the title does, a save under
        // a name that cannot be a file, or a right-click on the control.
        auto& header = productEditor->getHeader();
        if (overlay == "--edit")
        {
            auto* list = processor.getParameterList();
            auto* entry = list->findById (edited.toStdString());
            auto* container = entry != nullptr ? productEditor->getContainer (entry->index) : nullptr;
            if (container == nullptr)
            {
                std::cerr << "velmor-chorus-snapshot: no control for parameter '" << edited << "'\n";
                return 2;
            }
            // With --type, the first row of the opened value entry takes the text and commits it,
            // as Return would.
            container->requestValueEntry();
            if (typed.isNotEmpty())
            {
                auto& row = *productEditor->getControlEditor().rows.front();
                row.valueField.setText (typed, false);
                row.commit();
            }
        }
        else if (overlay == "--save-problem")
        {
            // Each of these panels first clicks the preset name, so it is drawn over what that
            // click opens.
            header.presetNameButton.onClick();
            productEditor->savePresetAs ("a/b", {});
        }
        else if (overlay == "--notice")
        {
            header.presetNameButton.onClick();
            header.getBrowser().showNotice ("The preset could not be saved; the file on disk is unchanged.");
        }
        else if (overlay == "--ask-delete")
        {
            header.presetNameButton.onClick();
            auto& dialog = header.getBrowser().confirmDialog;
            // The question names the preset currently displayed.
            dialog.setMode (ConfirmDialog::deleteMode, processor.getPresetManager().displayedPresetName());
            dialog.setVisible (true);
        }
        else
        {
            (overlay == "--browser" ? header.presetNameButton : header.titleButton).onClick();
            if (search.isNotEmpty())
            {
                auto& field = header.getBrowser().searchField;
                // setText is told not to notify, so onTextChange is called by hand to run the
                // search as typing would.
                field.setText (search, false);
                field.onTextChange();
            }
        }
    }
    if (auto* productEditor = dynamic_cast<Editor*> (editor.get()); productEditor != nullptr && focused.isNotEmpty())
    {
        // The control Tab would stop at inside the parameter's container, or
        // else the last showing control of that spoken name (an open panel's
        // before the header's).
        auto* entry = processor.getParameterList()->findById (focused.toStdString());
        auto* container = entry != nullptr ? productEditor->getContainer (entry->index) : nullptr;
        // The container's traverser picks its default component. Without a container, the title
        // search below is tried instead.
        auto* target = container != nullptr ? container->createKeyboardFocusTraverser()->getDefaultComponent (container) : nullptr;
        if (target == nullptr)
        {
            // Visits every visible descendant depth first and skips hidden subtrees entirely. A
            // later match overwrites an earlier one.
            std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
            {
                for (auto* child : parent.getChildren())
                {
                    if (! child->isVisible())
                        continue;
                    if (child->getWantsKeyboardFocus() && child->getTitle() == focused)
                        target = child;
                    find (*child);
                }
            };
            find (*productEditor);
        }
        if (target == nullptr)
        {
            std::cerr << "velmor-chorus-snapshot: no control for parameter or with title '" << focused << "'\n";
            return 2;
        }
        productEditor->getFocusOutline().showAround (target);
    }
    if (auto* productEditor = dynamic_cast<Editor*> (editor.get()); productEditor != nullptr)
    {
        if (shownName.isNotEmpty())
            productEditor->getHeader().updatePresetName (shownName);
        // The pause is applied only when the oscilloscope container and its view have these types.
        // Otherwise --paused does nothing.
        if (paused)
            if (auto* container = dynamic_cast<MultiOscilloscopeContainer*> (productEditor->getContainer (ChorusSlot::oscilloscope)))
                if (auto* curves = dynamic_cast<MultiCurvesComponent*> (&container->getView()))
                    curves->togglePause();
        if (tipped.isNotEmpty())
        {
            juce::Component* target = nullptr;
            // "dice" names the header's dice button; any other text is taken as a parameter id.
            if (tipped == "dice")
                target = &productEditor->getHeader().diceButton;
            else if (auto* entry = processor.getParameterList()->findById (tipped.toStdString()))
                target = productEditor->getContainer (entry->index);
            if (target == nullptr)
            {
                std::cerr << "velmor-chorus-snapshot: no control '" << tipped << "'\n";
                return 2;
            }
            productEditor->getTooltipWindow().showTipFor (*target);
        }
    }
    // The scale factor is 1 because the editor's size already carries the scale. Children are
    // included so open panels and tooltips are drawn.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The processor is told before the editor is destroyed, so it can let go of it.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    // FileOutputStream appends to an existing file, so any old image is deleted first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "velmor-chorus-snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    // On success, the full path of the written image is printed to stdout.
    std::cout << file.getFullPathName() << "\n";
    return 0;
}
