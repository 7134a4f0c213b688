#include "PresetManagerGui.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "StateBlob.h"

PresetManagerGui::PresetManagerGui (PluginProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    presetFolder = PresetFiles::presetFolder();

    for (auto pair : { std::make_pair (&saveButton, &saveButtonLAF), std::make_pair (&saveAsButton, &saveAsButtonLAF),
                        std::make_pair (&previousButton, &previousButtonLAF), std::make_pair (&nextButton, &nextButtonLAF) })
    {
        pair.second->setMomentaryMs (100);
        pair.first->setLookAndFeel (pair.second);
        addAndMakeVisible (pair.first);
        pair.first->addListener (this);
    }

    presetCombo.onChange = [this] { presetMenuChanged(); };
    presetCombo.onPopupRequested = [this] { refreshList(); };
    presetCombo.setLookAndFeel (&comboLAF);
    presetCombo.addListener (this);
    comboLAF.setColour (juce::ComboBox::backgroundColourId, juce::Colours::green);
    comboLAF.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    presetCombo.setTextWhenNothingSelected ("\t  Default");
    presetCombo.setJustificationType (juce::Justification::left);
    addAndMakeVisible (presetCombo);

    scanPresets();

    startTimer (markerRepaintTimer, 500);
    startTimer (markerStartTimer, 1000);
}

PresetManagerGui::~PresetManagerGui()
{
    stopTimer (markerRepaintTimer);
    stopTimer (markerStartTimer);
    // Edits made while no editor is open are not marked.
    processor.stopTimer (0);

    presetCombo.removeListener (this);
    presetCombo.setLookAndFeel (nullptr);
    for (auto* button : { &saveButton, &saveAsButton, &previousButton, &nextButton })
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
    fileChooser.reset();
}

void PresetManagerGui::mouseMove (const juce::MouseEvent&) {}
void PresetManagerGui::mouseEnter (const juce::MouseEvent&) {}
void PresetManagerGui::mouseExit (const juce::MouseEvent&) {}
void PresetManagerGui::mouseDown (const juce::MouseEvent&) {}
void PresetManagerGui::mouseDrag (const juce::MouseEvent&) {}
void PresetManagerGui::mouseUp (const juce::MouseEvent&) {}
void PresetManagerGui::mouseDoubleClick (const juce::MouseEvent&) {}
void PresetManagerGui::paint (juce::Graphics&) {}

//==============================================================================
void PresetManagerGui::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto sx = [W, this] (float v) { return (int) (v * W / designBounds[0]); };
    const int h = (int) (H * designBounds[1] / designBounds[1]);

    const auto place = [&] (juce::ToggleButton& button, LAFs::ButtonLAF& laf, float x, float w)
    {
        button.setBounds (sx (x), 0, sx (w), h);
        laf.setControlSize ((float) button.getWidth(), (float) button.getHeight());
    };

    place (saveButton, saveButtonLAF, 0.0f, 35.0f);
    place (previousButton, previousButtonLAF, 38.0f, 11.0f);

    const int comboWidth = sx (125.0f);
    presetCombo.setBounds ((int) (0.5f * W) - comboWidth / 2, (int) (0.5f * H) - h / 2, comboWidth, h);

    place (nextButton, nextButtonLAF, (450.0f - 97.0f) * 0.5f, 11.0f);
    place (saveAsButton, saveAsButtonLAF, (450.0f - 70.0f) * 0.5f, 35.0f);
}

//==============================================================================
juce::Array<juce::File> PresetManagerGui::listInOrder() const
{
    PresetManager library;
    library.presetFolder = presetFolder;
    return library.listInOrder();
}

int PresetManagerGui::positionOf (const juce::Array<juce::File>& files, const juce::String& fileName)
{
    if (fileName.isEmpty())
        return -1;
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileName() == fileName)
            return i;
    return -1;
}

