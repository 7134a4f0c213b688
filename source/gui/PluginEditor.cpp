/*
 * Runs the plug-in window. The constructor loads the typeface, applies the stored theme, fills the
 * guide paths and sizes the window twice: once now and once after the host attaches it. The window
 * keeps a fixed aspect ratio between a minimum size and nine tenths of the displays, and stored
 * sizes pass through the processor's EXTRA state. The menu is rebuilt on every press and its
 * result is handled after it closes; theme and default-size choices also rewrite preset files
 * under one folder lock. A flag requests the about overlay, mouseDown clears it and a 100 ms timer
 * turns it into visibility.
 */
#include "PluginEditor.h"
#include "PanelLayout.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "Resources.h"
#include "StateBlob.h"

namespace
{
    // Language codes in the order of userGuidePaths, so handleMenuResult's indices 0, 2 and 5 pick
    // EN, DE and JA.
    const char* const guideLanguages[] { "EN", "FR", "DE", "IT", "ES", "JA", "ZH" };

    // True only when the element has attributes and its first one equals value. The attribute's
    // name is not checked, so an entry matches only when the identifier is its first attribute.
    bool firstAttributeIs (const juce::XmlElement& element, const juce::String& value)
    {
        return element.getNumAttributes() > 0 && element.getAttributeValue (0) == value;
    }
}

PluginEditor::PluginEditor (PluginProcessor& p)
    : AudioProcessorEditor (p), gui (p), aboutWindow (p), processor (p), tooltipWindow (this, p.apvts)
{
    // The typeface is set on both the default look-and-feel and this editor's, so it applies
    // whichever of the two a component resolves to.
    if (auto typeface = Resources::createTypeface())
    {
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
        getLookAndFeel().setDefaultSansSerifTypeface (typeface);
    }

    checkTheme();

    // Each path joins the guide folder, the project name and a language code, e.g. index 2 ends in
    // " User Guide-DE.pdf". The array's 7 slots match the 7 codes.
    for (size_t i = 0; i < userGuidePaths.size(); ++i)
        userGuidePaths[i] = PresetFiles::userGuideFolder()
                                .getChildFile (Globals::ProjectName + " User Guide-" + guideLanguages[i] + ".pdf")
                                .getFullPathName();

    setupWindow();
    // Again once the host has attached the window.
    juce::Component::SafePointer<PluginEditor> safeThis (this);
    // The SafePointer makes the deferred call do nothing if the editor is deleted before it runs.
    juce::Timer::callAfterDelay (1, [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->setupWindow();
    });

    menuButton.setClickingTogglesState (true);
    menuButton.setTooltip ("Menu: about, user guides, default window size, theme");
    menuButton.setLookAndFeel (&menuButtonLAF);
    menuButton.addListener (this);
    addAndMakeVisible (menuButton);

    // Added hidden; only timerCallback and openAboutWindow change its visibility.
    addChildComponent (aboutWindow);

    // Polls every 100 ms for a change of aboutWindow.showRequested.
    startTimer (aboutTimer, 100);
    processor.setEXTRAState (Globals::VersionString, Globals::pVersion, Globals::pEXTRATree);

    // Every press inside the window, on any child, may close the about window.
    addMouseListener (this, true);
}

// The timer stops first so no callback reaches a half-destroyed editor. Open menus are dismissed,
// and the listener and look-and-feel links are removed.
PluginEditor::~PluginEditor()
{
    stopTimer (aboutTimer);
    editorMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    removeMouseListener (this);
    menuButton.removeListener (this);
    menuButton.setLookAndFeel (nullptr);
}

//==============================================================================
int PluginEditor::largestHeight()
{
    // Uses the bounding box of all displays' user areas, e.g. a total 1440 pixels tall gives (int)
    // 1296.0 = 1296, and never less than 686.
    const auto total = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    return juce::jmax (minimumHeight, (int) (0.9f * (float) total.getHeight()));
}

