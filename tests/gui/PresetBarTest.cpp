#include "EditorTestSupport.h"

using namespace EditorTest;

namespace
{
    // Default, Alpha (low gain 3) and Beta (low gain -2) in the preset folder; the processor's
    // state points at Alpha (index 1) but has unsaved edits.
    class PresetBar : public Fixture
    {
    protected:
        void SetUp() override
        {
            writePreset ("Alpha", 3.0f);
            writePreset ("Beta", -2.0f);
            PresetManager library;
            library.presetFolder = presetFolder;
            library.buildPresetList();   // renumbers the index and name entries inside the files

            processor->setEXTRAState (1, Globals::pPresetIndex, Globals::pEXTRATree);
            processor->setEXTRAState ("Alpha", Globals::pPresetName, Globals::pEXTRATree);
            setParameter (*processor, PluginProcessor::pEqLGainSlider, 1.0f);
        }

        float lowGain() { return parameterValue (*processor, PluginProcessor::pEqLGainSlider); }
        int storedIndex() { return (int) processor->getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree); }
        void setMarker() { processor->setEXTRAState (1, Globals::pRedDotState, Globals::pEXTRATree); }

        std::map<juce::String, juce::MemoryBlock> folderBytes()
        {
            std::map<juce::String, juce::MemoryBlock> bytes;
            for (const auto& f : presetFolder.findChildFiles (juce::File::findFiles, false, "*" + Globals::PresetExtention))
                bytes[f.getFileName()] = PresetTest::readBytes (f);
            return bytes;
        }
    };
}

TEST_F (PresetBar, OpeningTheEditorSelectsTheCurrentPresetWithoutLoadingIt)
{
    openEditor();
    pump (100);
    EXPECT_EQ (presetBar().presetCombo.getNumItems(), 3);
    EXPECT_EQ (presetBar().presetCombo.getSelectedId(), 2);
    EXPECT_EQ (presetBar().presetCombo.getText(), "Alpha");
    EXPECT_EQ (lowGain(), 1.0f);   // the unsaved edit survives
    EXPECT_EQ (presetBar().comboLAF.popupWasShown, 0);

    // A programmatic selection loads nothing before the menu was used.
    presetBar().presetCombo.setSelectedId (3, juce::sendNotificationAsync);
    pump (50);
    EXPECT_EQ (lowGain(), 1.0f);
}

TEST_F (PresetBar, ReChoosingTheSelectedPresetReloadsItAndClearsTheMarker)
{
    openEditor();
    pump (100);
    setMarker();
    ASSERT_TRUE (presetBar().isRedDotShown());

    // What choosing the ticked item of the opened menu does: the menu has been drawn, and the
    // selected item's action runs (the selection itself does not change).
    presetBar().comboLAF.popupWasShown = 1;
    bool ran = false;
    for (juce::PopupMenu::MenuItemIterator it (*presetBar().presetCombo.getRootMenu(), true); it.next();)
    {
        auto& item = it.getItem();
        if (item.itemID == 2)
        {
            ASSERT_TRUE (item.action != nullptr);
            item.action();
            ran = true;
        }
        else
        {
            EXPECT_TRUE (item.action == nullptr) << item.itemID;
        }
    }
    ASSERT_TRUE (ran);
    pump (50);

    EXPECT_EQ (lowGain(), 3.0f);
    EXPECT_FALSE (presetBar().isRedDotShown());
    EXPECT_EQ (presetBar().presetLoaded, 1);

    // The editor's next paint takes over the preset's settings but keeps the window size.
    processor->setEXTRAState (1000, Globals::pWindowHeight, Globals::pEXTRATree);
    GuiTest::paint (*editor);
    EXPECT_EQ (presetBar().presetLoaded, 0);
    EXPECT_EQ ((int) processor->getEXTRAState (Globals::pWindowHeight, Globals::pEXTRATree), editor->getHeight());
    EXPECT_EQ (editor->getHeight(), 686);
}

