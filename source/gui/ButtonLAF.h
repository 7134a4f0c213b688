#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
    // Companion of one image-based toggle button: its look-and-feel, a listener of its presses and
    // clicks, and the owner of its momentary-release and blink timers. The owner keeps it alive as
    // long as the button (declared before it), sets it as the button's look-and-feel and calls
    // setControlSize after every layout; it binds itself to the button at the next paint.
    class ButtonLAF : public juce::Component,
                      public juce::LookAndFeel_V4,
                      public juce::MultiTimer,
                      public juce::Button::Listener
    {
    public:
        enum ButtonTypes
        {
            none = 0,
            lampYellow = 4,
            bypass = 6,
            lampGreen = 7,
            oversampling = 9,
            theme = 18,
            compareAB = 19,
            copyAB = 20,
            menu = 21,
            save = 25,
            saveAs = 26,
            previous = 27,
            next = 28,
            sizeTag = 29,
            meterModeIn = 48,
            meterModeOut = 49,
            boostEngine = 50
        };

        enum TimerIds { momentaryTimer = 3, blinkTimer = 4 };

        ButtonLAF (ButtonTypes type, bool blinkOnRelease, bool momentary);
        ~ButtonLAF() override;

        // The button's current size in pixels; the next paint binds again.
        void setControlSize (float width, float height);

        // Non-zero: the button looks unlit in both states.
        void setLightsOff (int off);

        // Copy key only: which non-zero shows the pair that copies to A, zero the pair that copies to B.
        void changeImageOfLAF (ButtonTypes typeOfCaller, int which);

        // How long a momentary button stays on after its release (300 ms unless changed).
        void setMomentaryMs (int milliseconds) noexcept   { momentaryMs = juce::jmax (1, milliseconds); }

        ButtonTypes getType() const noexcept                       { return type; }
        const juce::Array<juce::Image>& getFrames() const noexcept { return frames; }
        const juce::Image& getOnImage() const noexcept             { return onImage; }
        const juce::Image& getOffImage() const noexcept            { return offImage; }
        juce::Button* getAttachedButton() const noexcept           { return attachedButton.getComponent(); }

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

        void timerCallback (int timerID) override;
        void buttonClicked (juce::Button*) override;

    private:
        void bindTo (juce::Button&);

        ButtonTypes type;
        bool blinkPhase = true;
        bool blinkOnRelease;
        bool suppressRelease = false;
        // Safe both ways: normally the button goes first, and then there is nothing to detach from.
        juce::Component::SafePointer<juce::Button> attachedButton;
        bool momentary;
        int frameCount = 2;
        juce::Array<juce::Image> frames;
        juce::Image stripImage;
        juce::Image onImage, offImage;
        juce::Rectangle<float> drawBounds;
        float hitSize[2] { 90.0f, 90.0f };
        float drawSize[2] { 0.0f, 0.0f };
        float drawCentre[2] { 0.0f, 0.0f };
        bool needsBinding = true;
        int momentaryMs = 300;
        juce::Point<int> mouseDownPos;
        bool mouseDownSeen = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
    };
}
