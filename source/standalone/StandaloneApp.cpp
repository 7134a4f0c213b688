// The Standalone application: the plug-in in a window of its own, playing through JACK or ALSA.
// It keeps the framework's plug-in holder (devices, player, saved settings) and replaces the
// framework's window: Kestrin is an audio effect, so its settings offer audio devices only (no MIDI
// inputs), it prefers a running JACK server on a first start, and its window fits the screen's
// work area.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "ScreenWorkArea.h"
#include "WindowFit.h"

namespace
{
    //==============================================================================
    // Audio device choice (no MIDI) and the input mute that keeps a microphone from feeding back.
    class AudioSettings : public juce::Component
    {
    public:
        // The selector offers between zero and the holder's channel counts for inputs and outputs.
        // The four flags hide the MIDI input and output choices, show channels as stereo pairs,
        // and leave the advanced options visible without a button.
        AudioSettings (juce::StandalonePluginHolder& holder)
            : devices (holder.deviceManager, 0, holder.getNumInputChannels(), 0, holder.getNumOutputChannels(),
                       false, false, true, false)
        {
            // The toggle shares the holder's mute value, so it, the title-bar menu item and the
            // unmute button all show and change one state.
            muteInput.getToggleStateValue().referTo (holder.getMuteInputValue());
            addAndMakeVisible (devices);
            addAndMakeVisible (muteInput);
            setSize (500, 420);
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced (8);
            muteInput.setBounds (area.removeFromBottom (28).withTrimmedLeft (160));
            devices.setBounds (area);
        }

    private:
        juce::AudioDeviceSelectorComponent devices;
        juce::ToggleButton muteInput { "Mute audio input" };
    };

    //==============================================================================
    // Holds the editor, scaled when the screen is too small even for its minimum size, and follows
    // the editor's own resizing (its corner) with the window.
    class EditorFrame : public juce::Component, private juce::ComponentListener
    {
    public:
        // The frame owns the editor from here on. Listening to it lets the frame, and with it the
        // window, follow any size the editor takes.
        explicit EditorFrame (juce::AudioProcessorEditor* e) : editor (e)
        {
            addAndMakeVisible (*editor);
            editor->addComponentListener (this);
            follow();
        }

        // The processor is told before the unique pointer deletes the editor, so it stops pointing
        // at an editor that is gone. This needs the processor, and so the holder, to still exist.
        ~EditorFrame() override
        {
            editor->removeComponentListener (this);
            if (auto* processor = editor->getAudioProcessor())
                processor->editorBeingDeleted (editor.get());
        }

        // The editor gets fit.size as its own size and fit.scale as a transform, so its shown size
        // is the two multiplied. A missing constrainer counts as a 1 by 1 minimum.
        void fitInto (juce::Point<int> available)
        {
            juce::Point<int> minimum { 1, 1 };
            if (auto* rules = editor->getConstrainer())
                minimum = { rules->getMinimumWidth(), rules->getMinimumHeight() };
            const auto fit = WindowFit::fitContent ({ editor->getWidth(), editor->getHeight() }, minimum, available);
            editor->setTransform (juce::AffineTransform::scale (fit.scale));
            editor->setSize (fit.size.x, fit.size.y);
            follow();
        }

    private:
        void componentMovedOrResized (juce::Component&, bool, bool) override { follow(); }

