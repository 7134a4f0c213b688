/*
 * Draws sliders from embedded image strips. Knobs and levers show one frame of a vertical strip,
 * chosen by the slider's proportion. The low- and high-pass types draw a 2×2 grid of buttons from
 * separate two-frame images and treat the slider value as a filter step. The constructor loads the
 * images for its type, and setControlSize records the size that drawing, layout and hit tests use.
 * The next draw then binds the look-and-feel to its slider as a value, mouse and key listener. The
 * value read-out label from createSliderTextBox fades in and out through three timers, driven by
 * hover, clicks and value changes.
 */
#include "SliderLAF.h"
#include "PanelLayout.h"
#include "Resources.h"

#include <cmath>

namespace LAFs
{
    namespace
    {
        // The frame counts match the frames column of Resources::images for the same id.
        struct StripOfType { Resources::Id id; int frames; };

        // Returns false for none and the two grid types, which draw no strip, so the constructor
        // leaves frames empty for them.
        bool stripFor (SliderLAF::SliderTypes type, StripOfType& strip)
        {
            switch (type)
            {
                case SliderLAF::outputKnob:      strip = { Resources::Id::knobOrange, 141 };    return true;
                case SliderLAF::biasKnob:        strip = { Resources::Id::knobRed, 141 };       return true;
                case SliderLAF::frequencyKnob:   strip = { Resources::Id::knobLightBlue, 7 };   return true;
                case SliderLAF::gainKnob:        strip = { Resources::Id::knobDarkBlue, 11 };   return true;
                case SliderLAF::lowShapeSwitch:  strip = { Resources::Id::leverLowShape, 2 };   return true;
                case SliderLAF::highShapeSwitch: strip = { Resources::Id::leverHighShape, 2 };  return true;
                case SliderLAF::gainRangeSwitch: strip = { Resources::Id::leverGainRange, 3 };  return true;
                case SliderLAF::none:
                case SliderLAF::lowPassButtons:
                case SliderLAF::highPassButtons:
                default: return false;
            }
        }

        // Grid buttons in the order top-left, top-right, bottom-left, bottom-right.
        constexpr Resources::Id lowPassButtonIds[4]  { Resources::Id::buttonLowPass15k, Resources::Id::buttonLowPass8k,
                                                       Resources::Id::buttonLowPass3k,  Resources::Id::buttonLowPass800 };
        // Array index i is also the cell index in drawGrid and gridButtonAt: row * 2 + column.
        constexpr Resources::Id highPassButtonIds[4] { Resources::Id::buttonHighPass30, Resources::Id::buttonHighPass50,
                                                       Resources::Id::buttonHighPass80, Resources::Id::buttonHighPass120 };
        // The filter step each grid button selects.
        constexpr int lowPassSteps[4]  { 3, 2, 1, 0 };
        // Each type's off value is the one step outside its buttons' set (see offStep): 4 for
        // low-pass, 0 for high-pass. For example, the low-pass top-left button (15K) selects step
        // 3, and its bottom-right button (800) selects step 0.
        constexpr int highPassSteps[4] { 1, 2, 3, 4 };

        // Column widths as fractions of the grid's width; leftColumnShare and rightColumnShare
        // decide which side gets the narrow column.
        constexpr float narrowShare = 0.4606f;   // 76 of 165 pixels
        constexpr float wideShare = 0.575757f;   // 95 of 165 pixels
    }

    SliderLAF::SliderLAF (SliderTypes t, SliderModes m) : mode (m), type (t)
    {
        if (type == lowPassButtons || type == highPassButtons)
        {
            const auto* ids = type == lowPassButtons ? lowPassButtonIds : highPassButtonIds;
            for (size_t i = 0; i < 4; ++i)
            {
                // A missing image leaves that button's list empty, and drawGrid skips any list
                // with fewer than two frames.
                const auto image = Resources::loadImage (ids[i]);
                if (! image.isValid())
                    continue;
                // Frames of fixed size: the wide or the narrow button, one above the other.
                const int width = image.getWidth() >= 95 ? 95 : 76;
                buttonFrames[i].add (image.getClippedImage ({ 0, 0, width, 100 }));
                buttonFrames[i].add (image.getClippedImage ({ 0, 100, width, 100 }));
            }
            return;
        }

        StripOfType strip {};
        if (stripFor (type, strip))
        {
            frameCount = strip.frames;
            // If the image is missing, cutFrames returns an empty list, and drawKnob then draws
            // nothing.
            frames = Resources::cutFrames (Resources::loadImage (strip.id), frameCount);
        }
    }

