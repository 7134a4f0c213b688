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

void PresetManagerGui::scanPresets()
{
    repaint();

    PresetManager library;
    library.presetFolder = presetFolder;
    const auto files = library.buildPresetList();

    presetCombo.clear (juce::sendNotificationAsync);
    for (int i = 0; i < files.size(); ++i)
        presetCombo.addItem (PresetManager::presetNameOf (files.getReference (i)), i + 1);

    presetFileList = files;

    const int index = (int) processor.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree);
    const bool listed = juce::isPositiveAndBelow (index, presetFileList.size());
    presetCombo.setText (listed ? PresetManager::presetNameOf (presetFileList.getReference (index)) : juce::String(),
                         juce::sendNotificationAsync);
    presetCombo.setSelectedId (listed ? presetCombo.getItemId (index) : 0, juce::sendNotificationAsync);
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

void PresetManagerGui::comboBoxChanged (juce::ComboBox*)
{
    const auto files = listInOrder();
    const int index = presetCombo.getSelectedItemIndex();

    std::optional<juce::MemoryBlock> blob;
    if (juce::isPositiveAndBelow (index, files.size()))
        blob = PresetFiles::readPresetFile (files.getReference (index));

    // A file that cannot be read, or that is no preset, is not loaded.
    if (! blob.has_value() || StateBlob::decode (*blob) == nullptr)
    {
        repaint();
        return;
    }

    processor.setEXTRAState (index, Globals::pPresetIndex, Globals::pEXTRATree);

    if (comboLAF.popupWasShown == 1)
        loadSelectedPreset (*blob);

    juce::String name ("Empty");
    const auto& state = processor.apvts.state;
    bool hasExtra = false;
    for (const auto& child : state)
        hasExtra = hasExtra || child.getType().toString().equalsIgnoreCase (Globals::pEXTRATree);

    if (hasExtra)
    {
        for (const auto& child : state)
        {
            if (! child.getType().toString().equalsIgnoreCase (Globals::pEXTRATree))
                continue;
            if (child.getProperty ("id").toString().equalsIgnoreCase (Globals::pPresetName))
            {
                name = child.getProperty ("value").toString();
                break;
            }
            name = "false";
        }
    }

    if (! name.equalsIgnoreCase ("false"))
        presetCombo.setText (name, juce::sendNotificationAsync);

    repaint();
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
    if (button == &previousButton)
    {
        const int id = presetCombo.getSelectedId();
        if (id > 1)
        {
            comboLAF.popupWasShown = 1;
            presetCombo.setSelectedId (id - 1, juce::sendNotificationAsync);
            comboBoxChanged (&presetCombo);
        }
    }
    else if (button == &nextButton)
    {
        const int id = presetCombo.getSelectedId();
        if (id < presetCombo.getNumItems())
        {
            comboLAF.popupWasShown = 1;
            presetCombo.setSelectedId (id + 1, juce::sendNotificationAsync);
            comboBoxChanged (&presetCombo);
        }
    }
    else if (button == &saveButton)
    {
        const int index = presetCombo.getSelectedItemIndex();
        setPresetNameIntoParameters (index >= 0 ? presetCombo.getItemText (index) : juce::String());
        clearRedDot();
        repaint();

        const auto files = listInOrder();
        if (juce::isPositiveAndBelow (index, files.size()))
        {
            const auto& file = files.getReference (index);
            // A listed file that is no preset (damaged, or from elsewhere) is never replaced.
            if (PresetFiles::readPresetXml (file) != nullptr)
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                PresetFiles::writePresetFile (file, state);
            }
        }
        presetLoaded = 1;
    }
    else if (button == &saveAsButton)
    {
        repaint();
        askUserToSavePreset (juce::String());
    }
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

void PresetManagerGui::saveAsDialogFinished (const juce::File& chosenFile)
{
    if (chosenFile == juce::File())
        return;

    setPresetNameIntoParameters (PresetManager::presetNameOf (chosenFile));
    clearRedDot();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (! PresetFiles::writePresetFile (chosenFile, state))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                juce::translate ("Error whilst saving"),
                                                juce::translate ("Couldn't write to the specified file!"));
        return;
    }

    scanPresets();

    for (int i = 0; i < presetFileList.size(); ++i)
    {
        if (presetFileList.getReference (i).getFileName() != chosenFile.getFileName())
            continue;

        if (const auto blob = PresetFiles::readPresetFile (presetFileList.getReference (i)); blob.has_value())
            processor.setStateInformation (blob->getData(), (int) blob->getSize());
        processor.setEXTRAState (i, Globals::pPresetIndex, Globals::pEXTRATree);
        processor.guiRefreshPending = true;
        presetCombo.setSelectedId (i + 1, juce::sendNotificationAsync);
        clearRedDot();
        break;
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
