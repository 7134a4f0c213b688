#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

namespace LAFs
{
    // Companion of one image-based slider: its look-and-feel, a listener of its mouse, keys and
    // value, and the owner of its value read-out's fade timers. The owner keeps it alive as long as the
    // slider (declared before it), sets it as the slider's look-and-feel and calls setControlSize after
    // every layout; the companion binds itself to the slider at the next paint. It is never shown.
    class SliderLAF : public juce::Component,
                      public juce::LookAndFeel_V4,
                      public juce::MultiTimer,
                      public juce::Label::Listener,
                      public juce::KeyListener,
                      public juce::Slider::Listener
    {
    public:
        enum SliderTypes
        {
            none = 0,
            lowPassButtons = 13,
            highPassButtons = 14,
            outputKnob = 16,
            biasKnob = 17,
            frequencyKnob = 18,
            gainKnob = 19,
            lowShapeSwitch = 24,
            highShapeSwitch = 25,
            gainRangeSwitch = 26
        };

        enum SliderModes { standard = 0, buttonGrid = 1 };

        // The read-out's timers.
        enum TimerIds { fadeInTimer = 0, fadeOutTimer = 1, holdTimer = 2 };

        SliderLAF (SliderTypes type, SliderModes mode);
        ~SliderLAF() override;

        // The control's current size in pixels; the next paint binds again.
        void setControlSize (float width, float height);

        // Draws every grid button unlit (the unit is bypassed); the value is unchanged.
        void setLightsOff (bool off);

        // State the editor and the tests read.
        SliderTypes getType() const noexcept                        { return type; }
        SliderModes getMode() const noexcept                        { return mode; }
        int getFrameCount() const noexcept                          { return frameCount; }
        const juce::Array<juce::Image>& getFrames() const noexcept  { return frames; }
        int getCurrentFrame() const noexcept                        { return currentFrame; }
        int getButtonLit (int index) const noexcept                 { return buttonLit[(size_t) juce::jlimit (0, 3, index)]; }
        bool isShowingValueLabel() const noexcept                   { return showValueLabel; }
        bool isValueShownOnChange() const noexcept                  { return valueOnChange != 0; }
        bool areLightsOff() const noexcept                          { return lightsOff != 0; }
        juce::Slider* getAttachedSlider() const noexcept            { return attachedSlider.getComponent(); }
        juce::Label* getValueLabel() const noexcept                 { return valueLabel.getComponent(); }
        // Which grid button is drawn lit for a slider value (-1 when none), and its frame images.
        int litGridButtonFor (int value) const noexcept;
        const juce::Array<juce::Image>& getGridButtonFrames (int index) const noexcept { return buttonFrames[(size_t) juce::jlimit (0, 3, index)]; }
        // Grid region of a press position (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; -1 outside).
        int gridButtonAt (juce::Point<int> position) const noexcept;

        // Component
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        // LookAndFeel
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        // MultiTimer
        void timerCallback (int timerID) override;

        // Label::Listener
        void labelTextChanged (juce::Label*) override;
        void editorShown (juce::Label*, juce::TextEditor&) override;
        void editorHidden (juce::Label*, juce::TextEditor&) override;

        // KeyListener
        using juce::Component::keyPressed;
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;

        // Slider::Listener
        void sliderValueChanged (juce::Slider*) override;

    private:
        struct Size { float w, h; };

        void bindTo (juce::Slider&);
        void drawGrid (juce::Graphics&, juce::Slider&);
        void drawKnob (juce::Graphics&, float sliderPosProportional);
        void pressGrid (juce::Point<int> position);
        float leftColumnShare() const noexcept;
        float rightColumnShare() const noexcept;
        juce::Rectangle<int> readoutBounds() const;
        juce::Font labelFontFor (int boxHeight) const;
        void followValue();
        int offStep() const noexcept;
        int stepOfGridButton (int index) const noexcept;

        SliderModes mode;
        SliderTypes type;
        bool showValueLabel = true;
        int frameCount = 0;
        juce::Array<juce::Image> frames;
        std::array<float, 4> drawBounds {};
        Size layoutSize { 90.0f, 90.0f };
        Size drawBasis { 0.0f, 0.0f };
        Size drawCentre { 0.0f, 0.0f };
        bool needsBinding = true;
        // The slider owns its text box and may recreate it; a safe pointer never dangles.
        juce::Component::SafePointer<juce::Label> valueLabel;
        // Safe both ways: normally the slider goes first, and then there is nothing to detach from.
        juce::Component::SafePointer<juce::Slider> attachedSlider;
        juce::Font labelFont { 17.0f };
        int currentFrame = -1;
        std::array<int, 4> buttonLit {};
        std::array<juce::Array<juce::Image>, 4> buttonFrames;
        int valueOnChange = 0;
        int lightsOff = 0;

        const juce::Colour readoutBackground { 0xf0101113 }, readoutOutline { 0xff3a3c40 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
    };
}