    SliderLAF::~SliderLAF()
    {
        // Stops all three timers and detaches from the slider and the label, so none of them calls
        // into this object after it is gone.
        stopTimer (fadeInTimer);
        stopTimer (fadeOutTimer);
        stopTimer (holdTimer);
        if (attachedSlider != nullptr)
        {
            attachedSlider->removeListener (this);
            attachedSlider->removeMouseListener (this);
            attachedSlider->removeKeyListener (this);
        }
        if (auto* label = valueLabel.getComponent())
            label->removeListener (this);
    }

    void SliderLAF::setControlSize (float width, float height)
    {
        drawBasis = { width, height };
        drawCentre = { width / 2.0f, height / 2.0f };
        layoutSize = { width, height };
        // Makes the next drawRotarySlider call bindTo, which applies the new size to the text box
        // and the lever's drag distance.
        needsBinding = true;

        if (type == lowShapeSwitch || type == highShapeSwitch || type == gainRangeSwitch)
        {
            if (attachedSlider != nullptr)
                attachedSlider->setMouseDragSensitivity (juce::jmax (1, (int) (width * 0.5f)));
            showValueLabel = false;
        }
        else if (type == frequencyKnob)
        {
            showValueLabel = false;
        }
        else if (type == gainKnob)
        {
            // The gain knob's read-out appears on value changes and clicks rather than on hover.
            valueOnChange = 1;
        }
    }

    void SliderLAF::setLightsOff (bool off)
    {
        lightsOff = off ? 1 : 0;
        // lightsOff is read only by drawGrid, where it draws every button unlit while the value
        // stays as it is.
        if (attachedSlider != nullptr && type != none)
            attachedSlider->repaint();
    }

    //==============================================================================
    void SliderLAF::bindTo (juce::Slider& slider)
    {
        attachedSlider = &slider;
        slider.addListener (this);
        slider.addMouseListener (this, false);
        slider.addKeyListener (this);

        // The lever's drag distance follows its width; the size may have arrived before the slider.
        if ((type == lowShapeSwitch || type == highShapeSwitch || type == gainRangeSwitch) && layoutSize.w > 0.0f)
            slider.setMouseDragSensitivity (juce::jmax (1, (int) (layoutSize.w * 0.5f)));

        if (mode == buttonGrid)
        {
            // The grid changes only through presses on its buttons, never by dragging.
            slider.onDragStart = [this]
            {
                if (attachedSlider != nullptr && type != none)
                    attachedSlider->setEnabled (false);
            };
            if (valueLabel != nullptr && showValueLabel)
                valueLabel->setVisible (false);
            needsBinding = false;
            // Sets buttonLit from the current value, so the grid's flags are right before the
            // first press.
            followValue();
        }
        else
        {
            // The placement of the box itself comes from getSliderLayout.
            slider.setTextBoxStyle (showValueLabel ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false,
                                    (int) layoutSize.w, (int) (layoutSize.h * 0.01f));
            if (valueLabel != nullptr && showValueLabel)
                valueLabel->setAlpha (0.0f);
        }
        needsBinding = false;
    }

