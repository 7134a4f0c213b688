#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An invisible overlay on a lever switch: four transparent blocks swallow every press except those
// through a window over the lever itself, so presses on the lever's printed labels reach the
// panel's label targets (which lie above the mask) and presses on the lever's rim do nothing.
class ComponentMask : public juce::Component
{
public:
    enum class Lever { bandShape, gainRange };

    ComponentMask();
    ~ComponentMask() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Places the four blocks inside the mask's current bounds for the given kind of lever.
    void placeBlocks (Lever lever);

    // The part of the mask where presses reach the lever below.
    juce::Rectangle<int> getOpening() const;

    juce::TextButton topBlock, bottomBlock, leftBlock, rightBlock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentMask)
};
