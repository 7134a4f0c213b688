#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ButtonLAF.h"
#include "ComboBoxLAF.h"
#include "PresetManager.h"

class PluginProcessor;

// The preset strip at the top of the panel: the preset list, overwrite and save-as, previous and
// next, and the red "modified" marker.
class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::PopupMenu,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui (PluginProcessor&);
    ~PresetManagerGui() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback (int timerID) override;

    enum TimerIds { markerRepaintTimer = 0, markerStartTimer = 2 };

    // The preset list: a combo box that tells the bar before its menu opens, so the menu always
    // shows the folder as it is.
    class PresetList : public juce::ComboBox
    {
    public:
        std::function<void()> onPopupRequested;

        void showPopup() override
        {
            if (onPopupRequested)
                onPopupRequested();
            juce::ComboBox::showPopup();
        }
    };

    void scanPresets();
    void presetMenuChanged();
    void askUserToSavePreset (const juce::String& suggestedName);
    // The save-as dialog's result: a file to save into, or File() when the dialog was cancelled.
    void saveAsDialogFinished (const juce::File& chosenFile);
    // The save button: writes the current state into the file of the selected entry.
    void overwriteSelectedPreset();
    // The chosen file with the preset extension appended when its name lacks it.
    static juce::File withPresetExtension (const juce::File& chosenFile);
    void setPresetNameIntoParameters (juce::String name);
    void clearRedDot();
    bool isRedDotShown() const;

    PresetList presetCombo;
    int presetLoaded = 0;
    LAFs::ButtonLAF saveButtonLAF { LAFs::ButtonLAF::save, false, true };
    LAFs::ButtonLAF saveAsButtonLAF { LAFs::ButtonLAF::saveAs, true, true };
    LAFs::ButtonLAF previousButtonLAF { LAFs::ButtonLAF::previous, true, true };
    LAFs::ButtonLAF nextButtonLAF { LAFs::ButtonLAF::next, true, true };
    PluginProcessor& processor;
    juce::ToggleButton saveButton, saveAsButton, previousButton, nextButton;
    ComboBoxLAF comboLAF;
    juce::File presetFolder;
    juce::Array<juce::File> presetFileList;
    std::unique_ptr<juce::FileChooser> fileChooser;
    const float designBounds[4] { 225.0f, 19.0f, 450.0f, 38.0f };

    // Lists the folder again (no rewriting) and shows it, keeping the selected entry by its file
    // name. Runs when the menu is about to open and after every save.
    void refreshList();

    // The file name of the entry the user sees selected, or "" when none is.
    juce::String selectedFileName() const;

private:
    // The library in list order without rewriting anything.
    juce::Array<juce::File> listInOrder() const;
    void loadSelectedPreset (const juce::MemoryBlock& blob);

    // Shows files as the list and selects the entry named fileName (nothing when it is not
    // listed). Sends no change notification: only a user's choice ever loads a preset.
    void showList (const juce::Array<juce::File>& files, const juce::String& fileName);

    // Loads (or, before the menu was used, only records) the entry at this position of the list
    // as the user sees it, found again by its file name in the folder as it is now.
    void chooseEntry (int position);

    // The position in files of the file named fileName (exact), or -1.
    static int positionOf (const juce::Array<juce::File>& files, const juce::String& fileName);

    void tellUser (const juce::String& title, const juce::String& message);

    // The file name of the preset the bar last settled on (loaded, saved, overwritten or found
    // selected when the editor opened); a failed choice returns the selection to it.
    juce::String currentFileName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