// Width is floor(h x sizeRatio) plus extra x sizeRatio, truncated. A stored height of 1000 gives
// floor(386.74) = 386, and with extra 1, (int) (0.387 + 386) = 386, so setSize (386, 1001).
// Without a valid height the result is 686 high and floor(defaultEditorWidth) wide.
void PluginEditor::setInitialSize (int extra)
{
    // A stored height comes from a host project or a preset file: it is held to the resize
    // limits, which the display's work area bounds, before any window is made that large.
    float h = (float) (double) processor.getEXTRAState (Globals::pWindowHeight, Globals::pEXTRATree);
    const bool valid = h > 0.0f && h * sizeRatio > 0.0f;
    if (valid)
        h = juce::jlimit ((float) minimumHeight, (float) largestHeight(), h);

    // The cast truncates: a stored 900.7 becomes 900.
    const int height = valid ? (int) h : minimumHeight;
    const float whole = std::floor (valid ? h * sizeRatio : processor.defaultEditorWidth);
    const int width = (int) ((float) extra * sizeRatio + whole);

    setSize (width, height + extra);
    repaint();
}

void PluginEditor::setupWindow()
{
    // The first call is one pixel taller than the second, so the final setSize at the stored size
    // always changes the bounds.
    setInitialSize (1);
    // The host may resize the window; the window's own grip is a small one of the editor's, in the
    // very corner beside the size tag (the framework's corner would lie over the tag).
    setResizable (true, false);

    // The width limit follows the same nine-tenths rule on the displays' total width.
    const auto total = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const int maxWidth = juce::jmax (minimumWidth, (int) (0.9f * (float) total.getWidth()));
    const int maxHeight = largestHeight();
    setResizeLimits (minimumWidth, minimumHeight, maxWidth, maxHeight);

    addAndMakeVisible (gui);
    // Created only once: setupWindow runs twice, from the constructor and from the deferred call,
    // and the grip must not be added twice.
    if (resizeGrip == nullptr)
    {
        // The grip resizes this editor through its constrainer, so the limits above and the aspect
        // ratio also apply to drags.
        resizeGrip = std::make_unique<juce::ResizableCornerComponent> (this, getConstrainer());
        resizeGrip->setAlwaysOnTop (true);
        addAndMakeVisible (*resizeGrip);
    }
    setInitialSize (0);

    // The ratio is the default width over the design height, so a defaultEditorWidth of 265.5
    // gives sizeRatio.
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio ((double) processor.defaultEditorWidth / 686.5);
    // Lays out the children, including a newly added grip, at the final size.
    resized();
}

void PluginEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    gui.setBounds (0, 0, W, H);
    // Design units are scaled by W / 265.5 and H / 686.5 and truncated. The overlay spans design y
    // 193 to 493 and is 265 units wide, so at 531 x 1373 it sits at y 386 with size 530 x 600.
    aboutWindow.setBounds (0, (int) ((float) (H * 193) / 686.5f), (int) ((float) (W * 265) / 265.5f),
                           (int) ((float) (H * 300) / 686.5f));
    // These are PanelLayout::menuButton's numbers (233.5, 3.5, 31, 19), scaled the same way.
    menuButton.setBounds ((int) (233.5f * (float) W / 265.5f), (int) (3.5f * (float) H / 686.5f),
                          (int) (31.0f * (float) W / 265.5f), (int) (19.0f * (float) H / 686.5f));
    // The look-and-feel draws to the button's pixel size, so it is updated after every layout.
    menuButtonLAF.setControlSize ((float) menuButton.getWidth(), (float) menuButton.getHeight());
    if (resizeGrip != nullptr)
    {
        // The grip is 9 pixels at the design width and grows with the window: at W 531 it is (int)
        // (9 x 531 / 265.5) = 18.
        const int grip = juce::jmax (PanelLayout::resizeGripSize, (int) ((float) (PanelLayout::resizeGripSize * W) / 265.5f));
        resizeGrip->setBounds (W - grip, H - grip, grip, grip);
    }
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g)
{
    const auto& bg = gui.backgroundImage;
    const int W = getWidth();
    // The artwork is drawn at the full width and its own aspect ratio, with integer division. A
    // 531 x 1373 image in a 400-wide window gives h = 400 x 1373 / 531 = 1034.
    const int h = bg.isValid() && bg.getWidth() > 0 ? W * bg.getHeight() / bg.getWidth() : getHeight();

    // While the overlay is requested, the blurred snapshot from openAboutWindow replaces the panel
    // artwork under a dark veil at 20% opacity.
    if (aboutWindow.showRequested != 0)
    {
        if (blurredBackground.isValid())
            g.drawImage (blurredBackground, { 0.0f, 0.0f, (float) W, (float) h }, juce::RectanglePlacement::stretchToFit);
        g.setColour (veilColour);
        g.setOpacity (0.2f);
        g.fillAll();
    }
    else if (bg.isValid())
    {
        g.drawImage (bg, { 0.0f, 0.0f, (float) W, (float) h }, juce::RectanglePlacement::stretchToFit);
    }

    // After a preset load: the preset's theme and meter mode take effect, the window keeps its size.
    if (gui.presetBar.presetLoaded != 0)
    {
        // The flag is cleared first, so this block runs once per load. The current size is then
        // written over the size the preset stored, which setInitialSize would otherwise read.
        gui.presetBar.presetLoaded = 0;
        checkTheme();
        processor.setEXTRAState (getWidth(), Globals::pWindowWidth, Globals::pEXTRATree);
        processor.setEXTRAState (getHeight(), Globals::pWindowHeight, Globals::pEXTRATree);
        const int meterMode = (int) processor.getEXTRAState (Globals::pIOMeterMode, Globals::pEXTRATree);
        gui.meterModeInButton.setToggleState (meterMode != 0, juce::dontSendNotification);
        gui.meterModeOutButton.setToggleState (meterMode != 0, juce::dontSendNotification);
        // Mode 0 leaves both keys off and sets the meter's mode to 1. Any non-zero mode turns both
        // keys on and sets the meter's mode to 0.
        gui.ioMeter.mode = meterMode == 0 ? 1 : 0;
        gui.presetBar.clearRedDot();
        checkTheme();
    }
}

