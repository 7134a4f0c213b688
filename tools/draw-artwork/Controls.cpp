/*
 * Paints the control artwork: fluted knobs, lever switches, curve symbols, legends, push buttons,
 * lamps and keys, each in a lit and an unlit form where it has one. Every function paints back to
 * front: shadow first, then the body, then rings, highlights, pointer or text. Moving a step
 * changes what covers what. Angles follow the `polar` convention, with zero pointing up and angles
 * growing clockwise. Light is always taken from the upper left, so gradients run from the top-left
 * corner to the bottom-right. Text goes through the shared font, so it picks up whatever typeface
 * was set before painting.
 */
#include "Controls.h"
#include "Canvas.h"

#include <cmath>

using namespace juce;

namespace Art
{
    namespace
    {
        constexpr float pi = MathConstants<float>::pi;

        // Gold is shared by keyInk and the halo in paintGlowText, so lit key symbols and their
        // glow use the same hue.
        const Colour gold     { 0xffe8b64a };
        const Colour keyGrey  { 0xff8d9095 };

        // The shadow and glow helpers take a Path, so circles that cast shadows are built as paths
        // here.
        Path circle (Point<float> c, float r)
        {
            Path p;
            p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            return p;
        }

        void fillCircle (Graphics& g, Point<float> c, float r) { g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r); }

