/*
 * Tests the plugin editor's shell: window size from stored state, the size and theme keys, the
 * menu items that rewrite preset files, the user-guide and about items, and timer cleanup. Each
 * test runs on the EditorTest fixture, which supplies the processor, the editor, a preset folder,
 * open and close calls and pump to run the message loop. Settings travel through the processor's
 * EXTRA tree: the editor reads them when it opens, and key presses or menu results write them
 * back. Some menu results also rewrite the preset files, which are read back through PresetFiles.
 */
#include "EditorTestSupport.h"
#include "Resources.h"

using namespace EditorTest;

namespace
{
    // An empty subclass that gives the TEST_F cases their suite name.
    class EditorShell : public Fixture {};

    // Returns a sentinel string rather than failing, so a broken expectation shows whether the
    // file was undecodable, lacked the entry, or held another value.
    juce::String themeOptionIn (const juce::File& file)
    {
        auto xml = PresetFiles::readPresetXml (file);
        if (xml == nullptr)
            return "<undecodable>";
        const auto entries = PresetTest::extrasWithId (*xml, Globals::pThemeOpt);
        return entries.isEmpty() ? juce::String ("<none>") : entries[0]->getStringAttribute ("value");
    }
}

TEST_F (EditorShell, WindowSizeFromTheStoredHeight)
{
    // A stored height is held to the resize limits, whose maximum follows the display's work
    // area: a host project or Default preset with a huge or non-finite height opens a window that
    // fits on the screen.
    const int largest = PluginEditor::largestHeight();
    ASSERT_GE (largest, 686);
    // Reproduces the editor's sizing: the height is clamped to [686, largest], and the width is
    // floor (h * 0.38674435), the 265.5 / 686.5 design ratio. For example, 1000 gives 386 x 1000,
    // and 686 gives 265 x 686.
    const auto sized = [largest] (double stored)
    {
        const auto h = (float) juce::jlimit (686.0, (double) largest, stored);
        return std::make_pair ((int) std::floor (h * 0.38674435f), (int) h);
    };

    struct Case { juce::var stored; std::pair<int, int> size; };
    const Case cases[] {
        { juce::var(), { 265, 686 } },               // missing entry
        { juce::var (1000), sized (1000) },          // 386 x 1000 where the display allows
        { juce::var (0), { 265, 686 } },
        { juce::var (-50), { 265, 686 } },
        { juce::var ("1373"), sized (1373) },        // as read back from a file
        { juce::var (800), sized (800) },
        { juce::var (100000), sized (100000) },
        { juce::var ("30000"), sized (30000) },
        { juce::var ("1e30"), sized (1e30) },
        { juce::var ("inf"), sized (1e30) },
        { juce::var ("nan"), { 265, 686 } },
        { juce::var ("-inf"), { 265, 686 } },
    };
    // The cases share one processor, so each stored height stays until the next one replaces it;
    // the missing-entry case has to stay first to see a fresh state.
    for (const auto& c : cases)
    {
        if (! c.stored.isVoid())
            processor->setEXTRAState (c.stored, Globals::pWindowHeight, Globals::pEXTRATree);
        openEditor();
        EXPECT_EQ (editor->getWidth(), c.size.first) << c.stored.toString();
        EXPECT_EQ (editor->getHeight(), c.size.second) << c.stored.toString();
        pump (20);   // the second set-up, 1 ms later, lands on the same size
        EXPECT_EQ (editor->getHeight(), c.size.second) << c.stored.toString();
    }

    EXPECT_TRUE (editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 265);
    EXPECT_EQ (limits->getMinimumHeight(), 686);
    // The aspect ratio is the fractional design size, 265.5 x 686.5, not the rounded minimum.
    EXPECT_NEAR (limits->getFixedAspectRatio(), 265.5 / 686.5, 1e-9);
    const auto total = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    // The maximum width is 90% of the combined display width, but never less than the minimum of
    // 265.
    EXPECT_EQ (limits->getMaximumWidth(), juce::jmax (265, (int) (0.9f * (float) total.getWidth())));
}

TEST_F (EditorShell, TheSizeKeyStoresTheSizeForTheNextEditor)
{
    openEditor();
    pump (30);   // let the editor's second set-up (1 ms after opening) land first
    editor->setSize (334, 866);   // within the limits of the test display (1920 x 1080)
    gui().sizeButton.triggerClick();
    pump (50);
    // The size key copies the current width and height into the EXTRA tree, where the next editor
    // opened picks them up.
    EXPECT_EQ ((int) processor->getEXTRAState (Globals::pWindowHeight, Globals::pEXTRATree), 866);
    EXPECT_EQ ((int) processor->getEXTRAState (Globals::pWindowWidth, Globals::pEXTRATree), 334);

    openEditor();
    EXPECT_EQ (editor->getWidth(), 334);
    EXPECT_EQ (editor->getHeight(), 866);
}

