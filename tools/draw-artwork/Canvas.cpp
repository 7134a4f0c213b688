/*
 * Gives the artwork painters a shared toolkit: tiling value noise, software images, one
 * process-wide typeface, centred and rotated text, polar points, shadows and PNG output. Noise
 * keeps a seeded lattice of random values, and `at` blends them smoothly. `fractal` sums octaves
 * of `at`. The text helpers go through `font`, so `setTypeface` must run before any text is laid
 * out if the embedded face is wanted. The shape helpers draw straight into the caller's Graphics.
 */
#include "Canvas.h"

#include <cmath>

namespace Art
{
    // The lattice holds s*s values in row-major order, and every value comes from one seeded
    // generator, so a given seed always gives the same field.
    Noise::Noise (juce::int64 seed, int s) : size (s), values ((size_t) (s * s))
    {
        juce::Random random (seed);
        for (auto& v : values)
            v = random.nextFloat();
    }

    float Noise::at (float x, float y) const
    {
        const float fx = std::floor (x), fy = std::floor (y);
        // The double modulo wraps negative cells as well, so the noise tiles every `size` units;
        // with size 256, cell -1 maps to 255.
        const int ix = ((int) fx % size + size) % size, iy = ((int) fy % size + size) % size;
        const int jx = (ix + 1) % size, jy = (iy + 1) % size;
        // Smoothstep: its slope is zero at t = 0 and t = 1, so neighbouring cells meet without a
        // crease.
        auto smooth = [] (float t) { return t * t * (3.0f - 2.0f * t); };
        const float tx = smooth (x - fx), ty = smooth (y - fy);
        auto v = [this] (int a, int b) { return values[(size_t) (b * size + a)]; };
        // Bilinear blend: the two corners of each row are mixed by tx, then the two rows are mixed
        // by ty.
        const float top = v (ix, iy) + (v (jx, iy) - v (ix, iy)) * tx;
        const float bottom = v (ix, jy) + (v (jx, jy) - v (ix, jy)) * tx;
        return top + (bottom - top) * ty;
    }

    float Noise::fractal (float x, float y, int octaves) const
    {
        float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
        // Each octave halves the amplitude and scales the coordinates by 2.03, so it reads a finer
        // lattice; with three octaves the weights are 0.5, 0.25 and 0.125.
        for (int i = 0; i < octaves; ++i)
        {
            sum += at (x, y) * amplitude;
            total += amplitude;
            x *= 2.03f; y *= 2.03f;
            amplitude *= 0.5f;
        }
        // Dividing by the summed weights keeps the result in the range of `at`. This needs octaves
        // of at least one, since total stays zero otherwise.
        return sum / total;
    }

    juce::Image newImage (int width, int height)
    {
        // A software image so that the pixels never depend on a graphics driver.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        return image;
    }

    static juce::Typeface::Ptr& typefaceHolder()
    {
        // A function-local static, set by setTypeface and read by every call to `font`.
        static juce::Typeface::Ptr typeface;
        return typeface;
    }

    void setTypeface (juce::Typeface::Ptr t) { typefaceHolder() = t; }

    juce::Font font (float height)
    {
        // With no typeface set, this falls back to the default font at the same height.
        if (auto t = typefaceHolder())
            return juce::Font (t).withHeight (height);
        return juce::Font (height);
    }

    juce::GlyphArrangement centredGlyphs (const juce::String& text, juce::Point<float> centre, float height,
                                          float horizontalScale)
    {
        auto f = font (height).withHorizontalScale (horizontalScale);
        juce::GlyphArrangement glyphs;
        // The text is laid out with its baseline at y = 0, then measured and moved.
        glyphs.addLineOfText (f, text, 0.0f, 0.0f);
        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        // Cap height is taken as 0.72 of the ascent. The baseline is then put half of that below
        // the centre; for an ascent of 18 the cap height is 12.96, and the baseline lands 6.48
        // below centre.
        const float capHeight = f.getAscent() * 0.72f;
        glyphs.moveRangeOfGlyphs (0, -1, centre.x - bounds.getCentreX(), centre.y + capHeight * 0.5f);
        return glyphs;
    }

    void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float height,
                          juce::Colour colour, float horizontalScale)
    {
        auto glyphs = centredGlyphs (text, centre, height, horizontalScale);
        g.setColour (colour);
        glyphs.draw (g);
    }

    void drawVerticalText (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float height,
                           juce::Colour colour)
    {
        juce::Graphics::ScopedSaveState save (g);
        // Rotating by a quarter turn anticlockwise about the centre keeps that point fixed, and
        // the save state undoes the transform on return.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        drawCentredText (g, text, centre, height, colour);
    }

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        // Angle 0 points straight up and angles grow clockwise on screen: pi/2 lands radius to the
        // right, and pi lands below.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    void dropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
    {
        juce::DropShadow (colour, radius, offset).drawForPath (g, path);
    }

    void glow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
    {
        // A glow is a drop shadow with no offset, so the blur spreads evenly round the shape.
        juce::DropShadow (colour, radius, {}).drawForPath (g, path);
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        // Written to a temporary file beside the target and renamed, so a failed run never leaves
        // half an image behind.
        juce::TemporaryFile temp (file);
        {
            juce::FileOutputStream out (temp.getFile());
            // If the stream cannot be opened or the encoding fails, the function returns before
            // the rename, so the target file is left as it was.
            if (! out.openedOk())
                return;
            juce::PNGImageFormat png;
            if (! png.writeImageToStream (image, out))
                return;
        }
        // The rename runs only after the stream's scope has closed it.
        temp.overwriteTargetFileWithTemporary();
    }
}
