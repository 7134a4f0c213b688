/*
 * Drives one image-strip toggle button. The constructor cuts a resource strip into frames and
 * picks an off/on pair. drawToggleButton scales the current pair into the control and, on the
 * first paint after each setControlSize, binds this object to the button as a listener. A
 * mouse-down is recorded, and buttonClicked may undo a size-tag press left of its slanted edge.
 * mouseUp starts the momentary-release and blink timers, whose callback switches the button off or
 * alternates the on frame. setLightsOff and changeImageOfLAF choose which frames serve as on and
 * off.
 */
#include "ButtonLAF.h"
#include "Resources.h"

namespace LAFs
{
    namespace
    {
        // Maps a button type to its strip resource. It returns false for none, bypass and unlisted
        // types, which then keep invalid images and draw nothing.
        bool stripFor (ButtonLAF::ButtonTypes type, Resources::Id& id)
        {
            using R = Resources::Id;
            switch (type)
            {
                case ButtonLAF::lampYellow:   id = R::lampYellow;      return true;
                case ButtonLAF::lampGreen:    id = R::lampGreen;       return true;
                case ButtonLAF::oversampling: id = R::keyOversampling; return true;
                case ButtonLAF::theme:        id = R::keyTheme;        return true;
                case ButtonLAF::compareAB:    id = R::keyCompare;      return true;
                case ButtonLAF::copyAB:       id = R::keyCopy;         return true;
                case ButtonLAF::menu:         id = R::keyMenu;         return true;
                case ButtonLAF::save:         id = R::iconSave;        return true;
                case ButtonLAF::saveAs:       id = R::iconSaveAs;      return true;
                case ButtonLAF::previous:     id = R::arrowLeft;       return true;
                case ButtonLAF::next:         id = R::arrowRight;      return true;
                case ButtonLAF::sizeTag:      id = R::tagSize;         return true;
                case ButtonLAF::meterModeIn:  id = R::labelMeterIn;    return true;
                case ButtonLAF::meterModeOut: id = R::labelMeterOut;   return true;
                case ButtonLAF::boostEngine:  id = R::keyBoostEngine;  return true;
                case ButtonLAF::none:
                case ButtonLAF::bypass:
                default: return false;
            }
        }
    }

    ButtonLAF::ButtonLAF (ButtonTypes t, bool blink, bool isMomentary)
        : type (t), blinkOnRelease (blink), momentary (isMomentary)
    {
        // The copy key's strip holds two off/on pairs (four frames), chosen by changeImageOfLAF;
        // every other strip holds one pair.
        frameCount = type == copyAB ? 4 : 2;
        Resources::Id id {};
        if (stripFor (type, id))
        {
            stripImage = Resources::loadImage (id);
            frames = Resources::cutFrames (stripImage, frameCount);
        }
        // With a missing or short strip both images stay invalid, and drawToggleButton returns
        // early.
        if (frames.size() >= 2)
        {
            offImage = frames.getReference (0);
            onImage = frames.getReference (1);
        }
    }

    ButtonLAF::~ButtonLAF()
    {
        stopTimer (momentaryTimer);
        stopTimer (blinkTimer);
        // Detaches only while the button still exists; the SafePointer becomes null once the
        // button is deleted.
        if (attachedButton != nullptr)
        {
            attachedButton->removeListener (this);
            attachedButton->removeMouseListener (this);
        }
    }

    void ButtonLAF::setControlSize (float width, float height)
    {
        // hitSize[1] also serves as the threshold of the size tag's slanted edge in buttonClicked.
        hitSize[0] = drawSize[0] = width;
        hitSize[1] = drawSize[1] = height;
        drawCentre[0] = width / 2.0f;
        drawCentre[1] = height / 2.0f;
        // Makes the next drawToggleButton call bindTo again.
        needsBinding = true;
    }

    void ButtonLAF::setLightsOff (int off)
    {
        if (frames.size() >= 2)
        {
            offImage = frames.getReference (0);
            // With lights off both states use frame 0, so toggling shows no visible change.
            onImage = frames.getReference (off != 0 ? 0 : 1);
        }
        if (attachedButton != nullptr && type != none)
            attachedButton->repaint();
    }

