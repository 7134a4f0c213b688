// Draws every image of the plug-in's artwork into source/gui/resources, a contact sheet into docs/
// and the list of printed scale marks (docs/artwork-marks.json) that the tests compare with the
// panel layout. Usage: kestrin-draw-artwork <repository root>
//
// Rerunning it gives byte-identical files: all randomness is seeded and the software renderer and
// PNG writer are deterministic.

#include "Canvas.h"
#include "Controls.h"
#include "LayoutCheck.h"
#include "Panel.h"
#include "PanelLayout.h"
#include "Resources.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cmath>
#include <iostream>
#include <map>

using namespace juce;
using Resources::Id;

namespace
{
    constexpr float pi = MathConstants<float>::pi;

    // Box-filters `big` down by an integer factor: each output pixel is the rounded mean of a
    // scale-by-scale block of source pixels, taken channel by channel, alpha included. Width and
    // height are truncated by integer division, so a right or bottom remainder narrower than
    // `scale` is dropped. For example, 222 by 222 at scale 2 gives 111 by 111, with each pixel
    // built from a block of n = 4 pixels.
    Image downsample (const Image& big, int scale)
    {
        {
            const int w = big.getWidth() / scale, h = big.getHeight() / scale, n = scale * scale;
            auto small = Art::newImage (w, h);
            Image::BitmapData src (big, Image::BitmapData::readOnly);
            Image::BitmapData dst (small, Image::BitmapData::writeOnly);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Channel sums are kept in int; at scale 2 each sum is at most 4 * 255. Adding
                    // n / 2 before dividing rounds to the nearest value: with n = 4, sums of 0 or
                    // 1 give 0 and sums of 2 to 5 give 1.
                    int a = 0, r = 0, gr = 0, b = 0;
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                        {
                            auto* p = (const PixelARGB*) src.getPixelPointer (x * scale + sx, y * scale + sy);
                            a += p->getAlpha(); r += p->getRed(); gr += p->getGreen(); b += p->getBlue();
                        }
                    ((PixelARGB*) dst.getPixelPointer (x, y))->setARGB ((uint8) ((a + n / 2) / n), (uint8) ((r + n / 2) / n),
                                                                          (uint8) ((gr + n / 2) / n), (uint8) ((b + n / 2) / n));
                }
            return small;
        }
    }

    // Knob strips: each frame drawn at twice the size and reduced, for clean edges on the flutes.
    Image knobStrip (int frames, Art::KnobStyle style, std::function<float (int)> angleOfFrame)
    {
        // Each frame sits 111 pixels square in the strip, painted at 222 and halved. Frames are
        // stacked downwards with frame i at y = i * 111, so a 141-frame strip is 111 by 15651.
        constexpr int size = 111, scale = 2;
        auto image = Art::newImage (size, size * frames);
        Graphics g (image);
        for (int i = 0; i < frames; ++i)
        {
            // A fresh double-size image for every frame, so no frame starts from the previous
            // frame's pixels.
            auto big = Art::newImage (size * scale, size * scale);
            {
                // The inner scope destroys `bg` before `big` is read by downsample, so the
                // painting is complete when the pixels are averaged.
                Graphics bg (big);
                Art::paintKnob (bg, (float) (size * scale), angleOfFrame (i), style);
            }
            g.drawImageAt (downsample (big, scale), 0, i * size);
        }
        return image;
    }

    // Spreads the frames evenly from the start angle to the end angle: frame 0 lands exactly on
    // the start and frame frames - 1 exactly on the end. With 141 frames each step is one 140th of
    // the sweep. Requires frames > 1, otherwise the divisor is zero.
    float continuousAngle (int frame, int frames)
    {
        return PanelLayout::continuousKnobStartAngle
             + (PanelLayout::continuousKnobEndAngle - PanelLayout::continuousKnobStartAngle) * (float) frame / (float) (frames - 1);
    }

    // Each of the two frames is 94 by 154. Frame 1 has the lever up with the bell symbol lit, and
    // frame 0 has it down with the given shelf symbol lit, so exactly one symbol glows in each
    // frame.
    Image shapeLever (Art::ShapeSymbol shelf)
    {
        return Art::strip (94, 154, 2, [shelf] (Graphics& g, int frame)
        {
            const bool up = frame == 1;
            Art::paintShapeSymbol (g, { 30.0f, 8.0f, 34.0f, 16.0f }, Art::ShapeSymbol::bell, up);
            Art::paintShapeSymbol (g, { 30.0f, 98.0f, 34.0f, 16.0f }, shelf, ! up);
            Art::paintLever (g, { 47.0f, 66.0f }, 21.0f, up ? 1 : -1, 1.0f);
        });
    }

    // The three frames map to lever positions frame - 1. Frame 0 is down with "x .25" lit, frame 1
    // is centred with "x .5" lit, and frame 2 is up with "x 1" lit.
    Image gainRangeLever()
    {
        return Art::strip (120, 157, 3, [] (Graphics& g, int frame)
        {
            // Where the layout check expects them (Art::controlLegends).
            Art::paintLegend (g, "x 1",   { 73.0f, 27.0f }, 22.0f, frame == 2);
            Art::paintLegend (g, "x .5",  { 25.0f, 75.0f }, 22.0f, frame == 1);
            Art::paintLegend (g, "x .25", { 73.0f, 121.0f }, 22.0f, frame == 0);
            Art::paintLever (g, { 74.0f, 75.0f }, 21.0f, frame - 1, 1.0f);
        });
    }

    // Two frames, each 100 pixels tall: unlit first, then lit. The `lit` colour is passed by
    // position as paintPushButton's cap colour, and the lambda captures legend and colours by
    // value.
    Image pushButton (int width, const String& legend, Colour lit, Colour unlit)
    {
        return Art::strip (width, 100, 2, [=] (Graphics& g, int frame)
        {
            Art::paintPushButton (g, width, 100, legend, lit, unlit, frame == 1);
        });
    }

    // Lamp frames are 82 by 96: frame 0 dark, frame 1 lit.
    Image lamp (Colour lens)
    {
        return Art::strip (82, 96, 2, [=] (Graphics& g, int frame) { Art::paintLamp (g, 82, lens, frame == 1); });
    }

    // The key face is inset 1.5 pixels on each side and 3 from the top, and is 31 tall inside the
    // 38-pixel key frames. Its centre, for example (30, 18.5) at width 60, is where textKey
    // centres its text, and it is why the other keys use y = 18.5.
    Rectangle<float> keyArea (int width) { return { 1.5f, 3.0f, (float) width - 3.0f, 31.0f }; }

    // The same key body appears in both frames; only the text's lit state changes, and it is lit
    // in frame 1.
    Image textKey (int width, const String& text)
    {
        return Art::strip (width, 38, 2, [=] (Graphics& g, int frame)
        {
            Art::paintKeyBody (g, keyArea (width));
            Art::paintGlowText (g, text, keyArea (width).getCentre(), 16.0f, frame == 1);
        });
    }

    // Draws a shaft 2.2 pixels thick; the head's width and length both equal `head`.
    Path arrowPath (Point<float> from, Point<float> to, float head)
    {
        Path p;
        p.addArrow ({ from, to }, 2.2f, head, head);
        return p;
    }

    // The drift key says what it does: the bands' gain drifts in steps (orange) or smoothly (green).
    Image boostKey()
    {
        // Frame 0 reads STEP and frame 1 reads SMOOTH. The longer word is squeezed to a horizontal
        // scale of 0.72 instead of 0.9 so that it fits the 48-pixel key. The glow is painted first
        // and the solid glyphs on top of it.
        return Art::strip (48, 38, 2, [] (Graphics& g, int frame)
        {
            Art::paintKeyBody (g, keyArea (48));
            const Colour ink = frame == 0 ? Colour (0xffff9a2e) : Colour (0xff6dff7e);
            const String word = frame == 0 ? "STEP" : "SMOOTH";
            const Point<float> centre (24.0f, 18.5f);
            const float height = 15.0f, scale = frame == 0 ? 0.9f : 0.72f;
            auto glyphs = Art::centredGlyphs (word, centre, height, scale);
            Path text;
            glyphs.createPath (text);
            Art::glow (g, text, ink.withAlpha (0.45f), 4);
            g.setColour (ink);
            g.fillPath (text);
        });
    }

    // Frame 0 lights A (centred at x 31) and frame 1 lights B (at x 65). The dark line at x 48 and
    // the faint one at 49.2 form a groove between the two letters.
    Image compareKey()
    {
        return Art::strip (96, 38, 2, [] (Graphics& g, int frame)
        {
            Art::paintKeyBody (g, keyArea (96));
            Art::paintGlowText (g, "A", { 31.0f, 18.5f }, 17.0f, frame == 0);
            Art::paintGlowText (g, "B", { 65.0f, 18.5f }, 17.0f, frame == 1);
            g.setColour (Colours::black.withAlpha (0.7f));
            g.drawLine (48, 9, 48, 28, 1.2f);
            g.setColour (Colours::white.withAlpha (0.1f));
            g.drawLine (49.2f, 9, 49.2f, 28, 1.0f);
        });
    }

    // There are four frames. Frames 0 and 1 show A->B and frames 2 and 3 show B->A, with every odd
    // frame lit, so the index is 2 * (B active) + lit.
    Image copyKey()
    {
        return Art::strip (64, 38, 4, [] (Graphics& g, int frame)
        {
            Art::paintKeyBody (g, keyArea (64));
            const bool lit = frame % 2 == 1;
            // "A->B" while A is active (the key copies A into B), "B->A" while B is.
            const String source = frame < 2 ? "A" : "B", target = frame < 2 ? "B" : "A";
            auto arrow = arrowPath ({ 21.0f, 18.5f }, { 42.0f, 18.5f }, 7.0f);
            // The glow goes under the arrow only when lit; the fill that follows covers its
            // centre.
            if (lit)
                Art::glow (g, arrow, Art::keyInk (true).withAlpha (0.5f), 4);
            g.setColour (Art::keyInk (lit));
            g.fillPath (arrow);
            Art::paintGlowText (g, source, { 13.0f, 18.5f }, 16.0f, lit);
            Art::paintGlowText (g, target, { 51.0f, 18.5f }, 16.0f, lit);
        });
    }

    // A gradient field on the left holds "UI"; the word at x 64 reads OLD in frame 0 and NEW in
    // frame 1.
    Image themeKey()
    {
        return Art::strip (96, 38, 2, [] (Graphics& g, int frame)
        {
            Art::paintKeyBody (g, keyArea (96));
            const Rectangle<float> field (8.0f, 9.0f, 30.0f, 19.0f);
            g.setGradientFill (ColourGradient (Colour (0xfff3cd6a), 0, field.getY(), Colour (0xffb98a2a), 0, field.getBottom(), false));
            g.fillRoundedRectangle (field, 2.5f);
            Art::drawCentredText (g, "UI", field.getCentre(), 14.0f, Colour (0xff1a1408));
            Art::drawCentredText (g, frame == 0 ? "OLD" : "NEW", { 64.0f, 18.5f }, 15.0f, Colour (0xffd6d6d3));
        });
    }

    // The legend sits in the middle of the frame, where the layout check expects it.
    Image meterLabel (const String& side)
    {
        // Centres "mode side" as a single line on x 37.5, half the 75-pixel width. x0 is where the
        // pair starts, the mode word is centred over its own width, and the side word starts after
        // the mode word plus a space. For example, if mode plus a space is 40 wide and side is 20,
        // then x0 = 7.5 and side is centred at 57.5.
        return Art::strip (75, 60, 2, [=] (Graphics& g, int frame)
        {
            constexpr float height = 17.0f, textY = 30.0f;
            const String mode = frame == 0 ? "RMS" : "PEAK";
            auto f = Art::font (height);
            const float modeW = f.getStringWidthFloat (mode + " "), sideW = f.getStringWidthFloat (side);
            const float x0 = 37.5f - (modeW + sideW) * 0.5f;
            Art::drawCentredText (g, mode, { x0 + f.getStringWidthFloat (mode) * 0.5f, textY }, height, Colour (0xffe8b64a));
            Art::drawCentredText (g, side, { x0 + modeW + sideW * 0.5f, textY }, height, Colour (0xfff4f4f1));
        });
    }

    Image sizeTag()
    {
        return Art::strip (50, 24, 2, [] (Graphics& g, int frame)
        {
            // The left edge is slanted along x + y = height: presses left of it do not count. The
            // tag ends at 37 of 50 pixels, leaving the corner to the window's resize grip.
            Path tag;
            tag.startNewSubPath (24.0f, 1.0f);
            tag.lineTo (36.5f, 1.0f);
            tag.lineTo (36.5f, 23.0f);
            tag.lineTo (2.0f, 23.0f);
            tag.closeSubPath();
            const bool lit = frame == 1;
            // The fill gradient and the letter colour both switch with the frame, so the S
            // contrasts with the tag in each state.
            g.setGradientFill (ColourGradient (lit ? Colour (0xfff7f7f4) : Colour (0xff8a8c90), 0, 1,
                                               lit ? Colour (0xffc9cac6) : Colour (0xff56585c), 0, 23, false));
            g.fillPath (tag);
            g.setColour (Colours::black.withAlpha (0.6f));
            g.strokePath (tag, PathStrokeType (1.0f));
            Art::drawCentredText (g, "S", { 26.0f, 12.5f }, 17.0f, lit ? Colour (0xff141414) : Colour (0xfff0f0f0));
        });
    }

    Image menuKey()
    {
        // Unlike the other keys, this one has no key body. Its three bars start 7.5 pixels apart
        // at y 10 and are each 3.2 tall, so the last ends at 28.2. Every frame gets the one-pixel
        // drop shadow, and only frame 1 gets the glow.
        return Art::strip (46, 38, 2, [] (Graphics& g, int frame)
        {
            Path bars;
            for (int i = 0; i < 3; ++i)
                bars.addRoundedRectangle (10.0f, 10.0f + (float) i * 7.5f, 26.0f, 3.2f, 1.4f);
            Art::dropShadow (g, bars, Colours::black, 2, { 0, 1 });
            if (frame == 1)
                Art::glow (g, bars, Art::keyInk (true).withAlpha (0.4f), 4);
            g.setColour (Art::keyInk (frame == 1));
            g.fillPath (bars);
        });
    }

    // A 28 by 30 disk with its top-right corner clipped by 6 pixels is filled in ink. Dark
    // cut-outs are then painted over it, and the shutter's slot is filled in ink again. With
    // `withLines`, the badge centre is at (52, 28) with a radius of 9, so it reaches x 61 and y
    // 37, still inside the 70 by 38 frame.
    Image floppy (bool withLines)
    {
        return Art::strip (70, 38, 2, [=] (Graphics& g, int frame)
        {
            const bool lit = frame == 1;
            const Colour ink = Art::keyInk (lit);
            const Rectangle<float> body (21.0f, 4.0f, 28.0f, 30.0f);
            Path outline;
            outline.startNewSubPath (body.getX(), body.getY());
            outline.lineTo (body.getRight() - 6, body.getY());
            outline.lineTo (body.getRight(), body.getY() + 6);
            outline.lineTo (body.getRight(), body.getBottom());
            outline.lineTo (body.getX(), body.getBottom());
            outline.closeSubPath();
            Art::dropShadow (g, outline, Colours::black, 2, { 0, 1 });
            if (lit)
                Art::glow (g, outline, ink.withAlpha (0.35f), 4);
            g.setColour (ink);
            g.fillPath (outline);
            // Shutter and label cut-outs.
            g.setColour (Colour (0xff16171a));
            g.fillRect (body.getX() + 6, body.getY() + 2, 13.0f, 9.0f);
            g.setColour (ink);
            g.fillRect (body.getX() + 14, body.getY() + 3.5f, 3.0f, 6.0f);
            const Rectangle<float> label (body.getX() + 4, body.getY() + 15, body.getWidth() - 8, 12.0f);
            g.setColour (Colour (0xff16171a));
            g.fillRoundedRectangle (label, 1.0f);
            if (withLines)
            {
                g.setColour (ink);
                for (int i = 0; i < 3; ++i)
                    g.fillRect (label.getX() + 2, label.getY() + 2.5f + (float) i * 3.2f, label.getWidth() - 4, 1.3f);

                // Save as: a plus badge on the disk's corner (a new preset), so the two keys differ
                // at a glance even at the default size.
                const Point<float> c (body.getRight() + 3.0f, body.getBottom() - 6.0f);
                Path badge;
                badge.addEllipse (c.x - 9.0f, c.y - 9.0f, 18.0f, 18.0f);
                g.setColour (Colour (0xff16171a));
                g.fillPath (badge);
                g.setColour (lit ? ink : Colour (0xffe0e1e3));
                g.fillRoundedRectangle (c.x - 6.0f, c.y - 1.6f, 12.0f, 3.2f, 1.0f);
                g.fillRoundedRectangle (c.x - 1.6f, c.y - 6.0f, 3.2f, 12.0f, 1.0f);
            }
        });
    }

    Image arrow (bool left)
    {
        return Art::strip (22, 38, 2, [=] (Graphics& g, int frame)
        {
            // As large as the frame allows, and bright enough to be found against the dark bar.
            Path p;
            // The left arrow's point is at x 2.5 and the right arrow's at 19.5; both span y 6 to
            // 32 of the 38-pixel frame.
            if (left)
                p.addTriangle (2.5f, 19.0f, 19.5f, 6.0f, 19.5f, 32.0f);
            else
                p.addTriangle (19.5f, 19.0f, 2.5f, 6.0f, 2.5f, 32.0f);
            Art::dropShadow (g, p, Colours::black, 2, { 0, 1 });
            if (frame == 1)
                Art::glow (g, p, Art::keyInk (true).withAlpha (0.4f), 3);
            g.setColour (frame == 1 ? Art::keyInk (true) : Colour (0xffd4d5d8));
            g.fillPath (p);
        });
    }

    // The maker's mark: a falcon's wing sweeping through a ring, the maker's name beneath.
    Image logo()
    {
        // Painted at 1024 pixels square and halved by downsample to 512, for the same smooth edges
        // as the knobs. The ring has a radius of 300 around (512, 430), so it ends at y 730, above
        // the name at 860.
        auto big = Art::newImage (1024, 1024);
        {
            Graphics g (big);
            const Point<float> c (512.0f, 430.0f);
            const Colour ink (0xfff4f4f1), accent (0xffe8b64a);
            g.setColour (ink);
            g.drawEllipse (c.x - 300, c.y - 300, 600, 600, 26.0f);

            // Wing: three feathers fanning from the ring's centre towards the upper right.
            for (int f = 0; f < 3; ++f)
            {
                Path feather;
                // a is -0.2, 0.22 and 0.64, and the lengths are 330, 275 and 220. The direction -a
                // - 0.55 is in y-down screen space, so the feathers point up and to the right at
                // -0.35, -0.77 and -1.19 radians.
                const float a = -0.2f + 0.42f * (float) f;
                const float len = 330.0f - 55.0f * (float) f;
                const auto base = Point<float> (c.x - 170.0f, c.y + 120.0f);
                const auto tip = base + Point<float> (std::cos (-a - 0.55f), std::sin (-a - 0.55f)) * len;
                // tip - base has length `len`, so dividing by it makes `normal` a unit
                // perpendicular. Each feather bulges 70 pixels out to one side and returns through
                // a point 10 pixels to the other side.
                const auto normal = Point<float> (-(tip.y - base.y), tip.x - base.x) / len;
                feather.startNewSubPath (base);
                feather.quadraticTo (base + (tip - base) * 0.5f + normal * 70.0f, tip);
                feather.quadraticTo (base + (tip - base) * 0.55f - normal * 10.0f, base);
                feather.closeSubPath();
                g.setColour (f == 0 ? accent : ink);
                g.fillPath (feather);
            }
            // The bird's head: a small hooked shape at the top of the wing.
            Path head;
            head.addEllipse (c.x + 70.0f, c.y - 190.0f, 70.0f, 70.0f);
            g.setColour (ink);
            g.fillPath (head);
            Path beak;
            beak.startNewSubPath (c.x + 135.0f, c.y - 170.0f);
            beak.quadraticTo (c.x + 185.0f, c.y - 160.0f, c.x + 165.0f, c.y - 120.0f);
            beak.lineTo (c.x + 130.0f, c.y - 140.0f);
            beak.closeSubPath();
            g.fillPath (beak);

            Art::drawCentredText (g, "ORVANE", { 512.0f, 860.0f }, 150.0f, ink, 1.05f);
        }
        return downsample (big, 2);
    }

    //==============================================================================
    Image contactSheet (const std::map<Id, Image>& images)
    {
        // The sheet starts 2400 by 2900 and is cropped at the end. The two panels are left out of
        // the tiles because they are drawn separately in the left-hand columns.
        constexpr int width = 2400, margin = 24;
        // Panels side by side at full size, everything else flowed to their right and below.
        std::vector<std::pair<String, Image>> tiles;
        for (const auto& info : Resources::images)
            if (info.id != Id::panelNewTheme && info.id != Id::panelOldTheme)
                tiles.emplace_back (String (info.fileName) + "  " + String (info.width) + "x" + String (info.height)
                                      + "  " + String (info.frames) + (info.frames == 1 ? " frame" : " frames"),
                                    images.at (info.id));

        auto sheet = Art::newImage (width, 2900);
        Graphics g (sheet);
        g.fillAll (Colour (0xff2b2d31));
        g.setFont (Art::font (15.0f));

        auto& newPanel = images.at (Id::panelNewTheme);
        auto& oldPanel = images.at (Id::panelOldTheme);
        g.drawImageAt (newPanel, margin, margin + 20);
        g.drawImageAt (oldPanel, margin * 2 + newPanel.getWidth(), margin + 20);
        g.setColour (Colours::white);
        g.drawText ("panel_new_theme.png  531x1373", margin, margin - 4, 531, 20, Justification::left);
        g.drawText ("panel_old_theme.png  531x1373", margin * 2 + 531, margin - 4, 531, 20, Justification::left);

        // Frames laid out side by side so the rotation and the lit states can be read at a glance.
        int x = margin * 3 + 2 * 531, y = margin, rowHeight = 0;
        const int right = width - margin;
        for (auto& [label, image] : tiles)
        {
            // Finds the table entry again by matching the file name at the start of the tile's
            // label.
            const auto& info = [&]() -> const Resources::ImageInfo& {
                for (auto& i : Resources::images) if (label.startsWith (i.fileName)) return i;
                return Resources::images[0];
            }();
            // Frame height is the strip's height divided by its frame count.
            const int fw = info.width, fh = info.height / info.frames;
            // The logo is halved, frames under 60 pixels tall are doubled, strips of more than 20
            // frames are halved, and everything else is shown at 1:1. For example, a 38-high key
            // shows 76 high and a 111-pixel knob frame shows 55.
            const float scale = info.id == Id::logo ? 0.5f : (fh < 60 ? 2.0f : (info.frames > 20 ? 0.5f : 1.0f));
            const int tw = (int) ((float) fw * scale), th = (int) ((float) fh * scale);
            // Counts how many frames fit across the 1242 pixels to the right of the panels, with
            // at least 1 per row. A knob at tw 55 fits 1242 / 59 = 21 per row, so 141 frames need
            // 7 rows, giving a tile 1239 wide and 7 * 59 + 22 = 435 tall.
            const int perRow = jmax (1, jmin (info.frames, (right - margin * 3 - 2 * 531) / (tw + 4)));
            const int rows = (info.frames + perRow - 1) / perRow;
            const int tileW = perRow * (tw + 4), tileH = rows * (th + 4) + 22;
            // Wraps to a new line of tiles when this tile would cross the right edge.
            if (x + tileW > right)
            {
                x = margin * 3 + 2 * 531;
                y += rowHeight + margin;
                rowHeight = 0;
            }
            // The panels end at y 1417, so lines that start below 1420 begin at the left margin
            // instead.
            if (y > 1420 && x == margin * 3 + 2 * 531)
                x = margin;   // below the panels the full width is free
            g.setColour (Colours::white);
            g.setFont (Art::font (13.0f));
            // Labels and the advance along the line both use at least 300 pixels, so short tiles
            // do not crowd each other's labels.
            g.drawText (label, x, y, jmax (tileW, 300), 18, Justification::left);
            for (int i = 0; i < info.frames; ++i)
            {
                const int fx = x + (i % perRow) * (tw + 4), fy = y + 22 + (i / perRow) * (th + 4);
                g.setColour (Colour (0xff121315));
                g.fillRect (fx, fy, tw, th);
                // Each frame is copied from its own band of the strip and scaled to tw by th over
                // a dark backing.
                g.drawImage (image, fx, fy, tw, th, 0, i * fh, fw, fh);
            }
            x += jmax (tileW, 300) + margin;
            rowHeight = jmax (rowHeight, tileH);
        }
        // Crops to the height actually used, capped at 2900 and never shorter than the panels plus
        // margins (1441). createCopy returns a standalone image rather than a clipped view of the
        // sheet.
        const int usedHeight = jmin (sheet.getHeight(), y + rowHeight + margin);
        return sheet.getClippedImage ({ 0, 0, width, jmax (usedHeight, 1373 + 2 * margin + 20) }).createCopy();
    }
}

