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
        void clearMarkerNow() { presetBar().clearRedDot(); }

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

namespace
{
    // Counts the whole-state replacements of a processor: every preset load is one.
    struct LoadCounter : juce::ValueTree::Listener
    {
        explicit LoadCounter (juce::ValueTree& s) : state (s)   { state.addListener (this); }
        ~LoadCounter() override                                 { state.removeListener (this); }
        void valueTreeRedirected (juce::ValueTree&) override    { ++loads; }

        juce::ValueTree& state;
        int loads = 0;
    };

    // What a user's choice of an entry from the opened menu does.
    void chooseFromMenu (PresetManagerGui& bar, const juce::String& name)
    {
        bar.comboLAF.popupWasShown = 1;
        for (int i = 0; i < bar.presetCombo.getNumItems(); ++i)
            if (bar.presetCombo.getItemText (i) == name)
                bar.presetCombo.setSelectedItemIndex (i, juce::sendNotificationAsync);
    }

    juce::StringArray itemTexts (juce::ComboBox& combo)
    {
        juce::StringArray texts;
        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add (combo.getItemText (i));
        return texts;
    }
}

// Another instance saves, and a file manager renames and deletes presets, while this editor is
// open with a list that no longer matches the folder. Every action goes by the name the user
// sees, and no action loads more than once.
TEST_F (PresetBar, ActionsFollowTheNameTheUserSeesInAFolderThatChangesUnderneath)
{
    openEditor();
    pump (100);
    LoadCounter counter (processor->apvts.state);
    ASSERT_EQ (itemTexts (presetBar().presetCombo), (juce::StringArray { "Default", "Alpha", "Beta" }));

    // A second instance saves "Aardvark" (low gain 5), which sorts in front of Alpha and Beta.
    {
        PluginProcessor other;
        setParameter (other, PluginProcessor::pEqLGainSlider, 5.0f);
        PluginEditor otherEditor (other);
        otherEditor.gui.presetBar.saveAsDialogFinished (preset ("Aardvark"));
        other.editorBeingDeleted (&otherEditor);
    }
    ASSERT_TRUE (preset ("Aardvark").existsAsFile());

    // Choosing Beta from the stale list loads Beta, once, and the list now shows the folder.
    chooseFromMenu (presetBar(), "Beta");
    pump (300);
    EXPECT_EQ (counter.loads, 1);
    EXPECT_EQ (lowGain(), -2.0f);
    EXPECT_EQ (presetBar().presetCombo.getText(), "Beta");
    EXPECT_EQ (itemTexts (presetBar().presetCombo), (juce::StringArray { "Default", "Aardvark", "Alpha", "Beta" }));
    EXPECT_EQ (storedIndex(), 3);
    EXPECT_EQ (processor->getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), "Beta");

    // Beta is renamed to Zeta in a file manager: overwriting "Beta" writes nothing anywhere, says
    // so, and leaves the name and the marker alone.
    ASSERT_TRUE (preset ("Beta").moveFileTo (preset ("Zeta")));
    setParameter (*processor, PluginProcessor::pEqLGainSlider, 4.0f);
    setMarker();
    auto before = folderBytes();
    presetBar().saveButton.triggerClick();
    pump (100);
    EXPECT_EQ (folderBytes(), before);
    EXPECT_TRUE (presetBar().isRedDotShown());
    EXPECT_EQ (processor->getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), "Beta");
    auto* notice = findDesktopWindow<juce::AlertWindow> ("Preset not overwritten");
    EXPECT_NE (notice, nullptr);
    dismiss (notice);
    EXPECT_EQ (itemTexts (presetBar().presetCombo), (juce::StringArray { "Default", "Aardvark", "Alpha", "Zeta" }));

    // Alpha is renamed to Omega behind the list's back: choosing "Alpha" loads nothing and says so.
    ASSERT_TRUE (preset ("Alpha").moveFileTo (preset ("Omega")));
    chooseFromMenu (presetBar(), "Alpha");
    pump (300);
    EXPECT_EQ (counter.loads, 1);
    EXPECT_EQ (lowGain(), 4.0f);
    notice = findDesktopWindow<juce::AlertWindow> ("Preset not loaded");
    EXPECT_NE (notice, nullptr);
    dismiss (notice);

    // Choosing Zeta (Beta's old content, which still names itself "Beta") loads it once and
    // stays on it: the name it carries does not select, and load, another entry.
    chooseFromMenu (presetBar(), "Zeta");
    pump (500);
    EXPECT_EQ (counter.loads, 2);
    EXPECT_EQ (lowGain(), -2.0f);
    EXPECT_EQ (presetBar().presetCombo.getText(), "Zeta");
    EXPECT_EQ (presetBar().selectedFileName(), "Zeta" + Globals::PresetExtention);

    // Aardvark is deleted and "Beta" added again; opening the menu shows the folder as it is,
    // still on Zeta.
    ASSERT_TRUE (preset ("Aardvark").deleteFile());
    writePreset ("Beta", 1.0f);
    presetBar().presetCombo.showPopup();
    pump (100);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    EXPECT_EQ (itemTexts (presetBar().presetCombo), (juce::StringArray { "Default", "Beta", "Omega", "Zeta" }));
    EXPECT_EQ (presetBar().presetCombo.getText(), "Zeta");

    // Overwrite writes Zeta, the file the user sees selected, and nothing else.
    setParameter (*processor, PluginProcessor::pEqLGainSlider, -3.0f);
    before = folderBytes();
    presetBar().saveButton.triggerClick();
    pump (100);
    const auto after = folderBytes();
    for (const auto& [name, bytes] : before)
        if (name != "Zeta" + Globals::PresetExtention)
            EXPECT_EQ (after.at (name), bytes) << name;
    auto zeta = PresetFiles::readPresetXml (preset ("Zeta"));
    ASSERT_NE (zeta, nullptr);
    EXPECT_EQ (zeta->getChildByAttribute ("id", PluginProcessor::pEqLGainSlider)->getDoubleAttribute ("value"), -3.0);
    EXPECT_EQ (PresetTest::extrasWithId (*zeta, Globals::pPresetName)[0]->getStringAttribute ("value"), "Zeta");

    // Next from Zeta, the last entry, does nothing; previous loads Omega once.
    presetBar().nextButton.triggerClick();
    pump (200);
    EXPECT_EQ (counter.loads, 2);
    presetBar().previousButton.triggerClick();
    pump (300);
    EXPECT_EQ (counter.loads, 3);
    EXPECT_EQ (lowGain(), 3.0f);   // Alpha's content
    EXPECT_EQ (presetBar().presetCombo.getText(), "Omega");
}