        // Light comes from the upper left in every image.
        ColourGradient lightGradient (Colour lit, Colour shade, Rectangle<float> area)
        {
            // A linear gradient across the area's diagonal: `lit` at the top-left corner, `shade`
            // at the bottom-right.
            return ColourGradient (lit, area.getX(), area.getY(), shade, area.getRight(), area.getBottom(), false);
        }
    }

    //==============================================================================
    // Knobs: a black fluted skirt with a coloured cap and a white pointer line. Lighting is fixed, so
    // only the pointer, the flutes and the skirt line move from frame to frame.
    void paintKnob (Graphics& g, float size, float angle, const KnobStyle& style)
    {
        // The knob is laid out in a square of side `size`; every radius, width and offset below is
        // a fraction of it.
        const Point<float> c (size * 0.5f, size * 0.5f);
        // For size 100, the skirt radius is 36 and the cap radius is 25.5.
        const float skirtR = size * 0.36f, capR = size * 0.255f;

        // The shadow is drawn first so the skirt covers its inner part. The int casts truncate: at
        // size 100 the blur radius is 7 and the offset is (2, 4).
        dropShadow (g, circle (c, skirtR), Colours::black.withAlpha (0.85f), (int) (size * 0.07f),
                    { (int) (size * 0.02f), (int) (size * 0.045f) });

        // Skirt: dark body, rim light at the top left.
        g.setGradientFill (ColourGradient (Colour (0xff3a3b3e), c.x - skirtR, c.y - skirtR,
                                           Colour (0xff060606), c.x + skirtR * 0.6f, c.y + skirtR, false));
        fillCircle (g, c, skirtR);

        // Flutes around the skirt edge: they turn with the knob.
        const int flutes = 36;
        // The 36 flutes sit 10 degrees apart, and each is offset by the knob angle so the ring
        // turns with it.
        for (int i = 0; i < flutes; ++i)
        {
            const float a = angle + 2.0f * pi * (float) i / (float) flutes;
            // Flutes facing the light are brighter.
            const float facing = 0.5f + 0.5f * std::cos (a + pi * 0.25f);
            // cos(a + pi/4) peaks at a = -pi/4, which points to the upper left under the polar
            // convention; those flutes get up to 80 per cent of the lighter grey.
            g.setColour (Colour (0xff000000).interpolatedWith (Colour (0xff5c5e63), facing * 0.8f).withAlpha (0.9f));
            Path flute;
            // Each flute is a short radial bar from 0.86 to 0.995 of the skirt radius, 1.2 per
            // cent of the size wide.
            flute.addLineSegment ({ polar (c, skirtR * 0.86f, a), polar (c, skirtR * 0.995f, a) }, size * 0.012f);
            g.fillPath (flute);
        }
        g.setColour (Colours::white.withAlpha (0.16f));
        // Inset by half a pixel so the thin rim line stays inside the skirt's edge.
        g.drawEllipse (c.x - skirtR + 0.5f, c.y - skirtR + 0.5f, 2 * skirtR - 1, 2 * skirtR - 1, 0.8f);

        // The skirt's own index line.
        {
            Path line;
            // Starts just outside the cap (1.08 cap radii), so the line shows only on the skirt.
            line.addLineSegment ({ polar (c, capR * 1.08f, angle), polar (c, skirtR * 0.97f, angle) }, size * 0.028f);
            g.setColour (Colour (0xfff2f2ee));
            g.fillPath (line);
        }

        // Cap: coloured, domed by a gradient, with a soft specular spot and machining rings.
        const auto capArea = Rectangle<float> (c.x - capR, c.y - capR, 2 * capR, 2 * capR);
        // Painted after the skirt, so the cap's shadow falls on the skirt.
        dropShadow (g, circle (c, capR), Colours::black.withAlpha (0.7f), (int) (size * 0.03f), { 0, (int) (size * 0.015f) });
        g.setGradientFill (lightGradient (style.cap.brighter (0.45f), style.cap.darker (0.9f), capArea));
        g.fillEllipse (capArea);

        // Five faint rings at 0.18 to 0.90 of the cap radius, alternating black and white at 5 per
        // cent opacity.
        for (int ring = 1; ring < 6; ++ring)
        {
            const float r = capR * (0.18f * (float) ring);
            g.setColour ((ring % 2 == 0 ? Colours::white : Colours::black).withAlpha (0.05f));
            g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 0.6f);
        }

        {
            // A radial gradient, since the last flag is true. It is centred up and left of the cap
            // middle and fades to clear at 0.75 cap radii; its peak opacity comes from
            // style.gloss.
            ColourGradient spec (Colours::white.withAlpha (style.gloss), c.x - capR * 0.38f, c.y - capR * 0.45f,
                                 Colours::white.withAlpha (0.0f), c.x - capR * 0.38f + capR * 0.75f, c.y - capR * 0.45f, true);
            g.setGradientFill (spec);
            g.fillEllipse (capArea);
        }
        g.setColour (Colours::white.withAlpha (0.35f));
        g.drawEllipse (capArea.reduced (0.6f), 0.8f);
        g.setColour (Colours::black.withAlpha (0.35f));
        {
            Path lower;
            // Arc angles share the polar convention, so 0.55 pi to 1.45 pi spans the lower part of
            // the rim, centred on six o'clock; it shades the underside of the cap.
            lower.addCentredArc (c.x, c.y, capR - 0.4f, capR - 0.4f, 0.0f, pi * 0.55f, pi * 1.45f, true);
            g.strokePath (lower, PathStrokeType (1.0f));
        }

        // Pointer on the cap.
        {
            Path pointer;
            // The pointer runs from 0.28 to 0.93 of the cap radius along the same angle as the
            // skirt's index line.
            pointer.addLineSegment ({ polar (c, capR * 0.28f, angle), polar (c, capR * 0.93f, angle) }, size * 0.034f);
            // The pointer's shadow is drawn before its fill so the white line sits on top.
            dropShadow (g, pointer, Colours::black.withAlpha (0.5f), 2, { 0, 1 });
            g.setColour (Colour (0xfffbfbf6));
            g.fillPath (pointer, {});
        }
    }

    //==============================================================================
    // Lever switches: a chrome bat on a hex bushing, seen from the front.
    void paintLever (Graphics& g, Point<float> pivot, float length, int position, float scale)
    {
        // position: -1 down, 0 straight at the viewer, +1 up
        const float nutR = 13.0f * scale;
        Path nut;
        // A six-sided nut, started at an angle of pi/6.
        nut.addPolygon (pivot, 6, nutR, pi / 6.0f);
        dropShadow (g, nut, Colours::black.withAlpha (0.9f), (int) (5 * scale), { 1, 3 });
        g.setGradientFill (ColourGradient (Colour (0xffe8e8ea), pivot.x - nutR, pivot.y - nutR,
                                           Colour (0xff4a4b50), pivot.x + nutR, pivot.y + nutR, false));
        g.fillPath (nut);
        g.setColour (Colours::black.withAlpha (0.5f));
        g.strokePath (nut, PathStrokeType (0.8f));

        const float bushR = 7.5f * scale;
        // This gradient runs dark to light from top-left, the reverse of the nut's.
        g.setGradientFill (ColourGradient (Colour (0xff3a3b3f), pivot.x - bushR, pivot.y - bushR,
                                           Colour (0xffd0d1d4), pivot.x + bushR, pivot.y + bushR, false));
        fillCircle (g, pivot, bushR);

        const float ballR = 6.5f * scale;
        // A centred lever draws only the ball and returns before any bat is built.
        if (position == 0)
        {
            // Pointing at the viewer: only the ball end shows, above the bushing.
            dropShadow (g, circle (pivot, ballR * 1.1f), Colours::black.withAlpha (0.8f), (int) (4 * scale), { 1, 3 });
            g.setGradientFill (ColourGradient (Colours::white, pivot.x - ballR * 0.5f, pivot.y - ballR * 0.5f,
                                               Colour (0xff55565b), pivot.x + ballR, pivot.y + ballR, true));
            fillCircle (g, pivot, ballR * 1.1f);
            return;
        }

        // Screen y grows downwards, so position +1 puts the tip `length` above the pivot and -1
        // below it. Other values scale the reach; 2 doubles it.
        const Point<float> tip (pivot.x, pivot.y - (float) position * length);
        Path bat;
        // The bat tapers from 8 times scale wide at the pivot to 6 times scale at the tip.
        const float baseW = 4.0f * scale, tipW = 3.0f * scale;
        bat.startNewSubPath (pivot.x - baseW, pivot.y);
        bat.lineTo (tip.x - tipW, tip.y);
        bat.lineTo (tip.x + tipW, tip.y);
        bat.lineTo (pivot.x + baseW, pivot.y);
        bat.closeSubPath();
        // The shadow drops further (6 against 4) when the bat points down.
        dropShadow (g, bat, Colours::black.withAlpha (0.8f), (int) (4 * scale), { 2, position > 0 ? 4 : 6 });
        // Both gradient points have y = 0, so the bands run along the bat's length and change only
        // across its base width. The colour stops at 0.3, 0.55 and 0.8 make the chrome streaks.
        ColourGradient chrome (Colour (0xff6d6e73), pivot.x - baseW, 0, Colour (0xff6d6e73), pivot.x + baseW, 0, false);
        chrome.addColour (0.3, Colours::white);
        chrome.addColour (0.55, Colour (0xffb8b9bd));
        chrome.addColour (0.8, Colour (0xff3c3d41));
        g.setGradientFill (chrome);
        g.fillPath (bat);

        // The ball is painted last so it covers the bat's end at the tip.
        dropShadow (g, circle (tip, ballR), Colours::black.withAlpha (0.7f), (int) (3 * scale), { 1, 3 });
        g.setGradientFill (ColourGradient (Colours::white, tip.x - ballR * 0.45f, tip.y - ballR * 0.45f,
                                           Colour (0xff505156), tip.x + ballR, tip.y + ballR, true));
        fillCircle (g, tip, ballR);
    }

    // Curve symbols printed beside the shape levers.
    void paintShapeSymbol (Graphics& g, Rectangle<float> area, ShapeSymbol symbol, bool lit)
    {
        Path p;
        const float x0 = area.getX(), x1 = area.getRight(), top = area.getY(), bottom = area.getBottom();
        const float mid = area.getCentreY();
        switch (symbol)
        {
            case ShapeSymbol::bell:
                // Bell: two cubic curves rise from the bottom corners to the top centre and meet
                // there.
                p.startNewSubPath (x0, bottom);
                p.cubicTo (area.getCentreX() - area.getWidth() * 0.2f, bottom, area.getCentreX() - area.getWidth() * 0.12f, top,
                           area.getCentreX(), top);
                p.cubicTo (area.getCentreX() + area.getWidth() * 0.12f, top, area.getCentreX() + area.getWidth() * 0.2f, bottom,
                           x1, bottom);
                break;
            case ShapeSymbol::lowShelf:
                // Low shelf: flat at the top for the left 30 per cent, an S-curve down between 30
                // and 70 per cent, then flat along the bottom.
                p.startNewSubPath (x0, top);
                p.lineTo (x0 + area.getWidth() * 0.3f, top);
                p.cubicTo (x0 + area.getWidth() * 0.5f, top, x0 + area.getWidth() * 0.5f, bottom, x0 + area.getWidth() * 0.7f, bottom);
                p.lineTo (x1, bottom);
                break;
            case ShapeSymbol::highShelf:
                // High shelf mirrors the low shelf: flat along the bottom, rising to flat along
                // the top.
                p.startNewSubPath (x0, bottom);
                p.lineTo (x0 + area.getWidth() * 0.3f, bottom);
                p.cubicTo (x0 + area.getWidth() * 0.5f, bottom, x0 + area.getWidth() * 0.5f, top, x0 + area.getWidth() * 0.7f, top);
                p.lineTo (x1, top);
                break;
        }
        ignoreUnused (mid);
        if (lit)
        {
            Path outline;
            // Glow needs a filled shape, so the stroke is first turned into an outline path 2.6
            // wide, a little wider than the 2.2 line drawn over it.
            PathStrokeType (2.6f).createStrokedPath (outline, p);
            glow (g, outline, Colour (0xffffb347).withAlpha (0.9f), 6);
            g.setColour (Colour (0xfffff0c8));
            g.strokePath (p, PathStrokeType (2.2f, PathStrokeType::curved, PathStrokeType::rounded));
        }
        else
        {
            g.setColour (Colour (0xff5f5f62));
            g.strokePath (p, PathStrokeType (2.2f, PathStrokeType::curved, PathStrokeType::rounded));
        }
    }

    void paintLegend (Graphics& g, const String& text, Point<float> centre, float height, bool lit)
    {
        if (lit)
        {
            // A halo behind the lit text.
            auto f = font (height);
            Path halo;
            // The halo is the measured string width plus 4, and 0.9 of the height, centred on the
            // text. The font is measured at scale 1, matching drawCentredText's default.
            halo.addRoundedRectangle (centre.x - f.getStringWidthFloat (text) * 0.5f - 2, centre.y - height * 0.45f,
                                      f.getStringWidthFloat (text) + 4, height * 0.9f, height * 0.4f);
            glow (g, halo, Colour (0xffffa030).withAlpha (0.3f), 6);
            drawCentredText (g, text, centre, height, Colour (0xffffc34d));
        }
        else
        {
            drawCentredText (g, text, centre, height, Colour (0xff66676a));
        }
    }

    //==============================================================================
    // Push buttons of the filter grids: a square cap in a black bezel, the legend on the cap.
    void paintPushButton (Graphics& g, int width, int height, const String& legend, Colour capColour,
                          Colour unlitColour, bool lit)
    {
        // For a 60 by 50 button, the bezel is 48 by 36 at (6, 7); the cap inside it is 38 by 26 at
        // (11, 12).
        const auto bezel = Rectangle<float> (0, 0, (float) width, (float) height).reduced (6.0f, 7.0f);
        Path bezelPath;
        bezelPath.addRoundedRectangle (bezel, 5.0f);
        // The bezel gradient is vertical, dark at the top and lighter at the bottom.
        g.setGradientFill (ColourGradient (Colour (0xff050505), 0, bezel.getY(), Colour (0xff2a2a2c), 0, bezel.getBottom(), false));
        g.fillPath (bezelPath);
        g.setColour (Colours::white.withAlpha (0.12f));
        // The white outline is moved down 0.8 so it shows mainly along the bezel's lower edge.
        g.drawRoundedRectangle (bezel.translated (0, 0.8f), 5.0f, 0.8f);

        const auto cap = bezel.reduced (5.0f, 5.0f);
        Path capPath;
        capPath.addRoundedRectangle (cap, 3.5f);
        dropShadow (g, capPath, Colours::black, 4, { 0, 2 });

        // Unlit caps use their own colour and a deeper shade (0.6 against 0.35), so they read
        // darker.
        const Colour base = lit ? capColour : unlitColour;
        g.setGradientFill (ColourGradient (base.brighter (lit ? 0.35f : 0.25f), cap.getX(), cap.getY(),
                                           base.darker (lit ? 0.35f : 0.6f), cap.getRight(), cap.getBottom(), false));
        g.fillPath (capPath);

        if (lit)
        {
            // Light from inside the cap: bright centre, falling off to the edges.
            ColourGradient inner (Colours::white.withAlpha (0.45f), cap.getCentreX(), cap.getCentreY(),
                                  Colours::white.withAlpha (0.0f), cap.getRight(), cap.getCentreY(), true);
            g.setGradientFill (inner);
            g.fillPath (capPath);
        }

        // Top edge highlight and bottom edge shade give the cap its thickness.
        g.setColour (Colours::white.withAlpha (lit ? 0.5f : 0.22f));
        // Both edge lines stop 3 pixels short of each side so they stay clear of the 3.5 corner
        // radius.
        g.drawLine (cap.getX() + 3, cap.getY() + 0.8f, cap.getRight() - 3, cap.getY() + 0.8f, 1.0f);
        g.setColour (Colours::black.withAlpha (0.4f));
        g.drawLine (cap.getX() + 3, cap.getBottom() - 0.8f, cap.getRight() - 3, cap.getBottom() - 0.8f, 1.0f);

        // The legend height takes the smaller of the two limits; a 38 by 26 cap gives min(8.84,
        // 15.96) = 8.84.
        const float textH = jmin (cap.getHeight() * 0.34f, cap.getWidth() * 0.42f);
        drawCentredText (g, legend, cap.getCentre(), textH,
                         lit ? Colours::black.withAlpha (0.82f) : Colours::black.withAlpha (0.7f));
    }

    //==============================================================================
    // Lamps: a chrome bezel holding a domed lens.
    void paintLamp (Graphics& g, int width, Colour lensColour, bool lit)
    {
        // The lamp is centred across the width but sits at a fixed y of 36, so its 25-radius bezel
        // spans y 11 to 61 whatever the frame height.
        const Point<float> c ((float) width * 0.5f, 36.0f);
        const float bezelR = 25.0f, lensR = 18.0f;
        dropShadow (g, circle (c, bezelR), Colours::black, 6, { 1, 4 });
        g.setGradientFill (ColourGradient (Colour (0xfff0f0f2), c.x - bezelR, c.y - bezelR,
                                           Colour (0xff3c3d41), c.x + bezelR, c.y + bezelR, false));
        fillCircle (g, c, bezelR);
        // The inner ring is 4 pixels smaller with the gradient reversed, leaving a lit chrome band
        // round the outside.
        g.setGradientFill (ColourGradient (Colour (0xff2d2e31), c.x - bezelR, c.y - bezelR,
                                           Colour (0xffcfd0d3), c.x + bezelR, c.y + bezelR, false));
        fillCircle (g, c, bezelR - 4.0f);

        if (lit)
        {
            // The glow is drawn before the lens, so the lens covers its inner part and only the
            // halo beyond the edge shows.
            glow (g, circle (c, lensR), lensColour.withAlpha (0.95f), 12);
            g.setGradientFill (ColourGradient (Colours::white, c.x - 3, c.y - 4, lensColour.darker (0.15f), c.x + lensR, c.y + lensR, true));
        }
        else
        {
            // Unlit, the lens is darkened and desaturated, so its colour stays recognisable
            // without looking lit.
            g.setGradientFill (ColourGradient (lensColour.darker (1.6f).withMultipliedSaturation (0.7f), c.x - 4, c.y - 5,
                                               lensColour.darker (3.5f), c.x + lensR, c.y + lensR, true));
        }
        fillCircle (g, c, lensR);

        // Fresnel rings in the lens.
        for (int ring = 1; ring <= 4; ++ring)
        {
            // Four rings at 0.22 to 0.88 of the lens radius.
            const float r = lensR * 0.22f * (float) ring;
            g.setColour ((lit ? Colours::white : Colours::black).withAlpha (lit ? 0.18f : 0.25f));
            g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 0.7f);
        }
        // Reflection of the room light on the dome.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (lit ? 0.7f : 0.45f), c.x - 6, c.y - 10,
                                           Colours::white.withAlpha (0.0f), c.x - 6, c.y + 2, false));
        // A 13 by 8 highlight at the lens's upper left; with the centre at y 36 it spans y 21 to
        // 29, matching its gradient.
        g.fillEllipse (c.x - 11, c.y - 15, 13, 8);
    }

    //==============================================================================
    // Keys of the bottom row and the preset bar: a small dark rounded key whose symbol is grey or gold.
    void paintKeyBody (Graphics& g, Rectangle<float> area)
    {
        Path body;
        body.addRoundedRectangle (area, 4.0f);
        dropShadow (g, body, Colours::black, 3, { 0, 2 });
        // A vertical gradient, lighter at the top of the key.
        g.setGradientFill (ColourGradient (Colour (0xff3b3c40), 0, area.getY(), Colour (0xff17181a), 0, area.getBottom(), false));
        g.fillPath (body);
        g.setColour (Colours::white.withAlpha (0.18f));
        g.drawLine (area.getX() + 3, area.getY() + 0.7f, area.getRight() - 3, area.getY() + 0.7f, 0.9f);
        g.setColour (Colours::black);
        // The black outline is drawn last so it trims the soft edge left by the fill.
        g.drawRoundedRectangle (area, 4.0f, 0.8f);
    }

    Colour keyInk (bool lit) { return lit ? gold : keyGrey; }

    void paintGlowText (Graphics& g, const String& text, Point<float> centre, float height, bool lit,
                        float horizontalScale)
    {
        if (lit)
        {
            auto f = font (height).withHorizontalScale (horizontalScale);
            Path halo;
            // The halo width comes from the same font and scale that drawCentredText uses, so the
            // glow matches the printed text.
            const float w = f.getStringWidthFloat (text);
            halo.addRoundedRectangle (centre.x - w * 0.5f, centre.y - height * 0.35f, w, height * 0.7f, height * 0.3f);
            glow (g, halo, gold.withAlpha (0.45f), 5);
        }
        // The text is drawn whether or not the key is lit; only its colour changes, through
        // keyInk.
        drawCentredText (g, text, centre, height, keyInk (lit), horizontalScale);
    }
}
