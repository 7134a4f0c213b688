#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small helpers for driving the image-based controls without a window.
namespace GuiTest
{
    // Paints a component into an image: the first paint binds a companion to its control.
    inline juce::Image paint (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false);
    }

    // Whether two images show the same pixels.
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Address of an image's first pixel: equal for images that share one decoded strip.
    inline const juce::uint8* pixelAddress (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return data.data;
    }

    // The repository root, found upwards from the test binary or the working directory.
    inline juce::File repositoryRoot()
    {
        for (auto start : { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory(),
                            juce::File::getCurrentWorkingDirectory() })
            for (auto dir = start; dir.getParentDirectory() != dir; dir = dir.getParentDirectory())
                if (dir.getChildFile ("source/gui/PanelLayout.h").existsAsFile())
                    return dir;
        return {};
    }
}
