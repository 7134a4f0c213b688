#include "ComponentMask.h"

ComponentMask::ComponentMask()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, true);
    for (auto* block : { &topBlock, &bottomBlock, &leftBlock, &rightBlock })
    {
        block->setAlpha (0.0f);
        addAndMakeVisible (block);
    }
}

ComponentMask::~ComponentMask() = default;

void ComponentMask::paint (juce::Graphics&) {}
void ComponentMask::resized() {}

void ComponentMask::placeBlocks (Lever lever)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // Share of the height above the opening and of the opening itself, likewise across.
    const bool shape = lever == Lever::bandShape;
    const float top = (shape ? 0.26f : 0.3f) * h;
    // The shape levers' opening height is formed in double precision, then rounded to float.
    const float opening = shape ? (float) (0.33 * (double) h) : 0.36f * h;
    const float left = (shape ? 0.27f : 0.42f) * w;
    const float across = (shape ? 0.48f : 0.4f) * w;

    topBlock.setBounds (0, 0, (int) w, (int) top);
    bottomBlock.setBounds (0, (int) (top + opening), (int) w, (int) (h - top - opening));
    leftBlock.setBounds (0, 0, (int) left, (int) h);
    rightBlock.setBounds ((int) (left + across), 0, (int) (w - left - across), (int) h);
}

juce::Rectangle<int> ComponentMask::getOpening() const
{
    return juce::Rectangle<int>::leftTopRightBottom (leftBlock.getRight(), topBlock.getBottom(),
                                                     rightBlock.getX(), bottomBlock.getY());
}