TEST_F (EditorShell, TheResizeGripKeepsClearOfTheSizeTag)
{
    // At every size the grip sits in the very corner and a press on the tag's "S" reaches the tag.
    for (const int height : { 686, 1000, 1373 })
    {
        processor->setEXTRAState (height, Globals::pWindowHeight, Globals::pEXTRATree);
        openEditor();
        ASSERT_NE (editor->resizeGrip, nullptr);
        const auto grip = editor->resizeGrip->getBounds();
        EXPECT_EQ (grip.getBottomRight(), editor->getLocalBounds().getBottomRight()) << height;
        EXPECT_TRUE (editor->resizeGrip->isVisible());

        const auto tag = gui().sizeButton.getBounds();
        // A point 52% across the tag on its centre line, where its letter is printed; the hit test
        // must reach the tag rather than the grip at each of three heights.
        const auto letter = juce::Point<int> (tag.getX() + (int) (0.52f * (float) tag.getWidth()), tag.getCentreY());
        EXPECT_FALSE (grip.contains (letter)) << height;
        EXPECT_EQ (gui().getComponentAt (letter), &gui().sizeButton) << height;
    }
}

TEST_F (EditorShell, SetDefaultSizeWritesTheDesignSizeFirstThenTheCurrentSize)
{
    const auto defaultPreset = presetFolder.getChildFile ("Default" + Globals::PresetExtention);
    // Removing the stored width and height from Default makes the first set-default write the
    // fractional design size. The second call then writes the current 300 x 776. The processor
    // keeps 776 throughout.
    ASSERT_TRUE (PresetFiles::rewritePresetFile (defaultPreset, [] (juce::XmlElement& root)
    {
        for (auto* entry : PresetTest::extrasWithId (root, Globals::pWindowWidth))   root.removeChildElement (entry, true);
        for (auto* entry : PresetTest::extrasWithId (root, Globals::pWindowHeight))  root.removeChildElement (entry, true);
    }));

    openEditor();
    editor->setSize (300, 776);
    editor->handleMenuResult (PluginEditor::setDefaultSizeItem);
    auto xml = PresetFiles::readPresetXml (defaultPreset);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (PresetTest::extrasWithId (*xml, Globals::pWindowWidth)[0]->getDoubleAttribute ("value"), 265.5);
    EXPECT_EQ (PresetTest::extrasWithId (*xml, Globals::pWindowHeight)[0]->getDoubleAttribute ("value"), 686.5);
    EXPECT_EQ ((int) processor->getEXTRAState (Globals::pWindowHeight, Globals::pEXTRATree), 776);

    editor->handleMenuResult (PluginEditor::setDefaultSizeItem);
    xml = PresetFiles::readPresetXml (defaultPreset);
    EXPECT_EQ (PresetTest::extrasWithId (*xml, Globals::pWindowWidth)[0]->getDoubleAttribute ("value"), 300.0);
    EXPECT_EQ (PresetTest::extrasWithId (*xml, Globals::pWindowHeight)[0]->getDoubleAttribute ("value"), 776.0);

    // A new instance starts from the Default preset, and so at this size.
    closeEditor();
    // A new processor starts from the Default preset, so its editor opens at the 776 written
    // above. editorBeingDeleted tells the processor before the editor is destroyed.
    PluginProcessor fresh;
    PluginEditor second (fresh);
    EXPECT_EQ (second.getHeight(), 776);
    fresh.editorBeingDeleted (&second);
}

TEST_F (EditorShell, SetDefaultSizeLeavesAnUndecodableDefaultAlone)
{
    const auto defaultPreset = presetFolder.getChildFile ("Default" + Globals::PresetExtention);
    // Twelve bytes that do not decode as a preset: the file must come back byte-for-byte and the
    // processor's height stays at the 686 minimum.
    juce::MemoryBlock junk ("not a preset", 12);
    PresetTest::writeBytes (defaultPreset, junk);
    openEditor();
    editor->handleMenuResult (PluginEditor::setDefaultSizeItem);
    EXPECT_EQ (PresetTest::readBytes (defaultPreset), junk);
    EXPECT_EQ ((int) processor->getEXTRAState (Globals::pWindowHeight, Globals::pEXTRATree), 686);
}