        // The shown bounds include the transform, so the frame takes the scaled size. Moving the
        // editor back to the origin keeps that size covering it exactly.
        void follow()
        {
            const auto shown = editor->getBoundsInParent();
            editor->setTopLeftPosition (0, 0);
            setSize (shown.getWidth(), shown.getHeight());
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    //==============================================================================
    // The framework mutes the audio input on a first start, against feedback from a microphone; a
    // button in the title bar says so and unmutes it.
    class StandaloneWindow : public juce::DocumentWindow, private juce::Value::Listener
    {
    public:
        StandaloneWindow (const juce::String& title, juce::PropertySet* settings)
            : DocumentWindow (title, juce::Colours::black, DocumentWindow::minimiseButton | DocumentWindow::closeButton)
        {
            // The title bar is drawn by the window itself, so the Options and Unmute buttons can
            // sit over it. They are added straight to the window, outside its content.
            setUsingNativeTitleBar (false);
            setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
            juce::Component::addAndMakeVisible (optionsButton);
            optionsButton.setTriggeredOnMouseDown (true);
            optionsButton.onClick = [this] { showOptions(); };

            // A first start is one without saved settings, or without a saved audio setup in them.
            // It is read before the holder is made.
            const bool firstStart = settings == nullptr || settings->getXmlValue ("audioSetup") == nullptr;
            holder = std::make_unique<juce::StandalonePluginHolder> (settings, false, juce::String(), nullptr,
                                                                    juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                    false);   // no MIDI devices opened
            // This runs only on a first start, so a device setup that was saved is never
            // overridden.
            if (firstStart)
                preferRunningJackServer();

            inputMuted.referTo (holder->getMuteInputValue());
            inputMuted.addListener (this);
            juce::Component::addChildComponent (unmuteButton);
            unmuteButton.onClick = [this] { inputMuted = false; };
            // Called once by hand to set the button's first visibility, since the listener reports
            // only later changes.
            valueChanged (inputMuted);

            showEditor();
        }

        // Order matters here. The position is stored while the settings exist, and playback stops
        // before the editor goes. The frame is destroyed before the holder because its destructor
        // reaches the holder's processor.
        ~StandaloneWindow() override
        {
            inputMuted.removeListener (this);
            if (auto* props = holder->settings.get())
            {
                props->setValue ("windowX", getX());
                props->setValue ("windowY", getY());
            }
            holder->stopPlaying();
            // The window holds the frame without owning it, so it is detached before the frame is
            // deleted.
            clearContentComponent();
            frame = nullptr;
            holder = nullptr;
        }

        void closeButtonPressed() override
        {
            // Saves the plug-in's state first; the window itself is destroyed later, in the
            // application's shutdown.
            holder->savePluginState();
            juce::JUCEApplicationBase::quit();
        }

        void resized() override
        {
            DocumentWindow::resized();
            optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
            unmuteButton.setBounds (72, 6, 92, getTitleBarHeight() - 8);
        }

        juce::StandalonePluginHolder& getHolder() { return *holder; }

    private:
        void valueChanged (juce::Value&) override { unmuteButton.setVisible ((bool) inputMuted.getValue()); }

        // JACK lists devices only while a server runs: then it is what the studio plays through.
        void preferRunningJackServer()
        {
            auto& manager = holder->deviceManager;
            // getDeviceNames (false) lists output devices. The switch is treated as the user's own
            // choice, so it is saved with the setup.
            for (auto* type : manager.getAvailableDeviceTypes())
                if (type->getTypeName() == "JACK")
                {
                    type->scanForDevices();
                    if (! type->getDeviceNames (false).isEmpty())
                        manager.setCurrentAudioDeviceType ("JACK", true);
                }
        }

        void showEditor()
        {
            auto* processor = holder->processor.get();
            // A processor without its own editor is shown through a generic one; either way the
            // frame takes ownership.
            auto* editor = processor->hasEditor() ? processor->createEditorIfNeeded()
                                                  : new juce::GenericAudioProcessorEditor (*processor);
            frame = std::make_unique<EditorFrame> (editor);
            setContentNonOwned (frame.get(), true);

            // A saved position picks the display it lies on, and otherwise the primary one is
            // used. If neither is found, the window is left unfitted and unplaced.
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            const auto* display = displays.getPrimaryDisplay();
            auto* props = holder->settings.get();
            const bool placed = props != nullptr && props->containsKey ("windowX") && props->containsKey ("windowY");
            if (placed)
                display = displays.getDisplayForPoint ({ props->getIntValue ("windowX"), props->getIntValue ("windowY") });
            if (display == nullptr)
                return;

            auto work = display->userArea;
            // The window manager's area replaces the display's user area where the two overlap.
            // For example, a user area of 0,0 1920x1080 and a hint of 0,32 1920x1048 give 0,32
            // 1920x1048. With no hint or no overlap, the user area is kept.
            const auto managed = windowManagerWorkArea().getIntersection (work);
            if (! managed.isEmpty())
                work = managed;
            const auto border = getContentComponentBorder();
            // The content may use the work area less the window's borders and title bar.
            frame->fitInto ({ work.getWidth() - border.getLeftAndRight(), work.getHeight() - border.getTopAndBottom() });

            // The window is centred on the work area unless a saved position exists.
            // constrainedWithin then moves the bounds, and shrinks them if too large, so the
            // window stays inside the work area.
            auto bounds = getBounds().withCentre (work.getCentre());
            if (placed)
                bounds.setPosition (props->getIntValue ("windowX"), props->getIntValue ("windowY"));
            setBounds (bounds.constrainedWithin (work));
        }

        void showOptions()
        {
            juce::PopupMenu menu;
            menu.addItem ("Audio Settings...", [this] { showAudioSettings(); });
            menu.addItem ("Mute audio input", true, (bool) holder->getMuteInputValue().getValue(),
                          [this] { auto& v = holder->getMuteInputValue(); v = ! (bool) v.getValue(); });
            menu.addSeparator();
            menu.addItem ("Save current state...", [this] { holder->askUserToSaveState(); });
            menu.addItem ("Load a saved state...", [this] { holder->askUserToLoadState(); });
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton));
        }

        void showAudioSettings()
        {
            juce::DialogWindow::LaunchOptions o;
            o.content.setOwned (new AudioSettings (*holder));
            o.dialogTitle = "Audio Settings";
            o.dialogBackgroundColour = o.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
            o.escapeKeyTriggersCloseButton = true;
            o.useNativeTitleBar = true;
            o.resizable = false;
            // The dialog owns the settings component and stays on top whenever this window does.
            if (auto* window = o.launchAsync())
                window->setAlwaysOnTop (isAlwaysOnTop());
        }

        juce::TextButton optionsButton { "Options" };
        juce::TextButton unmuteButton { "Unmute input" };
        juce::Value inputMuted;
        std::unique_ptr<juce::StandalonePluginHolder> holder;
        std::unique_ptr<EditorFrame> frame;
    };

    //==============================================================================
    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.folderName = "~/.config";
            properties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override    { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override           { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            window = std::make_unique<StandaloneWindow> (getApplicationName(), properties.getUserSettings());
            window->setVisible (true);
        }

        void shutdown() override
        {
            // The window's destructor writes its position into the user settings, so the window is
            // destroyed before the settings are saved.
            window = nullptr;
            properties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->getHolder().savePluginState();

            // Open modal windows, such as the audio settings dialog, are dismissed first, and the
            // quit request is retried 100 ms later once they have had time to go. With none open,
            // the application quits at once.
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            else
                quit();
        }

    private:
        juce::ApplicationProperties properties;
        std::unique_ptr<StandaloneWindow> window;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
// The framework's start-up calls this to create the application object.
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
