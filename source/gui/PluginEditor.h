#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ButtonLAF.h"
#include "PanelTooltips.h"
#include "PluginGUI.h"
#include "VersionWindowGui.h"

#include <array>

class PluginProcessor;

// The plug-in window: a thin shell around the panel that owns the window size rules, the menu
// (about, user guides, default size, theme settings), the two themes, the about overlay and the
// re-synchronisation of editor settings after a preset load.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerID) override;

    enum TimerIds { aboutTimer = 0 };

    // Menu item IDs.
    enum MenuItems
    {
        aboutItem = 1,
        guideEnglishItem = 4, guideGermanItem = 6, guideJapaneseItem = 8,
        setDefaultSizeItem = 12,
        themeNewItem = 14, themeOldItem = 15, themePresetItem = 16
    };

    void setupWindow();
    void setInitialSize (int extra);
    void checkTheme();
    void setGlobalThemeOption (juce::String option);
    void displayNoFileFoundMessage();

    // The menu as it is about to be shown, and what choosing one of its items does.
    void buildEditorMenu();
    void handleMenuResult (int itemId);
    void openAboutWindow();
    void openUserGuide (int languageIndex);
    void setDefaultSize();
    void chooseThemeOption (const juce::String& option);

    // The "WARNING" dialog last opened for a missing guide, while it is open.
    juce::DialogWindow* getNoFileDialog() const noexcept   { return noFileDialog.getComponent(); }

    static constexpr float sizeRatio = 0.38674435f;   // 265.5 / 686.5
    static constexpr int minimumWidth = 265, minimumHeight = 686;
    // The tallest the window may be: nine tenths of the displays' work area, at least the minimum.
    static int largestHeight();

    LAFs::ButtonLAF menuButtonLAF { LAFs::ButtonLAF::menu, false, true };
    juce::ToggleButton menuButton;
    PluginGUI gui;
    juce::PopupMenu editorMenu;
    juce::Image blurredBackground;
    juce::Colour veilColour { 0xff232323 };
    VersionWindowGui aboutWindow;
    std::array<juce::String, 7> userGuidePaths;
    PluginProcessor& processor;
    // Shows every control's name and value, or its hint, under the pointer.
    PanelTooltipWindow tooltipWindow;

    // The window's resize grip in the bottom-right corner.
    std::unique_ptr<juce::ResizableCornerComponent> resizeGrip;

private:
    juce::Component::SafePointer<juce::DialogWindow> noFileDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