TEST_F (EditorShell, ThemeRules)
{
    openEditor();
    const auto newImage = Resources::loadImage (Resources::Id::panelNewTheme);
    const auto oldImage = Resources::loadImage (Resources::Id::panelOldTheme);
    const auto showing = [&] (const juce::Image& image) { return GuiTest::pixelAddress (gui().backgroundImage) == GuiTest::pixelAddress (image); };

    // A fresh state: new theme, key visible.
    EXPECT_TRUE (showing (newImage));
    EXPECT_TRUE (gui().themeButton.isVisible());
    EXPECT_TRUE (gui().themeButton.getToggleState());

    // The key switches the theme while the global option leaves it to the preset.
    gui().themeButton.triggerClick();
    pump (50);
    EXPECT_TRUE (showing (oldImage));
    EXPECT_EQ (processor->getEXTRAState (Globals::pThemeBtn, Globals::pEXTRATree).toString(), "oldtheme");

    // "New" overrides the key and hides it, in this state and in every preset file.
    editor->handleMenuResult (PluginEditor::themeNewItem);
    EXPECT_TRUE (showing (newImage));
    EXPECT_FALSE (gui().themeButton.isVisible());
    EXPECT_EQ (themeOptionIn (presetFolder.getChildFile ("Default" + Globals::PresetExtention)), "newtheme");

    editor->handleMenuResult (PluginEditor::themeOldItem);
    EXPECT_TRUE (showing (oldImage));
    EXPECT_FALSE (gui().themeButton.isVisible());

    // "Preset" shows the key again with the state's own key value (old).
    editor->handleMenuResult (PluginEditor::themePresetItem);
    EXPECT_TRUE (gui().themeButton.isVisible());
    EXPECT_FALSE (gui().themeButton.getToggleState());
    EXPECT_TRUE (showing (oldImage));
    EXPECT_EQ (themeOptionIn (presetFolder.getChildFile ("Default" + Globals::PresetExtention)), "preset");

    // Exactly one theme item is ticked.
    editor->buildEditorMenu();
    int ticked = 0, tickedId = 0;
    for (juce::PopupMenu::MenuItemIterator it (editor->editorMenu, true); it.next();)
        if (it.getItem().isTicked)
        {
            ++ticked;
            tickedId = it.getItem().itemID;
        }
    EXPECT_EQ (ticked, 1);
    EXPECT_EQ (tickedId, (int) PluginEditor::themePresetItem);
}

TEST_F (EditorShell, GlobalThemeOptionAddsTheEntryAndSkipsUndecodableFiles)
{
    auto state = PresetTest::makeState();
    PresetTest::writeBlob (presetFolder.getChildFile ("Plain" + Globals::PresetExtention), *state);
    const auto broken = presetFolder.getChildFile ("Broken" + Globals::PresetExtention);
    // Eight bytes that do not decode as a preset; the global option must skip this file untouched
    // while still writing the decodable one.
    juce::MemoryBlock junk ("VC2!junk", 8);
    PresetTest::writeBytes (broken, junk);

    openEditor();
    editor->setGlobalThemeOption ("oldtheme");
    EXPECT_EQ (themeOptionIn (presetFolder.getChildFile ("Plain" + Globals::PresetExtention)), "oldtheme");
    EXPECT_EQ (PresetTest::readBytes (broken), junk);
}

TEST_F (EditorShell, AMissingUserGuideShowsTheWarning)
{
    openEditor();
    EXPECT_TRUE (editor->userGuidePaths[2].endsWith ("Orvane/Kestrin/User Guides/Kestrin User Guide-DE.pdf"));

    editor->handleMenuResult (PluginEditor::guideGermanItem);
    pump (50);
    auto* dialog = editor->getNoFileDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "WARNING");
    auto* label = dynamic_cast<juce::Label*> (dialog->getContentComponent());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "File does not exist!");
    dismiss (dialog);
    EXPECT_EQ (editor->getNoFileDialog(), nullptr);

    // A folder in the guide's place is no guide either.
    ASSERT_TRUE (juce::File (editor->userGuidePaths[5]).createDirectory());
    editor->handleMenuResult (PluginEditor::guideJapaneseItem);
    pump (50);
    ASSERT_NE (editor->getNoFileDialog(), nullptr);
    dismiss (editor->getNoFileDialog());
}