juce::String PresetManagerGui::selectedFileName() const
{
    const int index = presetCombo.getSelectedItemIndex();
    return juce::isPositiveAndBelow (index, presetFileList.size()) ? presetFileList.getReference (index).getFileName()
                                                                  : juce::String();
}

void PresetManagerGui::showList (const juce::Array<juce::File>& files, const juce::String& fileName)
{
    presetCombo.clear (juce::dontSendNotification);
    for (int i = 0; i < files.size(); ++i)
        presetCombo.addItem (PresetManager::presetNameOf (files.getReference (i)), i + 1);

    presetFileList = files;

    const int position = positionOf (files, fileName);
    presetCombo.setSelectedId (position >= 0 ? position + 1 : 0, juce::dontSendNotification);
    if (position < 0)
        presetCombo.setText ({}, juce::dontSendNotification);

    presetMenuChanged();   // the re-choose action belongs to the selected item of the new menu
}

void PresetManagerGui::refreshList()
{
    showList (listInOrder(), selectedFileName());
}

void PresetManagerGui::scanPresets()
{
    repaint();

    PresetManager library;
    library.presetFolder = presetFolder;
    const auto files = library.buildPresetList();

    // The current preset is found by its name; its stored position only when no listed file has
    // that name (another instance may have added or removed presets since it was stored).
    const auto storedName = processor.getEXTRAState (Globals::pPresetName, Globals::pEXTRATree);
    int position = -1;
    if (storedName.isString() && storedName.toString() != "Invalid Tree!!")
        for (int i = 0; i < files.size() && position < 0; ++i)
            if (PresetManager::presetNameOf (files.getReference (i)) == storedName.toString())
                position = i;

    if (position < 0)
    {
        const int index = (int) processor.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree);
        position = juce::isPositiveAndBelow (index, files.size()) ? index : -1;
    }

    currentFileName = position >= 0 ? files.getReference (position).getFileName() : juce::String();
    showList (files, currentFileName);

    if (position >= 0)
        processor.setEXTRAState (position, Globals::pPresetIndex, Globals::pEXTRATree);
}

void PresetManagerGui::tellUser (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message);
}

void PresetManagerGui::loadSelectedPreset (const juce::MemoryBlock& blob)
{
    // The render path plays the delayed dry input until the re-preparation has dispatched the
    // loaded parameters again. The wrappers hold the callback lock around processBlock, so the
    // chain is never re-prepared under a running block.
    processor.bypassValue = 1.0f;

    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    clearRedDot();
    presetLoaded = 1;
    processor.prepareToPlay (processor.workingSpec.sampleRate, (int) processor.workingSpec.maximumBlockSize);
}

void PresetManagerGui::chooseEntry (int position)
{
    if (! juce::isPositiveAndBelow (position, presetFileList.size()))
    {
        repaint();
        return;
    }

    // The entry the user chose, found by its file name in the folder as it is now: positions
    // move whenever another instance or a file manager adds, renames or deletes a preset.
    const auto chosen = presetFileList.getReference (position);
    const auto files = listInOrder();
    const int now = positionOf (files, chosen.getFileName());

    std::optional<juce::MemoryBlock> blob;
    if (now >= 0)
        blob = PresetFiles::readPresetFile (files.getReference (now));

    if (! blob.has_value() || StateBlob::decode (*blob) == nullptr)
    {
        // Nothing changes: the list shows the folder and the selection returns to the current preset.
        showList (files, currentFileName);
        tellUser (juce::translate ("Preset not loaded"),
                  now < 0 ? juce::translate ("The preset \"NAME\" is no longer in the preset folder.")
                                .replace ("NAME", PresetManager::presetNameOf (chosen))
                          : juce::translate ("The preset \"NAME\" cannot be read.")
                                .replace ("NAME", PresetManager::presetNameOf (chosen)));
        repaint();
        return;
    }

    processor.setEXTRAState (now, Globals::pPresetIndex, Globals::pEXTRATree);

    if (comboLAF.popupWasShown == 1)
    {
        loadSelectedPreset (*blob);
        // The loaded state carries the index and name it was saved with; they now say where it
        // came from. (The index is stored after the load, which replaced the whole state.)
        processor.setEXTRAState (now, Globals::pPresetIndex, Globals::pEXTRATree);
        setPresetNameIntoParameters (PresetManager::presetNameOf (files.getReference (now)));
    }

    // The list shows the folder as it is now with the chosen entry selected; nothing here sends
    // a change notification, so showing the result can never start another load.
    currentFileName = chosen.getFileName();
    showList (files, currentFileName);
    repaint();
}