int main (int argc, char** argv)
{
    // Accepts either "root" or "--check root"; the root is always the last argument. Usage errors
    // exit with 2 and other failures with 1.
    const bool checkOnly = argc >= 3 && String (argv[1]) == "--check";
    if (argc < 2 || (argc >= 3 && ! checkOnly))
    {
        std::cerr << "usage: kestrin-draw-artwork [--check] <repository root>\n";
        return 2;
    }

    // Keeps JUCE's GUI subsystems initialised for the whole run, before any font or image work.
    ScopedJuceInitialiser_GUI juce;
    // A relative root is resolved against the current directory; an absolute one is used as given.
    const File root (File::getCurrentWorkingDirectory().getChildFile (String (CharPointer_UTF8 (argv[argc - 1]))));
    const auto resources = root.getChildFile ("source/gui/resources");
    const auto docs = root.getChildFile ("docs");
    // createDirectory also succeeds when docs already exists, so the run fails here only if
    // resources is missing or docs cannot be made.
    if (! resources.isDirectory() || ! docs.createDirectory())
    {
        std::cerr << "not a Kestrin repository: " << root.getFullPathName() << "\n";
        return 1;
    }

    MemoryBlock fontBytes;
    // If the font file cannot be read, no typeface is set here, and the run carries on.
    if (resources.getChildFile (Resources::fontFileName).loadFileAsData (fontBytes))
        Art::setTypeface (Typeface::createSystemTypefaceFor (fontBytes.getData(), fontBytes.getSize()));

    // The layout is checked with the real font before anything is drawn: a collision fails the run.
    const auto collisions = Art::findLayoutCollisions();
    for (const auto& c : collisions)
        std::cerr << "layout: " << c << "\n";
    // Nothing has been written yet, so a failing layout leaves every existing output untouched.
    if (! collisions.empty())
    {
        std::cerr << collisions.size() << " layout collision(s); nothing written\n";
        return 1;
    }
    if (checkOnly)
    {
        std::cout << "layout: no collisions\n";
        return 0;
    }

    const Colour lowPassLit (0xff63f07c), lowPassUnlit (0xff2c5a36);
    const Colour highPassLit (0xffff9a2e), highPassUnlit (0xff6e7075);

    // Only the new-theme panel records its printed scale marks; the old theme passes nullptr.
    Array<var> marks;
    std::map<Id, Image> images;
    images[Id::panelNewTheme]     = Art::paintPanel (false, &marks);
    images[Id::panelOldTheme]     = Art::paintPanel (true, nullptr);
    // The continuous knobs get 141 frames. The stepped strips take 7 frequency angles and 11 gain
    // angles from the low band's marks, so each frame lines up with a printed step mark.
    images[Id::knobRed]           = knobStrip (141, { Colour (0xffc8201c), 0.55f }, [] (int i) { return continuousAngle (i, 141); });
    images[Id::knobOrange]        = knobStrip (141, { Colour (0xffee7a16), 0.55f }, [] (int i) { return continuousAngle (i, 141); });
    images[Id::knobLightBlue]     = knobStrip (7,   { Colour (0xff69b8e8), 0.5f },
                                               [] (int i) { return PanelLayout::stepMarkAngle (PanelLayout::lowFreqSlider, PanelLayout::StepKind::frequency, i); });
    images[Id::knobDarkBlue]      = knobStrip (11,  { Colour (0xff1f4fa0), 0.55f },
                                               [] (int i) { return PanelLayout::stepMarkAngle (PanelLayout::lowGainSlider, PanelLayout::StepKind::gain, i); });
    images[Id::leverLowShape]     = shapeLever (Art::ShapeSymbol::lowShelf);
    images[Id::leverHighShape]    = shapeLever (Art::ShapeSymbol::highShelf);
    images[Id::leverGainRange]    = gainRangeLever();
    images[Id::buttonLowPass800]  = pushButton (95, "800", lowPassLit, lowPassUnlit);
    images[Id::buttonLowPass3k]   = pushButton (76, "3K",  lowPassLit, lowPassUnlit);
    images[Id::buttonLowPass8k]   = pushButton (95, "8K",  lowPassLit, lowPassUnlit);
    images[Id::buttonLowPass15k]  = pushButton (76, "15K", lowPassLit, lowPassUnlit);
    images[Id::buttonHighPass30]  = pushButton (95, "30",  highPassLit, highPassUnlit);
    images[Id::buttonHighPass50]  = pushButton (76, "50",  highPassLit, highPassUnlit);
    images[Id::buttonHighPass80]  = pushButton (95, "80",  highPassLit, highPassUnlit);
    images[Id::buttonHighPass120] = pushButton (76, "120", highPassLit, highPassUnlit);
    images[Id::lampYellow]        = lamp (Colour (0xffffd23a));
    images[Id::lampGreen]         = lamp (Colour (0xff4dff63));
    images[Id::keyOversampling]   = textKey (60, "OS");
    images[Id::keyBoostEngine]    = boostKey();
    images[Id::keyCompare]        = compareKey();
    images[Id::keyCopy]           = copyKey();
    images[Id::keyTheme]          = themeKey();
    images[Id::labelMeterIn]      = meterLabel ("IN");
    images[Id::labelMeterOut]     = meterLabel ("OUT");
    images[Id::tagSize]           = sizeTag();
    images[Id::keyMenu]           = menuKey();
    images[Id::iconSave]          = floppy (false);
    images[Id::iconSaveAs]        = floppy (true);
    images[Id::arrowLeft]         = arrow (true);
    images[Id::arrowRight]        = arrow (false);
    images[Id::logo]              = logo();

    // Every table entry is checked against what was drawn. A mismatched size is reported and that
    // file skipped, while the rest are still written. operator[] yields an empty image for an id
    // that was never drawn, which then fails the size check.
    int failures = 0;
    for (const auto& info : Resources::images)
    {
        const auto& image = images[info.id];
        if (image.getWidth() != info.width || image.getHeight() != info.height)
        {
            std::cerr << info.fileName << ": drew " << image.getWidth() << "x" << image.getHeight()
                      << ", the table says " << info.width << "x" << info.height << "\n";
            ++failures;
            continue;
        }
        Art::writePng (image, resources.getChildFile (info.fileName));
    }

    Art::writePng (contactSheet (images), docs.getChildFile ("artwork-contact-sheet.png"));

    // Once wrapped in a var, the DynamicObject is reference-counted and freed with it.
    auto* marksFile = new DynamicObject();
    marksFile->setProperty ("units", "design units of the 265.5 x 686.5 panel");
    marksFile->setProperty ("marks", marks);
    const auto json = JSON::toString (var (marksFile)) + "\n";
    // The JSON is written to a temporary file beside the target, and the target is replaced only
    // if that write succeeded. Line endings are forced to "\n" for byte-identical reruns.
    TemporaryFile temp (docs.getChildFile ("artwork-marks.json"));
    if (temp.getFile().replaceWithText (json, false, false, "\n"))
        temp.overwriteTargetFileWithTemporary();

    // Size mismatches still leave the other files written, but they make the exit status 1.
    return failures == 0 ? 0 : 1;
}
