/*
 * Renders the artwork for a panel with wooden cheeks into one image, in either a clean or a worn
 * finish, and returns the step marks of the stepped knobs to a caller that asks for them.
 * paintPanel paints the layers bottom up: the key strips at the top and bottom, the wood cheeks on
 * both sides, the textured plate and its bevel, then the print of ticks, meter windows, grid frame
 * and text, and finally the screws. In the worn finish the print is drawn into a separate image
 * first, specked away outside the text areas, composited at reduced opacity, and then scratched
 * and soiled by wearPlate. Every random choice comes from a fixed seed plus a per-layer offset, so
 * each finish comes out the same on every run. Layout positions are in design units from
 * PanelLayout and are scaled to pixels through u and px.
 */
#include "Panel.h"
#include "Canvas.h"
#include "PlatePrint.h"
#include "PanelLayout.h"
#include "Globals.h"

#include <algorithm>
#include <cmath>

using namespace juce;
namespace L = PanelLayout;

namespace Art
{
    namespace
    {
        // Conversion factor from design units to image pixels; every L:: coordinate is multiplied
        // by it before drawing.
        constexpr float u = (float) L::pixelsPerUnit;   // pixels per design unit
        constexpr float cheekWidth = 16.0f;             // design units
        constexpr float stripHeight = 27.0f;            // top and bottom key strips
        // Top of the bottom key strip in design units; the plate fills the space from stripHeight
        // down to here.
        constexpr float bottomStripTop = 659.0f;

        // Scales every field of a design-unit rectangle by u, so with u = 2 the rect {10, 20, 5,
        // 5} becomes {20, 40, 10, 10} in pixels.
        Rectangle<float> px (L::Rect r) { return { r.x * u, r.y * u, r.w * u, r.h * u }; }
        Point<float> px (Point<float> p) { return p * u; }

        // Colours for one finish: plate is the base tone of the plate texture, ink is used for
        // ticks and normal text, and inkDim is used for dimmed text and the grid frame.
        struct Theme
        {
            bool worn;
            Colour plate, ink, inkDim;
        };

