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

    void scanPresets();
    void presetMenuChanged();
    void askUserToSavePreset (const juce::String& suggestedName);
    // The save-as dialog's result: a file to save into, or File() when the dialog was cancelled.
    void saveAsDialogFinished (const juce::File& chosenFile);
    void setPresetNameIntoParameters (juce::String name);
    void clearRedDot();
    bool isRedDotShown() const;

    juce::ComboBox presetCombo;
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

private:
    // The library in list order without rewriting anything.
    juce::Array<juce::File> listInOrder() const;
    void loadSelectedPreset (const juce::MemoryBlock& blob);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