void PresetManagerGui::comboBoxChanged (juce::ComboBox*)
{
    // Only a user's choice arrives here: the bar itself changes the selection without notification.
    chooseEntry (presetCombo.getSelectedItemIndex());
}

void PresetManagerGui::presetMenuChanged()
{
    auto* menu = presetCombo.getRootMenu();
    if (menu == nullptr)
        return;

    const int selected = presetCombo.getSelectedId();
    for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (selected != 0 && item.itemID == selected)
        {
            juce::Component::SafePointer<PresetManagerGui> safeThis (this);
            item.action = [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->comboBoxChanged (&safeThis->presetCombo);
            };
        }
        else
        {
            item.action = nullptr;
        }
    }
}

//==============================================================================
void PresetManagerGui::buttonClicked (juce::Button* button)
{
    if (button == &previousButton || button == &nextButton)
    {
        const int id = presetCombo.getSelectedId();
        const int target = button == &previousButton ? id - 1 : id + 1;
        if (target >= 1 && target <= presetCombo.getNumItems())   // no wrap-around; next from no selection goes to the first
        {
            comboLAF.popupWasShown = 1;
            presetCombo.setSelectedId (target, juce::dontSendNotification);
            chooseEntry (target - 1);   // loads once
        }
    }
    else if (button == &saveButton)
    {
        overwriteSelectedPreset();
    }
    else if (button == &saveAsButton)
    {
        repaint();
        askUserToSavePreset (juce::String());
    }
}

void PresetManagerGui::overwriteSelectedPreset()
{
    const int index = presetCombo.getSelectedItemIndex();
    if (index < 0)
    {
        // No entry selected: no file to write, but the name and the marker follow the selection.
        setPresetNameIntoParameters ({});
        clearRedDot();
        repaint();
        presetLoaded = 1;
        return;
    }

    // The file the user sees selected, found by its name in the folder as it is now.
    const auto shown = index < presetFileList.size() ? presetFileList.getReference (index) : juce::File();
    const auto shownName = presetCombo.getItemText (index);
    const auto files = listInOrder();
    const int now = positionOf (files, shown.getFileName());

    juce::String problem;
    if (now < 0)
        problem = juce::translate ("The preset \"NAME\" is no longer in the preset folder; nothing was written.");
    else if (PresetFiles::readPresetXml (files.getReference (now)) == nullptr)
        // A listed file that is no preset (damaged, or from elsewhere) is never replaced.
        problem = juce::translate ("The file of the preset \"NAME\" cannot be read as a preset, so it was not replaced.");

    if (problem.isEmpty())
    {
        const auto previousName = processor.getEXTRAState (Globals::pPresetName, Globals::pEXTRATree);
        const auto previousMarker = processor.getEXTRAState (Globals::pRedDotState, Globals::pEXTRATree);

        setPresetNameIntoParameters (shownName);
        processor.setEXTRAState (now, Globals::pPresetIndex, Globals::pEXTRATree);
        clearRedDot();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto result = PresetFiles::savePresetState (files.getReference (now), state);

        if (result.wasOk())
        {
            currentFileName = shown.getFileName();
            presetLoaded = 1;
        }
        else
        {
            // Nothing was written: the name and the marker say what they said before.
            if (previousName.toString() != "Invalid Tree!!")
                setPresetNameIntoParameters (previousName.toString());
            if (previousMarker.toString() != "Invalid Tree!!")
                processor.setEXTRAState (previousMarker, Globals::pRedDotState, Globals::pEXTRATree);
            problem = result.getErrorMessage();
        }
    }

    showList (files, now >= 0 ? shown.getFileName() : currentFileName);

    if (problem.isNotEmpty())
        tellUser (juce::translate ("Preset not overwritten"), problem.replace ("NAME", shownName));
    repaint();
}