    void ButtonLAF::changeImageOfLAF (ButtonTypes typeOfCaller, int which)
    {
        // Acts only when both the caller and this object are the copy key and all four frames
        // exist.
        if (typeOfCaller != copyAB || type != copyAB || frames.size() < 4)
            return;
        // A non-zero which selects frames 2 and 3; zero selects frames 0 and 1.
        offImage = frames.getReference (which != 0 ? 2 : 0);
        onImage = frames.getReference (which != 0 ? 3 : 1);
    }

    void ButtonLAF::bindTo (juce::Button& button)
    {
        attachedButton = &button;
        button.addMouseListener (this, false);
        button.addListener (this);
        needsBinding = false;
    }

    void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
    {
        if (needsBinding)
            bindTo (button);

        // The bounds are centred on drawCentre, which setControlSize puts at half the size; a
        // 60x40 control gives (0, 0, 60, 40).
        drawBounds = { drawCentre[0] - drawSize[0] / 2.0f, drawCentre[1] - drawSize[1] / 2.0f, drawSize[0], drawSize[1] };

        const auto& image = button.getToggleState() ? onImage : offImage;
        if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0 || g.isClipEmpty())
            return;

        // Scales the frame to fill drawBounds exactly, without keeping its aspect, and moves it to
        // the bounds' origin; a 120x80 frame in a 60x40 control is scaled by 0.5 both ways.
        g.drawImageTransformed (image, juce::AffineTransform::scale (drawBounds.getWidth() / (float) image.getWidth(),
                                                                     drawBounds.getHeight() / (float) image.getHeight())
                                           .translated (drawBounds.getX(), drawBounds.getY()));
    }

    void ButtonLAF::mouseDown (const juce::MouseEvent& e)
    {
        mouseDownSeen = true;
        mouseDownPos = e.position.roundToInt();
    }

    void ButtonLAF::buttonClicked (juce::Button* button)
    {
        // Ignores clicks that no mouse-down seen here preceded, such as ones triggered from code
        // or the keyboard.
        if (! mouseDownSeen)
            return;

        // The size tag's left edge is slanted: a press left of it does not count.
        if (type == sizeTag && button != nullptr && (float) (mouseDownPos.x + mouseDownPos.y) < hitSize[1])
        {
            // A sum x + y below hitSize[1] lies left of a 45-degree edge. With hitSize[1] = 40, a
            // press at (10, 20) sums to 30, so the toggle is flipped back without notifying
            // listeners.
            button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
            // Read by mouseUp, so this undone press starts no momentary release.
            suppressRelease = true;
        }
        mouseDownSeen = false;
    }

    void ButtonLAF::mouseUp (const juce::MouseEvent&)
    {
        if (momentary)
        {
            // A momentary button turns itself off momentaryMs after release unless its press was
            // undone; the flag is then cleared for the next press.
            if (! suppressRelease)
                startTimer (momentaryTimer, momentaryMs);
            suppressRelease = false;
        }
        if (blinkOnRelease)
        {
            // The blink starts in phase true, so the first tick 500 ms later shows frame 0 as the
            // on image, and later ticks alternate.
            blinkPhase = true;
            startTimer (blinkTimer, 500);
        }
    }

    // The remaining mouse callbacks need no action.
    void ButtonLAF::mouseMove (const juce::MouseEvent&) {}
    void ButtonLAF::mouseEnter (const juce::MouseEvent&) {}
    void ButtonLAF::mouseExit (const juce::MouseEvent&) {}
    void ButtonLAF::mouseDrag (const juce::MouseEvent&) {}
    void ButtonLAF::mouseDoubleClick (const juce::MouseEvent&) {}

    void ButtonLAF::timerCallback (int timerID)
    {
        if (timerID == momentaryTimer)
        {
            // The momentary timer acts once: it switches the button off silently and stops itself.
            if (attachedButton != nullptr)
                attachedButton->setToggleState (false, juce::dontSendNotification);
            stopTimer (momentaryTimer);
        }
        else if (timerID == blinkTimer)
        {
            // Each blink tick swaps the on image between frame 0 and frame 1, then repaints.
            if (frames.size() >= 2)
                onImage = frames.getReference (blinkPhase ? 0 : 1);
            blinkPhase = ! blinkPhase;
            if (attachedButton != nullptr && type != none)
                attachedButton->repaint();
        }
    }
}