        //==========================================================================
        void paintWood (Image& image, Rectangle<int> area, juce::int64 seed, bool worn)
        {
            // Three independent noise fields from adjacent seeds, one each for the broad grain,
            // the fine fibres and the warp of the rings.
            Noise grain (seed), fibre (seed + 1), figure (seed + 2);
            Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    Image::BitmapData::readWrite);
            const Colour light = worn ? Colour (0xff7a5234) : Colour (0xff9a6238);
            const Colour dark  = worn ? Colour (0xff2e1a0f) : Colour (0xff4a2614);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    // x and y are local to area, so the wood pattern depends only on the seed and
                    // the area's size, not on where the area sits in the image.
                    const float fx = (float) x, fy = (float) y;
                    // Growth rings run along the cheek, bent by a slow warp.
                    const float warp = figure.fractal (fx * 0.02f, fy * 0.0035f, 3) * 14.0f;
                    // Maps a sine of x, shifted by the warp, into 0..1, giving bands that repeat
                    // across the cheek's width.
                    const float rings = 0.5f + 0.5f * std::sin ((fx * 0.42f + warp) * 1.1f);
                    // Raising to the sixth power keeps only the band peaks: 0.9 becomes about 0.53
                    // while 0.5 drops to about 0.016, so the rings become thin dark lines.
                    const float lines = std::pow (rings, 6.0f);
                    const float fibres = fibre.at (fx * 1.3f, fy * 0.06f);
                    const float broad = grain.fractal (fx * 0.05f, fy * 0.006f, 4);
                    // Base tone from the broad grain, darkened along the rings and nudged up or
                    // down by the fibres around their midpoint.
                    float t = 0.25f + 0.55f * broad - 0.35f * lines + 0.18f * (fibres - 0.5f);
                    // Rounded edge of the cheek: darker at both sides, a lacquer highlight inside.
                    const float across = (fx + 0.5f) / (float) area.getWidth();
                    // Zero at 45% of the width and rising steeply to each side: at the left edge
                    // (0.9)^3 ≈ 0.73 takes about 0.33 off t, at the right edge (1.1)^3 ≈ 1.33
                    // takes about 0.6, so the right side ends darker.
                    const float edge = std::pow (std::abs (across - 0.45f) * 2.0f, 3.0f);
                    t -= edge * 0.45f;
                    // A Gaussian highlight centred at 30% of the width; it is half as strong on
                    // worn wood.
                    const float sheen = std::exp (-std::pow ((across - 0.3f) * 7.0f, 2.0f)) * (worn ? 0.08f : 0.16f);
                    // t is clamped to 0..1 here, because the edge term and the noise can push it
                    // outside that range.
                    auto colour = dark.interpolatedWith (light, jlimit (0.0f, 1.0f, t));
                    colour = colour.interpolatedWith (Colour (0xfff3d9b5), sheen);
                    data.setPixelColour (x, y, colour);
                }
        }

        void paintPlateTexture (Image& image, Rectangle<int> area, Colour base, juce::int64 seed, bool worn)
        {
            Noise coarse (seed), streaks (seed + 7);
            Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    Image::BitmapData::readWrite);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    // Fine horizontal brushing under a satin black finish.
                    const float brush = streaks.at ((float) x * 0.02f, (float) y * 0.9f) - 0.5f;
                    // The low-frequency mottle is almost three times stronger on a worn plate.
                    const float mottle = coarse.fractal ((float) x * 0.01f, (float) y * 0.01f, 3) - 0.5f;
                    float v = brush * 0.035f + mottle * (worn ? 0.07f : 0.025f);
                    // A soft falloff of the room light from top to bottom.
                    v += 0.035f * (1.0f - (float) y / (float) area.getHeight());
                    // A positive v lightens toward white; a negative v darkens toward black at
                    // twice the rate, so v = -0.02 gives a 0.04 blend toward black.
                    auto c = v >= 0 ? base.interpolatedWith (Colours::white, v) : base.interpolatedWith (Colours::black, -v * 2);
                    data.setPixelColour (x, y, c);
                }
        }

        void paintScrew (Graphics& g, Point<float> c, float r, float slotAngle, bool worn)
        {
            Path head;
            head.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            dropShadow (g, head, Colours::black, 3, { 1, 2 });
            // The diagonal gradient is lit from the top left and shaded toward the bottom right.
            g.setGradientFill (ColourGradient (worn ? Colour (0xffb7ad9a) : Colour (0xffeeeef0), c.x - r, c.y - r,
                                               worn ? Colour (0xff3d352b) : Colour (0xff4b4c50), c.x + r, c.y + r, false));
            g.fillPath (head);
            g.setColour (Colours::black.withAlpha (0.8f));
            // Two slots at right angles form a cross; each line passes through the centre and
            // spans 0.7 r on either side.
            for (int i = 0; i < 2; ++i)
            {
                const float a = slotAngle + (float) i * MathConstants<float>::halfPi;
                g.drawLine ({ polar (c, r * 0.7f, a), polar (c, r * 0.7f, a + MathConstants<float>::pi) }, 1.6f);
            }
        }

        //==========================================================================
        // Ticks around a stepped knob at its marks' angles; the marks' labels are printed with the
        // rest of the text. The marks are recorded for the tests.
        void printStepTicks (Graphics& g, const Theme& theme, L::Rect knob, L::StepKind kind,
                             const StringArray& labels, Array<var>& marks, const String& knobName)
        {
            // The tick centre comes from L::knobFaceCentre, so the ticks follow the knob face
            // instead of the knob's rectangle.
            const auto centre = L::knobFaceCentre (knob, kind);
            for (int i = 0; i < labels.size(); ++i)
            {
                const float angle = L::stepMarkAngle (knob, kind, i);
                const auto markCentre = L::stepMarkCentre (knob, kind, i);
                g.setColour (theme.ink);
                // The polar points are computed in design units and only converted to pixels
                // afterwards by px.
                g.drawLine ({ px (polar (centre, L::tickInnerRadius, angle)), px (polar (centre, L::tickOuterRadius, angle)) }, 2.2f);

                // The var created below reference-counts the DynamicObject, so the marks array
                // owns it.
                auto* mark = new DynamicObject();
                mark->setProperty ("knob", knobName);
                mark->setProperty ("step", i);
                mark->setProperty ("label", labels[i]);
                // The mark position is stored exactly as L::stepMarkCentre returns it, without
                // scaling by u.
                mark->setProperty ("x", markCentre.x);
                mark->setProperty ("y", markCentre.y);
                mark->setProperty ("angle", angle);
                marks.add (var (mark));
            }
        }

        void printContinuousTicks (Graphics& g, const Theme& theme, L::Rect knob, int labelledMarks, int minorPerGap)
        {
            // The face centre sits at 37% of the knob's height (half of the height times 0.74),
            // not at its middle.
            const Point<float> centre (knob.x + knob.w * 0.5f, knob.y + knob.h * 0.5f * 0.74f);
            // Labelled marks plus minorPerGap ticks in each gap; with 7 marks and 1 minor tick
            // this gives 6 * 2 + 1 = 13 ticks.
            const int ticks = (labelledMarks - 1) * (minorPerGap + 1) + 1;
            for (int i = 0; i < ticks; ++i)
            {
                // Spreads the ticks evenly, so the first lands on the start angle and the last on
                // the end angle.
                const float t = (float) i / (float) (ticks - 1);
                const float angle = L::continuousKnobStartAngle + t * (L::continuousKnobEndAngle - L::continuousKnobStartAngle);
                // Every (minorPerGap + 1)th tick is major; with 13 ticks and one minor tick per
                // gap, ticks 0, 2, …, 12 are major, giving the 7 labelled positions.
                const bool major = i % (minorPerGap + 1) == 0;
                g.setColour (theme.ink);
                g.drawLine ({ px (polar (centre, L::tickInnerRadius, angle)),
                              px (polar (centre, major ? L::tickOuterRadius : L::tickInnerRadius + 1.8f, angle)) },
                            major ? 2.2f : 1.4f);
            }
        }

        void printWindow (Graphics& g, Rectangle<float> area)
        {
            Path p;
            p.addRoundedRectangle (area, 3.0f);
            // A near-black fill forms the outer rim; the gradient inset by 1.5 px on top of it
            // gives the glass.
            g.setColour (Colour (0xff020202));
            g.fillPath (p);
            // Recessed glass: shade at the top, a faint reflection at the bottom.
            g.setGradientFill (ColourGradient (Colours::black, 0, area.getY(), Colour (0xff151a18), 0, area.getBottom(), false));
            g.fillRoundedRectangle (area.reduced (1.5f), 2.0f);
            g.setColour (Colours::white.withAlpha (0.22f));
            // A one-pixel reflection along the bottom, inset 3 px from each end so it stays inside
            // the rounded corners.
            g.drawLine (area.getX() + 3, area.getBottom() - 0.5f, area.getRight() - 3, area.getBottom() - 0.5f, 1.0f);
            g.setColour (Colours::black);
            g.drawRoundedRectangle (area, 3.0f, 1.2f);
        }

        // One frame around both filter grids, split between them, with the titles set into its top
        // edge.
        void printGridSurround (Graphics& g, const Theme& theme)
        {
            // The saved state restores the clip when the function returns, so the excluded gaps
            // affect only this frame.
            Graphics::ScopedSaveState save (g);
            // Cuts the frame line away where the titles sit, so the line stops on both sides of
            // each title.
            for (const auto& gap : Art::gridFrameGaps())
                g.excludeClipRegion (gap.getSmallestIntegerContainer());
            const auto area = Art::gridFrame();
            g.setColour (theme.inkDim);
            g.drawRoundedRectangle (area, 6.0f, Art::gridFrameLineWidth());
            // The divider runs at the left edge of the low-pass slider and stops 12 px short of
            // the frame's top and bottom.
            const float dividerX = px (L::lowPassSlider).getX() - 0.5f;
            g.drawLine (dividerX, area.getY() + 12.0f, dividerX, area.getBottom() - 12.0f, 1.0f);
        }

        //==========================================================================
        void printPlate (Graphics& g, const Theme& theme, Array<var>& marks)
        {
            // These name tables line up with the band index 0..3; for each band the frequency
            // marks are recorded before the gain marks.
            const char* knobNames[4] = { "lowFreq", "lowMidFreq", "midHighFreq", "highFreq" };
            const char* gainNames[4] = { "lowGain", "lowMidGain", "midHighGain", "highGain" };
            for (int band = 0; band < 4; ++band)
            {
                printStepTicks (g, theme, L::frequencyKnobs[(size_t) band], L::StepKind::frequency, Art::frequencyLabels (band),
                                marks, knobNames[band]);
                printStepTicks (g, theme, L::gainKnobs[(size_t) band], L::StepKind::gain, Art::gainLabels(), marks, gainNames[band]);
            }
            // Seven labelled positions with one minor tick between each pair, giving 13 ticks on
            // each slider.
            printContinuousTicks (g, theme, L::biasSlider, 7, 1);
            printContinuousTicks (g, theme, L::outputSlider, 7, 1);

            // Meter windows: output level above, input level below (the meter's own text bands).
            printWindow (g, Art::meterWindow (false));
            printWindow (g, Art::meterWindow (true));

            // The frame is drawn after the ticks and windows, and the text goes last so it sits on
            // top of everything else.
            printGridSurround (g, theme);

            for (const auto& t : Art::plateTexts())
            {
                const auto colour = t.dim ? theme.inkDim : theme.ink;
                if (t.vertical)
                    Art::drawVerticalText (g, t.text, t.centre, t.height, colour);
                else
                    Art::drawCentredText (g, t.text, t.centre, t.height, colour, t.horizontalScale);
            }
        }

        //==========================================================================
        // The printed text's ink, with a margin: wear never runs across a legend or a scale number.
        std::vector<Rectangle<float>> printedTextAreas()
        {
            // One rectangle per plate text, so the wear tests use the same list as the print.
            std::vector<Rectangle<float>> areas;
            for (const auto& t : Art::plateTexts())
                areas.push_back (Art::inkBounds (t).expanded (4.0f));
            return areas;
        }

        bool crossesPrint (const Path& path, const std::vector<Rectangle<float>>& print)
        {
            // A cheap bounds test first; the path is only flattened for text areas that its padded
            // bounds touch.
            const auto bounds = path.getBounds().expanded (1.0f);
            // Each flattened segment is sampled at eleven points (t = 0, 0.1, … 1), and the first
            // sample inside any text area ends the search with true.
            for (const auto& area : print)
                if (bounds.intersects (area))
                    for (PathFlatteningIterator it (path, {}, 0.5f); it.next();)
                        for (float t = 0.0f; t <= 1.0f; t += 0.1f)
                            if (area.contains (Point<float> (it.x1 + (it.x2 - it.x1) * t, it.y1 + (it.y2 - it.y1) * t)))
                                return true;
            return false;
        }

        void wearPlate (Graphics& g, Rectangle<float> plate, juce::int64 seed)
        {
            // JUCE's Random with a fixed seed gives the same sequence on every run, so the wear
            // pattern repeats exactly.
            Random random (seed);
            const auto print = printedTextAreas();
            // Swirls left by fingers around the knobs.
            std::vector<Point<float>> centres;
            for (auto k : L::frequencyKnobs) centres.push_back (px (L::knobFaceCentre (k, L::StepKind::frequency)));
            for (auto k : L::gainKnobs)      centres.push_back (px (L::knobFaceCentre (k, L::StepKind::gain)));
            // The sliders have no L::knobFaceCentre, so their swirl centres sit at a fixed offset
            // of 27.75 design units from the slider's corner.
            centres.push_back (px (Point<float> (L::biasSlider.x + 27.75f, L::biasSlider.y + 27.75f)));
            centres.push_back (px (Point<float> (L::outputSlider.x + 27.75f, L::outputSlider.y + 27.75f)));
            // Ten centres (four frequency knobs, four gain knobs and two sliders) get 28 arcs
            // each; radii run from 46 to 82 px and sweeps from 0.2 to 1.1 radians.
            for (auto c : centres)
                for (int i = 0; i < 28; ++i)
                {
                    const float r = 46.0f + random.nextFloat() * 36.0f;
                    const float start = random.nextFloat() * MathConstants<float>::twoPi;
                    Path arc;
                    arc.addCentredArc (c.x, c.y, r, r, 0.0f, start, start + 0.2f + random.nextFloat() * 0.9f, true);
                    g.setColour (Colour (0xffd8cfc0).withAlpha (0.05f + random.nextFloat() * 0.1f));
                    if (crossesPrint (arc, print))
                    {
                        // A skipped arc still draws the random number its stroke width would have
                        // used, so later marks get the same values whether or not this one is
                        // drawn.
                        random.nextFloat();
                        continue;
                    }
                    g.strokePath (arc, PathStrokeType (0.5f + random.nextFloat() * 0.5f));
                }

            // Straight scratches anywhere on the plate.
            for (int i = 0; i < 170; ++i)
            {
                const Point<float> a (plate.getX() + random.nextFloat() * plate.getWidth(), plate.getY() + random.nextFloat() * plate.getHeight());
                // Squaring the random value favours short scratches: 0.5 gives 4 + 0.25 * 90 =
                // 26.5 px, and the maximum is 94 px.
                const float len = 4.0f + std::pow (random.nextFloat(), 2.0f) * 90.0f;
                // Each scratch runs within ±0.6 rad of either the horizontal or the vertical,
                // chosen by the coin toss.
                const float dir = (random.nextFloat() - 0.5f) * 1.2f + (random.nextBool() ? 0.0f : MathConstants<float>::halfPi);
                Path scratch;
                scratch.startNewSubPath (a);
                // The control point is the midpoint jittered by up to 3 px, which bends the
                // scratch slightly.
                scratch.quadraticTo (a + Point<float> (std::cos (dir), std::sin (dir)) * len * 0.5f + Point<float> (random.nextFloat() * 3, random.nextFloat() * 3),
                                     a + Point<float> (std::cos (dir), std::sin (dir)) * len);
                g.setColour (Colour (0xffe6ddcc).withAlpha (0.06f + random.nextFloat() * 0.2f));
                if (crossesPrint (scratch, print))
                {
                    // As with the swirls, the stroke-width draw is consumed so the sequence does
                    // not shift.
                    random.nextFloat();
                    continue;
                }
                g.strokePath (scratch, PathStrokeType (0.4f + random.nextFloat() * 0.7f));
            }

            // Chipped paint along the edges and at the corners: metal shows through.
            for (int i = 0; i < 140; ++i)
            {
                // Chips fall within 8 px of one of the four plate edges: a left or right band when
                // vertical is true, a top or bottom band otherwise.
                const bool vertical = random.nextBool();
                Point<float> p;
                if (vertical)
                    p = { random.nextBool() ? plate.getX() + random.nextFloat() * 8 : plate.getRight() - random.nextFloat() * 8,
                          plate.getY() + random.nextFloat() * plate.getHeight() };
                else
                    p = { plate.getX() + random.nextFloat() * plate.getWidth(),
                          random.nextBool() ? plate.getY() + random.nextFloat() * 8 : plate.getBottom() - random.nextFloat() * 8 };
                Path chip;
                // nextInt(4) returns 0..3, so each chip has 5 to 8 corners.
                const int corners = 5 + random.nextInt (4);
                // Cubing the random value keeps most chips near the 0.8 px minimum, with rare ones
                // up to 5.8 px.
                const float r = 0.8f + std::pow (random.nextFloat(), 3.0f) * 5.0f;
                for (int k = 0; k < corners; ++k)
                {
                    // Vertices sit at even angles but at radii between 0.5 r and 1.5 r, which
                    // makes the outline ragged.
                    const auto q = polar (p, r * (0.5f + random.nextFloat()), MathConstants<float>::twoPi * (float) k / (float) corners);
                    if (k == 0) chip.startNewSubPath (q); else chip.lineTo (q);
                }
                chip.closeSubPath();
                g.setColour (Colour (0xff8e887c).withAlpha (0.5f + random.nextFloat() * 0.4f));
                // Chips are not tested against the print, so they can land on text near the edges.
                g.fillPath (chip);
            }

            // Grime: uneven darkening and a little yellowing.
            for (int i = 0; i < 60; ++i)
            {
                const Point<float> c (plate.getX() + random.nextFloat() * plate.getWidth(), plate.getY() + random.nextFloat() * plate.getHeight());
                const float r = 20.0f + random.nextFloat() * 90.0f;
                // A radial gradient from 12% alpha at the centre to fully transparent at radius r,
                // which ranges from 20 to 110 px.
                g.setGradientFill (ColourGradient (Colour (0xff3a2e1c).withAlpha (0.12f), c.x, c.y, Colour (0x003a2e1c), c.x + r, c.y, true));
                g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            }
        }

        void paintStrip (Image& image, Rectangle<int> area, juce::int64 seed, bool worn)
        {
            // The brushed texture's BitmapData is released when paintPlateTexture returns, before
            // the Graphics below draws on the same image.
            paintPlateTexture (image, area, worn ? Colour (0xff1d1b19) : Colour (0xff18191b), seed, worn);
            Graphics g (image);
            const auto a = area.toFloat();
            g.setColour (Colours::white.withAlpha (0.08f));
            // Lines sit half a pixel inside the strip so each one-pixel line fills exactly one
            // pixel row: a faint highlight at the top and a dark edge at the bottom.
            g.drawLine (a.getX(), a.getY() + 0.5f, a.getRight(), a.getY() + 0.5f, 1.0f);
            g.setColour (Colours::black.withAlpha (0.9f));
            g.drawLine (a.getX(), a.getBottom() - 0.5f, a.getRight(), a.getBottom() - 0.5f, 1.0f);
        }
    }

    //==============================================================================
    Image paintPanel (bool worn, Array<var>* marks)
    {
        // Image size in pixels is the design size times u, truncated to whole pixels.
        const int width = (int) (L::designWidth * u), height = (int) (L::designHeight * u);
        auto image = newImage (width, height);
        // Each finish has its own base seed; every layer below adds its own offset, so changing
        // one layer leaves the others' randomness unchanged.
        const juce::int64 seed = worn ? 0x51ab1e : 0x7e57a1;

        // The plate lies between the two cheeks horizontally and between the two key strips
        // vertically.
        const auto plate = Rectangle<float> (cheekWidth * u, stripHeight * u, (L::designWidth - 2 * cheekWidth) * u,
                                             (bottomStripTop - stripHeight) * u);
        const Theme theme { worn,
                            worn ? Colour (0xff171513) : Colour (0xff0c0c0d),
                            worn ? Colour (0xffe3d6b8) : Colour (0xfff4f4f1),
                            worn ? Colour (0xff9c927e) : Colour (0xffa8a9ab) };

        // The strips span the full width, above and below the cheeks; the bottom strip takes
        // whatever height is left below bottomStripTop.
        paintStrip (image, { 0, 0, width, (int) (stripHeight * u) }, seed + 10, worn);
        paintStrip (image, { 0, (int) (bottomStripTop * u), width, height - (int) (bottomStripTop * u) }, seed + 11, worn);
        // Each cheek fills the space beside the plate, from the plate's top to its bottom, on the
        // left and on the right.
        paintWood (image, { 0, (int) plate.getY(), (int) plate.getX(), (int) plate.getHeight() }, seed + 20, worn);
        paintWood (image, { (int) plate.getRight(), (int) plate.getY(), width - (int) plate.getRight(), (int) plate.getHeight() }, seed + 21, worn);
        paintPlateTexture (image, plate.toNearestInt(), theme.plate, seed + 30, worn);

        Graphics g (image);
        // The plate stands slightly proud of the cheeks: shadow on the wood, bevel on the plate.
        for (int side = 0; side < 2; ++side)
        {
            const float x = side == 0 ? plate.getX() : plate.getRight();
            // A shadow 8 px wide fades from 60% black at the plate edge outward onto the wood, to
            // the left on the left side and to the right on the right side.
            g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.6f), x, 0, Colours::black.withAlpha (0.0f),
                                               x + (side == 0 ? -8.0f : 8.0f), 0, false));
            g.fillRect (side == 0 ? Rectangle<float> (x - 8, plate.getY(), 8, plate.getHeight())
                                  : Rectangle<float> (x, plate.getY(), 8, plate.getHeight()));
        }
        // Bevel: a light top and left edge and a dark bottom and right edge make the plate look
        // raised.
        g.setColour (Colours::white.withAlpha (0.14f));
        g.drawLine (plate.getX(), plate.getY() + 0.5f, plate.getRight(), plate.getY() + 0.5f, 1.0f);
        g.drawLine (plate.getX() + 0.5f, plate.getY(), plate.getX() + 0.5f, plate.getBottom(), 1.0f);
        g.setColour (Colours::black);
        g.drawLine (plate.getX(), plate.getBottom() - 0.5f, plate.getRight(), plate.getBottom() - 0.5f, 1.5f);
        g.drawLine (plate.getRight() - 0.5f, plate.getY(), plate.getRight() - 0.5f, plate.getBottom(), 1.0f);

        // Marks are always collected, but they are only handed back when the caller passes an
        // array.
        Array<var> localMarks;
        if (worn)
        {
            // The print goes on before the wear so that the scratches cross it.
            Image print = newImage (width, height);
            {
                Graphics pg (print);
                printPlate (pg, theme, localMarks);
            }
            // Rubbing with transparent specks does nothing under normal blending: cut them out instead.
            {
                Random random (seed + 41);
                const auto textAreas = printedTextAreas();
                Image::BitmapData data (print, Image::BitmapData::readWrite);
                // Each of the 9000 specks cuts a 2×2 block to a quarter of its alpha; a speck is
                // skipped when its top-left pixel falls in a text area, and pixels past the right
                // or bottom edge are left out.
                for (int i = 0; i < 9000; ++i)
                {
                    const int x = random.nextInt (width), y = random.nextInt (height);
                    if (std::any_of (textAreas.begin(), textAreas.end(), [x, y] (auto& a) { return a.contains ((float) x, (float) y); }))
                        continue;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            if (x + dx < width && y + dy < height)
                                data.setPixelColour (x + dx, y + dy, data.getPixelColour (x + dx, y + dy).withMultipliedAlpha (0.25f));
                }
            }
            // The worn print is laid on at 90% opacity; opacity is reset afterwards so the wear
            // and the screws draw at full strength.
            g.setOpacity (0.9f);
            g.drawImageAt (print, 0, 0);
            g.setOpacity (1.0f);
            wearPlate (g, plate, seed + 50);
        }
        else
        {
            printPlate (g, theme, localMarks);
        }

        // The screws use their own Random, so their slot angles do not depend on how many numbers
        // the wear consumed.
        Random screws (seed + 60);
        // Screw positions are in design units and are scaled by u, while the 6 px radius is
        // already in pixels; slot angles fall between 0 and pi.
        for (auto c : { Point<float> (23.0f, 34.0f), Point<float> (242.5f, 34.0f), Point<float> (23.0f, 652.0f), Point<float> (242.5f, 652.0f) })
            paintScrew (g, c * u, 6.0f, screws.nextFloat() * MathConstants<float>::pi, worn);

        if (marks != nullptr)
            marks->addArray (localMarks);
        return image;
    }
}