TEST_F (PresetBar, PreviousAndNextStopAtTheEnds)
{
    openEditor();
    pump (100);

    presetBar().nextButton.triggerClick();   // Alpha -> Beta, loaded at once
    pump (50);
    EXPECT_EQ (presetBar().presetCombo.getSelectedId(), 3);
    EXPECT_EQ (lowGain(), -2.0f);

    setParameter (*processor, PluginProcessor::pEqLGainSlider, 4.0f);
    presetBar().nextButton.triggerClick();   // at the end: nothing
    pump (50);
    EXPECT_EQ (presetBar().presetCombo.getSelectedId(), 3);
    EXPECT_EQ (lowGain(), 4.0f);

    presetBar().previousButton.triggerClick();
    pump (50);
    presetBar().previousButton.triggerClick();
    pump (50);
    EXPECT_EQ (presetBar().presetCombo.getSelectedId(), 1);
    EXPECT_EQ (storedIndex(), 0);
    setParameter (*processor, PluginProcessor::pEqLGainSlider, 4.0f);
    presetBar().previousButton.triggerClick();   // at the start: nothing
    pump (50);
    EXPECT_EQ (presetBar().presetCombo.getSelectedId(), 1);
    EXPECT_EQ (lowGain(), 4.0f);
}

TEST_F (PresetBar, OverwriteReplacesTheSelectedPresetAndWritesNothingWithoutSelection)
{
    openEditor();
    pump (100);
    setMarker();

    presetBar().saveButton.triggerClick();
    pump (50);
    auto alpha = PresetFiles::readPresetXml (preset ("Alpha"));
    ASSERT_NE (alpha, nullptr);
    EXPECT_EQ (alpha->getChildByAttribute ("id", PluginProcessor::pEqLGainSlider)->getDoubleAttribute ("value"), 1.0);
    // The marker is cleared before the state is taken, so the file stores it hidden.
    EXPECT_EQ (PresetTest::extrasWithId (*alpha, Globals::pRedDotState)[0]->getIntAttribute ("value"), 0);
    EXPECT_FALSE (presetBar().isRedDotShown());

    const auto before = folderBytes();
    presetBar().presetCombo.setSelectedId (0, juce::dontSendNotification);
    setMarker();
    presetBar().saveButton.triggerClick();
    pump (50);
    EXPECT_EQ (folderBytes(), before);
    EXPECT_EQ (processor->getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), "");
    EXPECT_FALSE (presetBar().isRedDotShown());
    EXPECT_EQ (presetBar().presetLoaded, 1);
}

TEST_F (PresetBar, SaveAsWritesRescansAndSelectsTheNewPreset)
{
    openEditor();
    pump (100);
    setParameter (*processor, PluginProcessor::pEqLGainSlider, -4.0f);
    setMarker();

    presetBar().saveAsDialogFinished (preset ("Gamma"));
    pump (100);

    auto gamma = PresetFiles::readPresetXml (preset ("Gamma"));
    ASSERT_NE (gamma, nullptr);
    EXPECT_EQ (PresetTest::extrasWithId (*gamma, Globals::pPresetName)[0]->getStringAttribute ("value"), "Gamma");
    EXPECT_EQ (presetBar().presetCombo.getNumItems(), 4);
    EXPECT_EQ (presetBar().presetCombo.getSelectedId(), 4);
    EXPECT_EQ (presetBar().presetCombo.getText(), "Gamma");
    EXPECT_EQ (storedIndex(), 3);
    EXPECT_EQ (lowGain(), -4.0f);
    EXPECT_FALSE (presetBar().isRedDotShown());

    // A cancelled dialog does nothing.
    const auto before = folderBytes();
    presetBar().saveAsDialogFinished (juce::File());
    EXPECT_EQ (folderBytes(), before);
}

TEST_F (PresetBar, AFailedSaveAsShowsTheError)
{
    openEditor();
    pump (100);

    // A regular file in place of the folder: nothing can be written below it.
    const auto blocker = home.folder().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    presetBar().saveAsDialogFinished (blocker.getChildFile ("Delta" + Globals::PresetExtention));
    pump (100);

    auto* alert = findDesktopWindow<juce::AlertWindow> ("Error whilst saving");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (processor->getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), "Delta");
    EXPECT_EQ (presetBar().presetCombo.getNumItems(), 3);
    dismiss (alert);
}

TEST_F (PresetBar, TheMarkerIsNotSetInTheFirstSecond)
{
    openEditor();
    setParameter (*processor, PluginProcessor::pEqHGainSlider, 2.0f);
    pump (1600);
    EXPECT_FALSE (presetBar().isRedDotShown());
    EXPECT_TRUE (processor->isTimerRunning (0));

    setParameter (*processor, PluginProcessor::pEqHGainSlider, 3.0f);
    pump (1200);
    EXPECT_TRUE (presetBar().isRedDotShown());

    // Drawn in the bar's top-left corner.
    const auto image = GuiTest::paint (presetBar());
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::red);

    closeEditor();
    EXPECT_FALSE (processor->isTimerRunning (0));
}