TEST_F (PresetBar, SaveAsAddsTheExtensionWhenMissingAndStoresTheTypedName)
{
    openEditor();
    pump (100);

    const struct { const char* typed; const char* fileName; const char* name; } cases[] {
        { "My Vocal",             "My Vocal.K318Preset",  "My Vocal" },
        { "Drums.k318preset",     "Drums.k318preset",     "Drums" },
        { "Bass.K318PRESET",      "Bass.K318PRESET",      "Bass" },
        { "Mix.txt",              "Mix.txt.K318Preset",   "Mix.txt" },
    };
    for (const auto& c : cases)
    {
        presetBar().saveAsDialogFinished (presetFolder.getChildFile (c.typed));
        pump (50);
        EXPECT_TRUE (presetFolder.getChildFile (c.fileName).existsAsFile()) << c.typed;
        EXPECT_EQ (processor->getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), c.name) << c.typed;
        EXPECT_EQ (presetBar().presetCombo.getText(), c.name) << c.typed;
        EXPECT_EQ (presetBar().selectedFileName(), c.fileName) << c.typed;
    }
    EXPECT_FALSE (presetFolder.getChildFile ("My Vocal").exists());
}

// The marker shows edits, and only edits.
TEST_F (PresetBar, TheMarkerIgnoresRefreshClicksAndRepreparation)
{
    openEditor();
    pump (1200);   // the processor's marker timer is running from here
    ASSERT_TRUE (processor->isTimerRunning (0));
    clearMarkerNow();

    auto* info = processor->apvts.getParameter (PluginProcessor::pInfoDump);
    const auto infoBefore = info->getValue();

    // The panel's refresh (after a theme change, "Set Default Size" or a save-as) clicks the
    // hidden info switch: it must not change "InfoDump".
    for (int i = 0; i < 3; ++i)
    {
        processor->guiRefreshPending = true;
        pump (700);
        EXPECT_EQ (info->getValue(), infoBefore) << i;
    }
    EXPECT_FALSE (presetBar().isRedDotShown());

    // A host re-preparing at another rate re-dispatches every parameter: no edit either.
    processor->prepareToPlay (48000.0, 256);
    processor->prepareToPlay (44100.0, 512);
    pump (1200);
    EXPECT_FALSE (presetBar().isRedDotShown());

    // A real edit still shows.
    setParameter (*processor, PluginProcessor::pEqHGainSlider, 2.0f);
    pump (1200);
    EXPECT_TRUE (presetBar().isRedDotShown());
}

TEST_F (PresetBar, OverwritingAnUndecodablePresetWritesNothingAndSaysWhy)
{
    openEditor();
    pump (100);
    const juce::MemoryBlock junk ("VC2!\x05\0\0\0<K318", 13);
    PresetTest::writeBytes (preset ("Alpha"), junk);
    setMarker();

    presetBar().saveButton.triggerClick();
    pump (100);
    EXPECT_EQ (PresetTest::readBytes (preset ("Alpha")), junk);
    EXPECT_TRUE (presetBar().isRedDotShown());
    EXPECT_EQ (processor->getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), "Alpha");
    auto* notice = findDesktopWindow<juce::AlertWindow> ("Preset not overwritten");
    EXPECT_NE (notice, nullptr);
    dismiss (notice);
}