void PresetManagerGui::askUserToSavePreset (const juce::String& suggestedName)
{
    fileChooser = std::make_unique<juce::FileChooser> (juce::translate ("Save Current Preset"),
                                                      suggestedName.isEmpty() ? presetFolder : presetFolder.getChildFile (suggestedName),
                                                      "*" + Globals::PresetExtention, true);

    juce::Component::SafePointer<PresetManagerGui> safeThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->saveAsDialogFinished (chooser.getResult());
                              });
}

juce::File PresetManagerGui::withPresetExtension (const juce::File& chosenFile)
{
    // Some file dialogs (JUCE's own on Linux) return the name as typed; any letter case of the
    // extension counts as present.
    if (chosenFile.getFileName().endsWithIgnoreCase (Globals::PresetExtention))
        return chosenFile;
    return chosenFile.getSiblingFile (chosenFile.getFileName() + Globals::PresetExtention);
}

void PresetManagerGui::saveAsDialogFinished (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto chosenFile = withPresetExtension (chosen);

    // The write and the scan after it are one operation: one bounded wait for a lock held elsewhere.
    const PresetFiles::FolderLock lock (presetFolder);

    setPresetNameIntoParameters (PresetManager::presetNameOf (chosenFile));
    clearRedDot();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (const auto result = PresetFiles::savePresetState (chosenFile, state); result.failed())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                juce::translate ("Error whilst saving"),
                                                result.getErrorMessage());
        return;
    }

    scanPresets();

    const int i = positionOf (presetFileList, chosenFile.getFileName());
    if (i >= 0)
    {
        if (const auto blob = PresetFiles::readPresetFile (presetFileList.getReference (i)); blob.has_value())
            processor.setStateInformation (blob->getData(), (int) blob->getSize());
        processor.setEXTRAState (i, Globals::pPresetIndex, Globals::pEXTRATree);
        processor.guiRefreshPending = true;
        currentFileName = chosenFile.getFileName();
        showList (presetFileList, currentFileName);
        clearRedDot();
    }
}

//==============================================================================
void PresetManagerGui::setPresetNameIntoParameters (juce::String name)
{
    auto state = processor.apvts.state;
    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase (Globals::pEXTRATree)
             && child.getProperty ("id").toString().equalsIgnoreCase (Globals::pPresetName))
        {
            child.setProperty ("id", Globals::pPresetName, &processor.undoManager);
            child.setProperty ("value", name, &processor.undoManager);
            return;
        }
    }
}

void PresetManagerGui::clearRedDot()
{
    processor.setEXTRAState (0, Globals::pRedDotState, Globals::pEXTRATree);
    processor.redDotPending = false;
}

bool PresetManagerGui::isRedDotShown() const
{
    return (bool) processor.getEXTRAState (Globals::pRedDotState, Globals::pEXTRATree);
}

void PresetManagerGui::paintOverChildren (juce::Graphics& g)
{
    if (isRedDotShown())
    {
        const float d = (float) getWidth() / 50.0f;
        g.setColour (juce::Colours::red);
        g.fillEllipse (0.0f, 0.0f, d, d);
    }
}

void PresetManagerGui::timerCallback (int timerID)
{
    if (timerID == markerRepaintTimer)
    {
        const int w = juce::jmin (getWidth(), (int) (0.25f * (float) saveAsButton.getWidth()));
        const int h = juce::jmin (getHeight(), (int) ((float) saveAsButton.getHeight() / 3.0f));
        if (w > 0 && h > 0)
            repaint (0, 0, w, h);
    }
    else if (timerID == markerStartTimer)
    {
        stopTimer (markerStartTimer);
        processor.startTimer (0, 1000);
    }
}