    void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                      float, float, juce::Slider& slider)
    {
        // Binding waits for the first draw, since that is where this look-and-feel first receives
        // its slider.
        if (needsBinding)
            bindTo (slider);

        if (mode == buttonGrid)
            drawGrid (g, slider);
        else
            drawKnob (g, sliderPosProportional);
    }

    void SliderLAF::drawKnob (juce::Graphics& g, float proportion)
    {
        float drawW = 0.0f, drawH = 0.0f;
        // Before setControlSize, all sizes are zero, so drawW and drawH stay 0 and the early
        // return below skips drawing.
        const bool unsized = drawBasis.w == 0.0f && drawBasis.h == 0.0f && drawCentre.w == 0.0f && drawCentre.h == 0.0f;
        if (! unsized && ! frames.isEmpty() && frames.getReference (0).getWidth() > 0)
        {
            drawW = drawBasis.w;
            // Keeps the frame's aspect ratio. Knob frames are 111 × 111 (15651 / 141), so a
            // 100-wide control draws a face 100 high.
            drawH = drawW * (float) frames.getReference (0).getHeight() / (float) frames.getReference (0).getWidth();
        }

        // The knob face sits in the upper part of the tall knobs, above the read-out.
        const float k = (type == outputKnob || type == biasKnob) ? 0.74f : (type == gainKnob ? 0.75f : 1.0f);
        drawBounds = { drawCentre.w - drawW / 2.0f, drawCentre.h * k - drawH / 2.0f, drawW, drawH };

        // Maps proportion 0–1 onto frames 0 to frameCount − 1, rounding halves away from zero. For
        // example, 141 frames at 0.5 give frame 70, and 11 frames at 0.25 give 2.5, which rounds
        // to 3.
        currentFrame = (int) std::round ((double) (frameCount - 1) * (double) proportion);
        // An empty frame list (missing image), a zero size or a proportion outside 0–1 ends here
        // without drawing.
        if (! juce::isPositiveAndBelow (currentFrame, frames.size()) || drawW <= 0.0f || drawH <= 0.0f)
            return;

        g.drawImage (frames.getReference (currentFrame), { drawBounds[0], drawBounds[1], drawBounds[2], drawBounds[3] },
                     juce::RectanglePlacement::stretchToFit);
    }

    // Low-pass puts its 76-wide buttons (15K, 3K) in the left column, while high-pass puts its
    // 95-wide ones (30, 80) there.
    float SliderLAF::leftColumnShare() const noexcept  { return type == lowPassButtons ? narrowShare : wideShare; }
    float SliderLAF::rightColumnShare() const noexcept { return type == lowPassButtons ? wideShare : narrowShare; }
    int SliderLAF::offStep() const noexcept            { return type == lowPassButtons ? 4 : 0; }

    int SliderLAF::stepOfGridButton (int index) const noexcept
    {
        index = juce::jlimit (0, 3, index);
        return type == lowPassButtons ? lowPassSteps[index] : highPassSteps[index];
    }

    // The off step matches no button, so it gives -1 and no cell is lit.
    int SliderLAF::litGridButtonFor (int value) const noexcept
    {
        if (type != lowPassButtons && type != highPassButtons)
            return -1;
        for (int i = 0; i < 4; ++i)
            if (stepOfGridButton (i) == value)
                return i;
        return -1;   // the filter is off
    }

    void SliderLAF::drawGrid (juce::Graphics& g, juce::Slider& slider)
    {
        const float w = layoutSize.w, h = layoutSize.h;
        const float c = leftColumnShare(), d = rightColumnShare();
        const juce::Rectangle<float> cells[4] { { 0.0f, 0.0f, c * w, h / 2.0f },
                                                { c * w, 0.0f, d * w, h / 2.0f },
                                                { 0.0f, h / 2.0f, c * w, h / 2.0f },
                                                { c * w, h / 2.0f, d * w, h / 2.0f } };
        // The lit cell comes from the slider value, not from buttonLit, so drawing always shows
        // the current step.
        const int lit = litGridButtonFor ((int) slider.getValue());
        for (int i = 0; i < 4; ++i)
        {
            const auto& buttonFrameList = buttonFrames[(size_t) i];
            if (buttonFrameList.size() < 2)
                continue;
            const bool showLit = i == lit && lightsOff == 0;
            g.drawImage (buttonFrameList.getReference (showLit ? 1 : 0), cells[i], juce::RectanglePlacement::stretchToFit);
        }
    }

    // Returns -1 outside the grid or beyond the two columns' combined width. For example, in a
    // 165-wide low-pass grid the left column ends at x = 76, so a point at (80, lower half) gives
    // column 1, row 1, which is index 3 (step 0).
    int SliderLAF::gridButtonAt (juce::Point<int> p) const noexcept
    {
        const float w = layoutSize.w, h = layoutSize.h;
        const float c = leftColumnShare(), d = rightColumnShare();
        const float x = (float) p.x, y = (float) p.y;
        int column = -1, row = -1;
        if (x >= 0.0f && x < c * w)             column = 0;
        else if (x >= c * w && x < (c + d) * w) column = 1;
        if (y >= 0.0f && y < h / 2.0f)          row = 0;
        else if (y >= h / 2.0f && y < h)        row = 1;
        return column < 0 || row < 0 ? -1 : row * 2 + column;
    }

    void SliderLAF::pressGrid (juce::Point<int> position)
    {
        const int index = gridButtonAt (position);
        if (index < 0 || attachedSlider == nullptr)
            return;

        // A press on the lit button switches the filter off, on any other button selects its step.
        const int step = buttonLit[(size_t) index] == 0 ? stepOfGridButton (index) : offStep();
        // The notification is asynchronous, so the followValue call from sliderValueChanged
        // recomputes buttonLit later; the flags set below cover the time in between.
        attachedSlider->setValue ((double) step, juce::sendNotificationAsync);
        const int flag = buttonLit[(size_t) index] == 0 ? 1 : 0;
        buttonLit = {};
        buttonLit[(size_t) index] = flag;
    }

    //==============================================================================
    void SliderLAF::mouseDown (const juce::MouseEvent& e)
    {
        // Each press sets which modifier swaps the drag into velocity mode: Ctrl for the left
        // button, the right-button flag for the right button.
        if (attachedSlider != nullptr)
        {
            // Ctrl-drag or a right-button drag moves the knob slowly.
            if (e.mods.isLeftButtonDown())
                attachedSlider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::ctrlModifier);
            else if (e.mods.isRightButtonDown())
                attachedSlider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);
        }

        if (mode == buttonGrid)
            pressGrid (e.getPosition());

        // The gain knob shows its refreshed text at full opacity at once. The fade-in timer then
        // finds alpha already at 1, stops, and hands over to the hold timer, which leads to a
        // fade-out.
        if (type == gainKnob && attachedSlider != nullptr)
        {
            attachedSlider->updateText();
            if (valueOnChange != 0)
            {
                if (valueLabel != nullptr)
                    valueLabel->setAlpha (1.0f);
                stopTimer (fadeOutTimer);
                startTimer (fadeInTimer, 25);
            }
        }
    }

    void SliderLAF::mouseEnter (const juce::MouseEvent&)
    {
        // Only read-outs shown on hover react to the pointer: they fade in on entry, and mouseExit
        // starts the hold before fading out.
        if (valueOnChange == 0)
        {
            stopTimer (fadeOutTimer);
            startTimer (fadeInTimer, 25);
        }
    }

    void SliderLAF::mouseMove (const juce::MouseEvent&)
    {
        // A fade-in that is already running is left alone, so moving the pointer never restarts
        // it.
        if (valueOnChange == 0 && ! isTimerRunning (fadeInTimer))
        {
            stopTimer (fadeOutTimer);
            startTimer (fadeInTimer, 25);
        }
    }

    void SliderLAF::mouseExit (const juce::MouseEvent&)
    {
        // After 1000 ms, the hold timer fades the read-out out, but only once neither the slider
        // nor the label is pointed at and the label is not being edited.
        if (valueOnChange == 0)
            startTimer (holdTimer, 1000);
    }

    void SliderLAF::mouseDrag (const juce::MouseEvent&) {}
    void SliderLAF::mouseUp (const juce::MouseEvent&) {}
    void SliderLAF::mouseDoubleClick (const juce::MouseEvent&) {}

    // The grid's lit flags always show the filter's step, whatever set it: a press, the mouse
    // wheel, host automation, a preset load or an A/B switch.
    void SliderLAF::followValue()
    {
        if (mode != buttonGrid || attachedSlider == nullptr)
            return;
        buttonLit = {};
        const int lit = litGridButtonFor ((int) attachedSlider->getValue());
        if (lit >= 0)
            buttonLit[(size_t) lit] = 1;
    }

    void SliderLAF::sliderValueChanged (juce::Slider*)
    {
        followValue();
        // For change-driven read-outs, every value change restarts the fade-in, which then hands
        // over to the hold timer.
        if (valueOnChange != 0)
        {
            stopTimer (fadeOutTimer);
            startTimer (fadeInTimer, 25);
        }
    }

    bool SliderLAF::keyPressed (const juce::KeyPress&, juce::Component*)
    {
        // Keeps the modifier state fresh for Ctrl-drag; the key itself travels on.
        juce::ModifierKeys::getCurrentModifiersRealtime();
        return false;
    }

    //==============================================================================
    void SliderLAF::timerCallback (int timerID)
    {
        auto* label = valueLabel.getComponent();
        if (attachedSlider == nullptr || type == none || label == nullptr || ! showValueLabel)
            return;

        // The label accepts clicks into editing only while it is at least faintly visible, so a
        // faded-out read-out cannot be edited.
        label->setEditable (label->getAlpha() >= 0.01f, false, false);

        switch (timerID)
        {
            case fadeInTimer:
            {
                // Fading in rises 0.2 every 25 ms, five ticks from 0 to full. Fading out (below)
                // falls 0.1 every 50 ms, about half a second.
                label->setAlpha (juce::jmin (1.0f, label->getAlpha() + 0.2f));
                if (label->getAlpha() >= 1.0f)
                {
                    stopTimer (fadeInTimer);
                    if (valueOnChange != 0)
                        startTimer (holdTimer, 1000);
                }
                break;
            }
            case holdTimer:
            {
                const bool pointedAt = attachedSlider->isMouseOverOrDragging() || label->isMouseOverOrDragging();
                // Change-driven read-outs always fade after one hold. Hover read-outs are checked
                // again every second until the pointer has left and editing has ended.
                if (valueOnChange != 0 || (! pointedAt && ! label->isBeingEdited()))
                {
                    stopTimer (holdTimer);
                    startTimer (fadeOutTimer, 50);
                }
                break;
            }
            case fadeOutTimer:
            {
                label->setAlpha (juce::jmax (0.0f, label->getAlpha() - 0.1f));
                if (label->getAlpha() <= 0.0f)
                {
                    stopTimer (fadeOutTimer);
                    // Once the read-out is fully transparent, any open editor is closed.
                    label->hideEditor (true);
                }
                break;
            }
            default: break;
        }
    }

    //==============================================================================
    juce::Label* SliderLAF::createSliderTextBox (juce::Slider& slider)
    {
        // Keeps the base label and restyles it. valueLabel is checked through getComponent()
        // elsewhere, because the label belongs to the slider.
        auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
        label->setJustificationType (juce::Justification::centred);
        labelFont = labelFontFor (readoutBounds().getHeight());
        label->setFont (labelFont);
        // The read-out sits on a dark field of its own, so it never mixes with the plate's print.
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
        label->setColour (juce::Label::backgroundColourId, readoutBackground);
        label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black);
        label->setColour (juce::Label::outlineColourId, readoutOutline);
        label->setColour (juce::Label::outlineWhenEditingColourId, readoutOutline.brighter (0.6f));
        label->setBorderSize ({ 0, 1, 0, 1 });
        label->addListener (this);
        valueLabel = label;
        return label;
    }

    juce::Font SliderLAF::labelFontFor (int boxHeight) const
    {
        // The font is 86% of the box height, at least 1, and narrowed to 92% width; a 20-pixel box
        // gives a 17.2 font.
        return juce::Font (juce::jmax (1.0f, 0.86f * (float) boxHeight)).withHorizontalScale (0.92f);
    }

    juce::Rectangle<int> SliderLAF::readoutBounds() const
    {
        // Under the knob's face and clear of its printed labels (the plate's layout places both).
        const auto fractions = type == gainKnob ? PanelLayout::gainReadout : PanelLayout::continuousReadout;
        return PanelLayout::fractionOf (juce::Rectangle<int> (0, 0, (int) layoutSize.w, (int) layoutSize.h), fractions);
    }

    juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider&)
    {
        const float w = layoutSize.w, h = layoutSize.h;
        juce::Slider::SliderLayout layout;
        layout.sliderBounds = { 0, 0, (int) w, (int) h };
        if (type == outputKnob || type == biasKnob || type == gainKnob)
        {
            // The three continuous knobs use the plate's read-out position.
            layout.textBoxBounds = readoutBounds();
        }
        else
        {
            // Other types get a box 70% wide and 14% high, centred at mid-width and 92% down. For
            // a 100 × 200 control, that gives a box at (15, 170) of size 70 × 28.
            const int width = (int) (0.7f * w), height = (int) (0.14f * h);
            layout.textBoxBounds = { (int) (0.5f * w) - width / 2, (int) (0.92f * h) - height / 2, width, height };
        }

        // The font follows the box when the window is resized.
        if (auto* label = valueLabel.getComponent())
        {
            const auto font = labelFontFor (layout.textBoxBounds.getHeight());
            // Setting the font only when it differs avoids a repaint on every layout pass.
            if (label->getFont() != font)
            {
                labelFont = font;
                label->setFont (font);
            }
        }
        return layout;
    }

    void SliderLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
    {
        // A typed entry sits on an opaque field, so the plate's print never shows through it. The
        // text's placement and size are set only when they differ, since setting them repaints.
        g.fillAll (juce::Colours::black);
        if (editor.getJustificationType() != juce::Justification::centred)
            editor.setJustification (juce::Justification::centred);
        // The editor's text is 95% of the read-out font's height and narrowed to 88% width.
        const auto font = labelFont.withHeight (labelFont.getHeight() * 0.95f).withHorizontalScale (0.88f);
        if (editor.getFont() != font)
            editor.applyFontToAllText (font);
        juce::ignoreUnused (width, height);
    }

    void SliderLAF::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
    {
        // Uses the same brightened outline as the label's editing outline.
        g.setColour (readoutOutline.brighter (0.6f));
        g.drawRect (0, 0, width, height, 1);
    }

    // The slider's own label handling turns typed text into a value; nothing more to do here.
    void SliderLAF::labelTextChanged (juce::Label*) {}
    void SliderLAF::editorShown (juce::Label*, juce::TextEditor&) {}
    void SliderLAF::editorHidden (juce::Label*, juce::TextEditor&) {}
}