//==============================================================================
void PluginEditor::checkTheme()
{
    // A new or old option fixes the artwork for every preset and hides the theme button. Any other
    // value lets each preset's pThemeBtn entry choose; the button is then shown, and it is on
    // unless that entry is old.
    const auto option = processor.getEXTRAState (Globals::pThemeOpt, Globals::pEXTRATree).toString();
    const auto newImage = [] { return Resources::loadImage (Resources::Id::panelNewTheme); };
    const auto oldImage = [] { return Resources::loadImage (Resources::Id::panelOldTheme); };

    if (option.equalsIgnoreCase (Globals::pOldThemeValue) || option.equalsIgnoreCase (Globals::pNewThemeValue))
    {
        gui.backgroundImage = option.equalsIgnoreCase (Globals::pOldThemeValue) ? oldImage() : newImage();
        gui.themeButton.setEnabled (false);
        gui.themeButton.setVisible (false);
    }
    else
    {
        const auto button = processor.getEXTRAState (Globals::pThemeBtn, Globals::pEXTRATree).toString();
        const bool old = button.equalsIgnoreCase (Globals::pOldThemeValue);
        gui.themeButton.setToggleState (! old, juce::dontSendNotification);
        gui.backgroundImage = old ? oldImage() : newImage();
        gui.themeButton.setEnabled (true);
        gui.themeButton.setVisible (true);
    }

    gui.repaint();
    repaint();
}

void PluginEditor::setGlobalThemeOption (juce::String option)
{
    // Rewrites every preset file so that its theme option entry carries option. Files whose root
    // tag is not the plug-in's name are left unchanged.
    PresetManager library;
    library.presetFolder = PresetFiles::presetFolder();
    // One lock around all files: a lock held elsewhere costs one bounded wait, not one per file.
    const PresetFiles::FolderLock lock (library.presetFolder);

    for (const auto& file : library.fillTheFileArray ({}))
    {
        // Files that do not decode are left as they are.
        PresetFiles::rewritePresetFile (file, [&option] (juce::XmlElement& root)
        {
            if (! root.getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile))
                return;

            // When no child carries the theme option, one is added with the preset value. The loop
            // below then overwrites that value with option as well.
            bool present = false;
            for (auto* child : root.getChildIterator())
                present = present || firstAttributeIs (*child, Globals::pThemeOpt);

            if (! present)
            {
                auto* entry = root.createNewChildElement (Globals::pEXTRATree);
                entry->setAttribute ("id", Globals::pThemeOpt);
                entry->setAttribute ("value", Globals::pPresetThemeValue);
            }

            for (auto* child : root.getChildIterator())
                if (child->getTagName().equalsIgnoreCase (Globals::pEXTRATree) && firstAttributeIs (*child, Globals::pThemeOpt))
                    child->setAttribute ("value", option);
        });
    }
}

