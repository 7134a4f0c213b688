#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

// Small drawing helpers shared by the artwork painters. Everything here is deterministic: noise comes
// from juce::Random with fixed seeds, and the software renderer gives the same pixels on every run.
namespace Art
{
    // Smooth value noise on a fixed lattice.
    class Noise
    {
    public:
        explicit Noise (juce::int64 seed, int size = 256);
        float at (float x, float y) const;                  // about 0 .. 1
        float fractal (float x, float y, int octaves) const; // about 0 .. 1

    private:
        int size;
        std::vector<float> values;
    };

    juce::Image newImage (int width, int height);

    // Fonts from the embedded font file (the generator reads it from disk).
    void setTypeface (juce::Typeface::Ptr);
    juce::Font font (float height);

    // The glyphs of a line of text centred on a point (horizontally on its ink, vertically on the
    // capital height, so digits and letters sit level).
    juce::GlyphArrangement centredGlyphs (const juce::String&, juce::Point<float> centre, float height,
                                          float horizontalScale = 1.0f);

    // Text centred on a point.
    void drawCentredText (juce::Graphics&, const juce::String&, juce::Point<float> centre, float height,
                          juce::Colour, float horizontalScale = 1.0f);

    // Text along a vertical line, reading upwards, centred on a point.
    void drawVerticalText (juce::Graphics&, const juce::String&, juce::Point<float> centre, float height,
                           juce::Colour);

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

    // A soft blurred shadow under a shape.
    void dropShadow (juce::Graphics&, const juce::Path&, juce::Colour, int radius, juce::Point<int> offset);

    // A glow around a shape (lit lamps and buttons).
    void glow (juce::Graphics&, const juce::Path&, juce::Colour, int radius);

    // Draws `frames` frames into one vertical strip, calling paint (g, frameIndex) with the origin at
    // the frame's top-left and the clip set to the frame.
    template <typename Painter>
    juce::Image strip (int width, int frameHeight, int frames, Painter&& paint)
    {
        auto image = newImage (width, frameHeight * frames);
        juce::Graphics g (image);
        for (int i = 0; i < frames; ++i)
        {
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (0, i * frameHeight);
            g.reduceClipRegion (0, 0, width, frameHeight);
            paint (g, i);
        }
        return image;
    }

    void writePng (const juce::Image&, const juce::File&);
}