TEST_F (EditorShell, EachGuideItemOpensItsLanguagesInstalledGuide)
{
    // The system's document opener is replaced by a script that logs what it was asked to open.
    const juce::TemporaryFile binFolder;
    ASSERT_TRUE (binFolder.getFile().createDirectory());
    const auto log = binFolder.getFile().getChildFile ("opened.log");
    const auto opener = binFolder.getFile().getChildFile ("xdg-open");
    // A shell script named like the system opener, placed first on PATH, appends each path it is
    // given to the log so the test can see which guide was requested.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (binFolder.getFile().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    ASSERT_TRUE (PresetFiles::userGuideFolder().createDirectory());
    // Every language's guide is created as a small file, so the later checks that no dialog
    // appears rely on the guides existing.
    for (const char* code : { "EN", "FR", "DE", "IT", "ES", "JA", "ZH" })
        ASSERT_TRUE (PresetFiles::userGuideFolder().getChildFile (juce::String ("Kestrin User Guide-") + code + ".pdf")
                         .replaceWithText ("%PDF-1.7\n"));

    openEditor();
    const std::pair<int, const char*> items[] { { PluginEditor::guideEnglishItem, "EN" },
                                                { PluginEditor::guideGermanItem, "DE" },
                                                { PluginEditor::guideJapaneseItem, "JA" } };
    juce::StringArray expected;
    for (const auto& [item, code] : items)
    {
        editor->handleMenuResult (item);
        expected.add (PresetFiles::userGuideFolder().getChildFile (juce::String ("Kestrin User Guide-") + code + ".pdf")
                          .getFullPathName());
        // The opener runs in a process of its own.
        for (int waited = 0; waited < 5000; waited += 20)
        {
            juce::StringArray lines;
            log.readLines (lines);
            lines.removeEmptyStrings();
            if (lines.size() >= expected.size())
                break;
            juce::Thread::sleep (20);
        }
        EXPECT_EQ (editor->getNoFileDialog(), nullptr) << code;
    }
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    juce::StringArray opened;
    log.readLines (opened);
    opened.removeEmptyStrings();
    EXPECT_EQ (opened, expected);
}

TEST_F (EditorShell, AboutWindowOpensOverTheBlurredEditorAndClosesOnAPress)
{
    openEditor();
    editor->handleMenuResult (PluginEditor::aboutItem);
    // showRequested rises at once, while the window becomes visible only after the 250 ms pump;
    // during that time the editor's panel and menu button are hidden behind the blurred
    // background.
    EXPECT_EQ (editor->aboutWindow.showRequested, 1);
    EXPECT_TRUE (editor->blurredBackground.isValid());
    pump (250);
    EXPECT_TRUE (editor->aboutWindow.isVisible());
    EXPECT_FALSE (editor->gui.isVisible());
    EXPECT_FALSE (editor->menuButton.isVisible());
    EXPECT_EQ (editor->aboutWindow.getBounds(), juce::Rectangle<int> (0, 192, 264, 299));
    EXPECT_NEAR (editor->aboutWindow.getTextHeight(), 17.9f, 0.05f);
    EXPECT_TRUE (editor->aboutWindow.getAboutText().startsWith ("Kestrin v1.3.1\n\nBuild date: "));

    // A press on the link keeps it open; any other press closes it.
    auto& link = editor->aboutWindow.webLink;
    editor->mouseDown (GuiTest::mouseEvent (link, link.getLocalBounds().getCentre().toFloat()));
    EXPECT_EQ (editor->aboutWindow.showRequested, 1);
    editor->mouseDown (GuiTest::mouseEvent (editor->aboutWindow, { 5.0f, 5.0f }));
    // A press outside the link clears showRequested; the window hides and the panel returns after
    // the next pump.
    EXPECT_EQ (editor->aboutWindow.showRequested, 0);
    pump (250);
    EXPECT_FALSE (editor->aboutWindow.isVisible());
    EXPECT_TRUE (editor->gui.isVisible());
}

TEST_F (EditorShell, OpeningAndClosingFiftyTimesLeavesNoMarkerTimerRunning)
{
    openEditor();
    // The bar starts the processor's timer 0 roughly a second after opening, so 1200 ms is enough
    // time for it to start.
    pump (1200);   // the bar has started the processor's timer 0
    ASSERT_TRUE (processor->isTimerRunning (0));
    closeEditor();
    EXPECT_FALSE (processor->isTimerRunning (0));

    for (int i = 0; i < 50; ++i)
    {
        openEditor();
        // Every tenth cycle waits long enough for the timer to start before closing, and the
        // others close at once. The final pump then proves that no open left the timer running.
        pump (i % 10 == 0 ? 1100 : 5);
        closeEditor();
    }
    pump (1200);
    EXPECT_FALSE (processor->isTimerRunning (0));
}

TEST_F (EditorShell, TheEditorStoresItsVersion)
{
    openEditor();
    // Opening the editor writes its version into the EXTRA tree.
    EXPECT_EQ (processor->getEXTRAState (Globals::pVersion, Globals::pEXTRATree).toString(), "1.3.1");
    closeEditor();
    std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
    EXPECT_NE (dynamic_cast<PluginEditor*> (created.get()), nullptr);
    // The processor is told of the deletion before the unique_ptr deletes the editor at the end of
    // the scope.
    processor->editorBeingDeleted (created.get());
}