// Writes the current window size into each Default preset file and into the GUI's own saved size.
void PluginEditor::setDefaultSize()
{
    const int w = getWidth(), h = getHeight();

    PresetManager library;
    library.presetFolder = PresetFiles::presetFolder();
    const PresetFiles::FolderLock lock (library.presetFolder);   // once for all Default files
    juce::Array<juce::File> defaults;
    // Names are compared ignoring case, so "default" and "Default" files on a case-sensitive file
    // system are both collected.
    for (const auto& file : library.fillTheFileArray ({}))
        if (file.getFileName().equalsIgnoreCase ("Default" + Globals::PresetExtention))
            defaults.add (file);

    if (! defaults.isEmpty())
    {
        // The last Default file is edited; any other file of that name (on case-sensitive file
        // systems) receives the same content. A Default that does not decode is skipped.
        std::unique_ptr<juce::XmlElement> edited;
        // The root is copied after editing even when its tag does not match. edited stays null
        // only when this callback never runs.
        PresetFiles::rewritePresetFile (defaults.getLast(), [&] (juce::XmlElement& root)
        {
            if (root.getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile))
            {
                const auto isExtra = [] (const juce::XmlElement& e) { return e.getTagName().equalsIgnoreCase (Globals::pEXTRATree); };
                bool hasExtra = false;
                for (auto* child : root.getChildIterator())
                    hasExtra = hasExtra || isExtra (*child);
                if (! hasExtra)
                    root.createNewChildElement (Globals::pEXTRATree);

                bool widthFound = false, heightFound = false;
                for (auto* child : root.getChildIterator())
                {
                    if (! isExtra (*child))
                        continue;
                    if (firstAttributeIs (*child, Globals::pWindowWidth))
                    {
                        child->setAttribute ("value", (double) w);
                        widthFound = true;
                    }
                    else if (firstAttributeIs (*child, Globals::pWindowHeight))
                    {
                        child->setAttribute ("value", (double) h);
                        heightFound = true;
                    }
                }

                // A missing entry starts at the design size; the next "Set Default Size" stores the current one.
                if (! widthFound)
                {
                    auto* entry = root.createNewChildElement (Globals::pEXTRATree);
                    entry->setAttribute ("id", Globals::pWindowWidth);
                    // These are the design width and height.
                    entry->setAttribute ("value", 265.5);
                }
                if (! heightFound)
                {
                    auto* entry = root.createNewChildElement (Globals::pEXTRATree);
                    entry->setAttribute ("id", Globals::pWindowHeight);
                    entry->setAttribute ("value", 686.5);
                }
            }
            edited = std::make_unique<juce::XmlElement> (root);
        });

        // The copies go to every other Default file, indices 0 to size - 2; the last one was
        // edited above.
        if (edited != nullptr)
            for (int i = 0; i < defaults.size() - 1; ++i)
                PresetFiles::rewritePresetFile (defaults.getReference (i), [&edited] (juce::XmlElement& root) { root = *edited; });
    }

    gui.saveCurrentPluginWindowSize();
    processor.guiRefreshPending = true;
}

void PluginEditor::chooseThemeOption (const juce::String& option)
{
    // The EXTRA state takes the option first because checkTheme reads it back from there. The
    // preset files follow so that loaded presets carry the same option.
    processor.setEXTRAState (option, Globals::pThemeOpt, Globals::pEXTRATree);
    setGlobalThemeOption (option);
    checkTheme();
    processor.guiRefreshPending = true;
}

//==============================================================================
void PluginEditor::displayNoFileFoundMessage()
{
    // The dialog owns the label through setOwned. noFileDialog is a SafePointer, so it reads null
    // once the dialog is gone.
    auto* label = new juce::Label ({}, "File does not exist!");
    label->setSize (300, 200);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colours::whitesmoke);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (label);
    options.dialogTitle = "WARNING";
    options.dialogBackgroundColour = juce::Colours::darkgrey;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    noFileDialog = options.launchAsync();
}

void PluginEditor::openUserGuide (int languageIndex)
{
    // Indices outside 0 to 6 are ignored.
    if (! juce::isPositiveAndBelow (languageIndex, (int) userGuidePaths.size()))
        return;

    const juce::File guide (userGuidePaths[(size_t) languageIndex]);
    if (guide.existsAsFile())
        juce::Process::openDocument (guide.getFullPathName(), {});
    else
        displayNoFileFoundMessage();
}

void PluginEditor::openAboutWindow()
{
    // The snapshot, children included, is taken before any visibility change, so it shows the
    // panel as it was.
    const auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);

    // Visibility follows the old flag. On opening, showRequested is still 0, so the overlay stays
    // hidden until the timer sees the new value 1 and swaps them within 100 ms.
    aboutWindow.setVisible (aboutWindow.showRequested != 0);
    menuButton.setVisible (aboutWindow.showRequested == 0);
    gui.setVisible (aboutWindow.showRequested == 0);
    aboutWindow.showRequested = 1;

    // The copy is the blur's destination and the snapshot its source: a 7-by-7 Gaussian kernel of
    // radius 3 over the whole bounds.
    blurredBackground = snapshot.createCopy();
    juce::ImageConvolutionKernel kernel (7);
    kernel.createGaussianBlur (3.0f);
    kernel.applyToImage (blurredBackground, snapshot, getLocalBounds());
}

void PluginEditor::buildEditorMenu()
{
    // Rebuilt on each press so the theme ticks follow the current option.
    editorMenu.clear();

    juce::PopupMenu guides;
    guides.addItem (guideEnglishItem, "English");
    guides.addItem (guideGermanItem, "German");
    guides.addItem (guideJapaneseItem, "Japanese");

    const auto option = processor.getEXTRAState (Globals::pThemeOpt, Globals::pEXTRATree).toString();
    const bool isNew = option.equalsIgnoreCase (Globals::pNewThemeValue);
    const bool isOld = option.equalsIgnoreCase (Globals::pOldThemeValue);
    juce::PopupMenu themes;
    themes.addItem (themeNewItem, "New", true, isNew);
    themes.addItem (themeOldItem, "Old", true, isOld);
    // Preset is ticked for any option other than new or old, including an empty one.
    themes.addItem (themePresetItem, "Preset", true, ! isNew && ! isOld);

    editorMenu.addItem (aboutItem, "About");
    editorMenu.addSubMenu ("User Guide", guides);
    editorMenu.addItem (setDefaultSizeItem, "Set Default Size");
    editorMenu.addSubMenu ("Theme Settings", themes);
}

void PluginEditor::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        case aboutItem:          openAboutWindow(); break;
        case guideEnglishItem:   openUserGuide (0); break;
        // These are indices into guideLanguages: 2 is DE, 5 is JA.
        case guideGermanItem:    openUserGuide (2); break;
        case guideJapaneseItem:  openUserGuide (5); break;
        case setDefaultSizeItem: setDefaultSize(); break;
        case themeNewItem:       chooseThemeOption (Globals::pNewThemeValue); break;
        case themeOldItem:       chooseThemeOption (Globals::pOldThemeValue); break;
        case themePresetItem:    chooseThemeOption (Globals::pPresetThemeValue); break;
        default: break;
    }
}

void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button != &menuButton)
        return;

    buildEditorMenu();
    juce::Component::SafePointer<PluginEditor> safeThis (this);
    // The menu does not block. Its result arrives after it closes, and a dismissal gives 0, which
    // falls to the default case.
    editorMenu.showMenuAsync (juce::PopupMenu::Options(), [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleMenuResult (result);
    });
}

void PluginEditor::sliderValueChanged (juce::Slider*) {}

void PluginEditor::mouseDown (const juce::MouseEvent& e)
{
    // addMouseListener makes this run for presses on any child, but it only acts while the overlay
    // is requested.
    if (aboutWindow.showRequested == 0)
        return;

    const auto& link = aboutWindow.webLink;
    // A press on the about window's link, tested both by component and by screen position, keeps
    // the overlay open. Any other press asks to close it, and the timer carries that out.
    const bool onLink = e.eventComponent == &link
                        || link.getScreenBounds().contains (e.getScreenPosition().roundToInt());
    if (! onLink)
        aboutWindow.showRequested = 0;
}

void PluginEditor::timerCallback (int timerID)
{
    // Acts only when the requested and shown states differ, so each change is applied once.
    if (timerID != aboutTimer || aboutWindow.showRequested == aboutWindow.shownState)
        return;

    const bool show = aboutWindow.showRequested != 0;
    aboutWindow.setVisible (show);
    menuButton.setVisible (! show);
    gui.setVisible (! show);
    aboutWindow.shownState = aboutWindow.showRequested;
    // The repaint switches paint between the veiled snapshot and the panel artwork.
    repaint();
}

int PluginEditor::getControlParameterIndex (juce::Component& control)
{
    // Maps a control to its parameter index by comparing its component name with the parameter
    // IDs, ignoring case. Unnamed or unmatched controls give -1.
    const auto name = control.getName();
    if (name.isEmpty())
        return -1;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID.equalsIgnoreCase (name))
                return parameter->getParameterIndex();
    return -1;
}
