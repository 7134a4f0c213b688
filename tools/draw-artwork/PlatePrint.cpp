/*
 * Builds the plate's printed text as PrintedText items in background pixels, plus the filter-grid
 * frame and the meter windows that some of that text is placed against. PanelLayout supplies
 * positions in design units, and the px helpers scale them by pixelsPerUnit. plateTexts collects
 * every scale, legend and title. gridFrameGaps measures the two grid titles from plateTexts, and
 * gridFrameLines leaves the frame's top edge open there. Changing where those titles sit therefore
 * moves the gaps in the frame as well.
 */
#include "PlatePrint.h"
#include "Canvas.h"
#include "Globals.h"
#include "PanelLayout.h"

#include <cmath>

using namespace juce;
namespace L = PanelLayout;

namespace Art
{
    namespace
    {
        // Design units to background pixels; the px overloads and the fixed pixel offsets below
        // all depend on this factor.
        constexpr float u = (float) L::pixelsPerUnit;
        // Width of the cheek in design units; each band name is printed 5.5 units to the right of
        // it.
        constexpr float cheekWidth = 16.0f;

        // Font heights in background pixels.
        constexpr float scaleHeight = 18.0f;     // numbers around the knobs
        constexpr float legendHeight = 17.0f;    // legends and grid titles
        constexpr float titleHeight = 23.0f;     // BIAS, OUTPUT
        constexpr float unitHeight = 15.0f;      // Hz, dB

        // Both px overloads take design units and return background pixels; values already in
        // pixels must not pass through them again.
        Point<float> px (Point<float> p) { return p * u; }
        Rectangle<float> px (L::Rect r) { return { r.x * u, r.y * u, r.w * u, r.h * u }; }

        // Squeezes labels longer than three characters so they fit between neighbouring marks, for
        // example "1.5K" (four characters, scale 0.84) against "2K" (scale 1.0).
        float scaleFor (const String& text) { return text.length() > 3 ? 0.84f : 1.0f; }

        // Places labelledMarks numbers evenly in angle and value between the knob's end stops,
        // then its title above the knob; labelledMarks must be at least 2 so that t can reach 1.
        // For bias (-36 to 36, 7 marks) the labels are -36, -24, -12, 0, +12, +24, +36.
        void addContinuousScale (std::vector<PrintedText>& out, L::Rect knob, float minValue, float maxValue,
                                 int labelledMarks, const String& title, const String& owner)
        {
            // The scale's centre sits at 0.37 of the knob's height rather than 0.5.
            const Point<float> centre (knob.x + knob.w * 0.5f, knob.y + knob.h * 0.5f * 0.74f);
            for (int i = 0; i < labelledMarks; ++i)
            {
                const float t = (float) i / (float) (labelledMarks - 1);
                const float angle = L::continuousKnobStartAngle + t * (L::continuousKnobEndAngle - L::continuousKnobStartAngle);
                const float value = minValue + t * (maxValue - minValue);
                // Only positive values get a "+", so the middle mark prints as a bare "0".
                const String text = value > 0.0f ? "+" + String ((int) std::round (value)) : String ((int) std::round (value));
                // Marks where |sin(angle)| is largest move out by up to 3.5 units.
                const float radius = 31.0f + 3.5f * std::abs (std::sin (angle));
                out.push_back ({ text, px (polar (centre, radius, angle)), scaleHeight, 1.0f, false, false, owner });
            }
            // The title is centred over the knob, 21 units above its top edge.
            out.push_back ({ title, px (Point<float> (centre.x, knob.y - 21.0f)), titleHeight, 1.0f, false, false, owner });
        }
    }

    // 1500 Hz gives "1.5K" and 2000 Hz gives "2K"; a value is treated as whole if it lies within
    // 0.001 kHz of an integer. Below 1000 Hz the value is rounded to whole hertz.
    String frequencyLabel (float hz)
    {
        if (hz >= 1000.0f)
        {
            const float k = hz / 1000.0f;
            return (std::abs (k - std::round (k)) < 0.001f ? String ((int) std::round (k)) : String (k, 1)) + "K";
        }
        return String ((int) std::round (hz));
    }

    StringArray frequencyLabels (int band)
    {
        // The band index is clamped to 0 to 3 before it selects one of the four frequency tables.
        const float* tables[4] = { LBandFreqPointsArray, LMBandFreqPointsArray, MHBandFreqPointsArray, HBandFreqPointsArray };
        StringArray labels;
        for (int i = 0; i < L::numFrequencySteps; ++i)
            labels.add (frequencyLabel (tables[jlimit (0, 3, band)][i]));
        return labels;
    }

    StringArray gainLabels() { return { "-12", "-9", "-6", "-4", "-2", "0", "+2", "+4", "+6", "+9", "+12" }; }

    std::vector<PrintedText> plateTexts()
    {
        std::vector<PrintedText> out;
        const char* bandNames[4] = { "LOW", "LOW MID", "HIGH MID", "HIGH" };
        const char* freqOwners[4] = { "lowFreq", "lowMidFreq", "midHighFreq", "highFreq" };
        const char* gainOwners[4] = { "lowGain", "lowMidGain", "midHighGain", "highGain" };
        for (int band = 0; band < 4; ++band)
        {
            const auto f = L::frequencyKnobs[(size_t) band], g = L::gainKnobs[(size_t) band];
            const auto freqs = frequencyLabels (band), gains = gainLabels();
            // Each stepped mark records its step index, so a caller can match a printed label to
            // the knob position it marks.
            for (int i = 0; i < freqs.size(); ++i)
                out.push_back ({ freqs[i], px (L::stepMarkCentre (f, L::StepKind::frequency, i)), scaleHeight,
                                 scaleFor (freqs[i]), false, false, freqOwners[band], i });
            for (int i = 0; i < gains.size(); ++i)
                out.push_back ({ gains[i], px (L::stepMarkCentre (g, L::StepKind::gain, i)), scaleHeight,
                                 1.0f, false, false, gainOwners[band], i });

            // Band names are printed dim and vertical, centred on the frequency knob's height.
            out.push_back ({ bandNames[band], px (Point<float> (cheekWidth + 5.5f, f.y + f.h * 0.5f)), legendHeight,
                             1.0f, true, true, freqOwners[band] });
            // Units under the frequency knob, between its lowest and highest marks.
            out.push_back ({ "Hz", px (Point<float> (f.x + f.w * 0.5f, f.y + f.h + 3.5f)), unitHeight, 1.0f, true, false,
                             freqOwners[band] });
        }

        addContinuousScale (out, L::biasSlider, -36.0f, 36.0f, 7, "BIAS", "bias");
        addContinuousScale (out, L::outputSlider, -12.0f, 12.0f, 7, "OUTPUT", "output");

        // Between the meter's windows.
        const auto out0 = meterWindow (false), in0 = meterWindow (true);
        // The in-button's vertical centre less 6 px is the lower limit that "dB" is centred
        // against, with the output window's bottom as the upper one.
        const auto inLabelTop = px (L::meterModeInButton).getCentreY() - 6.0f;
        out.push_back ({ "dB", { out0.getCentreX(), (out0.getBottom() + inLabelTop) * 0.5f }, unitHeight, 1.0f, true, false, "meter" });
        ignoreUnused (in0);

        // Grid titles, set into the frame's top edge over each grid.
        const auto frame = gridFrame();
        // Each title's centre lies on the frame's top edge, and gridFrameGaps cuts the line around
        // it.
        out.push_back ({ "HIGH PASS  Hz", { px (L::highPassSlider).getCentreX(), frame.getY() }, legendHeight, 1.0f, false, false, "highPass" });
        out.push_back ({ "LOW PASS  Hz", { px (L::lowPassSlider).getCentreX(), frame.getY() }, legendHeight, 1.0f, false, false, "lowPass" });

        // Lamp legends below each lens (the lamp images leave the lower part clear).
        const auto inOut = px (L::inOutButton), polarity = px (L::polarityButton);
        // These offsets are already in pixels, measured from the lamp's top edge.
        out.push_back ({ "IN/OUT", { inOut.getCentreX(), inOut.getY() + 79.0f }, legendHeight, 1.0f, false, false, "inOut" });
        out.push_back ({ String::fromUTF8 ("\xc3\x98"), { polarity.getCentreX(), polarity.getY() + 80.0f }, 21.0f, 1.0f, false, false, "polarity" });

        // Maker's marks at the foot of the plate.
        out.push_back ({ "KESTRIN", { 132.75f * u, 626.0f * u }, 32.0f, 1.15f, false, false, "maker" });
        // The maker's marks use fixed design-unit coordinates rather than PanelLayout rectangles.
        out.push_back ({ "FOUR BAND STEPPED EQUALISER", { 132.75f * u, 643.0f * u }, 15.0f, 1.05f, true, false, "maker" });
        return out;
    }

    // These offsets are added in pixels at 1:1, not scaled by u, to the lever's top-left corner.
    std::vector<PrintedText> controlLegends()
    {
        std::vector<PrintedText> out;
        // The gain range lever's legends, at their places in its 120 x 157 frame (drawn at 1:1 on
        // the background's pixels).
        const auto lever = px (L::gainRangeSlider).getPosition();
        out.push_back ({ "x 1",   lever + Point<float> (73.0f, 27.0f),  22.0f, 1.0f, false, false, "gainRange" });
        out.push_back ({ "x .5",  lever + Point<float> (25.0f, 75.0f),  22.0f, 1.0f, false, false, "gainRange" });
        out.push_back ({ "x .25", lever + Point<float> (73.0f, 121.0f), 22.0f, 1.0f, false, false, "gainRange" });
        // The meter mode keys: the longer of each key's two legends, in the middle of the key.
        out.push_back ({ "PEAK OUT", px (L::meterModeOutButton).getCentre(), legendHeight, 1.0f, false, false, "meterModeOut" });
        out.push_back ({ "PEAK IN", px (L::meterModeInButton).getCentre(), legendHeight, 1.0f, false, false, "meterModeIn" });
        return out;
    }

    // Uses the same glyph layout as printing, then turns vertical text a quarter turn about its
    // centre so that it reads upwards.
    Rectangle<float> inkBounds (const PrintedText& t)
    {
        auto glyphs = centredGlyphs (t.text, t.centre, t.height, t.horizontalScale);
        Path path;
        glyphs.createPath (path);
        if (t.vertical)
            path.applyTransform (AffineTransform::rotation (-MathConstants<float>::halfPi, t.centre.x, t.centre.y));
        return path.getBounds();
    }

    Rectangle<float> gridFrame()
    {
        // Encloses both grids, with a 4 px margin all round.
        return px (L::highPassSlider).getUnion (px (L::lowPassSlider)).expanded (4.0f, 4.0f);
    }

    // Rebuilds the full plateTexts list on every call and keeps only the two grid titles, each
    // widened by 6 px of clearance.
    std::vector<Rectangle<float>> gridFrameGaps()
    {
        std::vector<Rectangle<float>> gaps;
        for (const auto& t : plateTexts())
            if (t.owner == "highPass" || t.owner == "lowPass")
                gaps.push_back (inkBounds (t).expanded (6.0f, 6.0f));
        return gaps;
    }

    float gridFrameLineWidth() { return 1.6f; }

    // Each line is centred on its frame edge and is w thick.
    std::vector<Rectangle<float>> gridFrameLines()
    {
        const auto f = gridFrame();
        const float w = gridFrameLineWidth();
        std::vector<Rectangle<float>> lines { { f.getX() - w * 0.5f, f.getY(), w, f.getHeight() },          // left
                                              { f.getRight() - w * 0.5f, f.getY(), w, f.getHeight() },      // right
                                              { f.getX(), f.getBottom() - w * 0.5f, f.getWidth(), w } };    // bottom
        // The top edge, cut by the titles' gaps.
        float x = f.getX();
        auto gaps = gridFrameGaps();
        // The sweep below needs the gaps in left-to-right order. Overlapping gaps merge because x
        // only moves forward. For example, a frame from 100 to 500 with gaps 150–250 and 300–400
        // yields top segments 100–150, 250–300 and 400–500.
        std::sort (gaps.begin(), gaps.end(), [] (auto& a, auto& b) { return a.getX() < b.getX(); });
        for (const auto& gap : gaps)
        {
            if (gap.getX() > x)
                lines.push_back ({ x, f.getY() - w * 0.5f, gap.getX() - x, w });
            x = jmax (x, gap.getRight());
        }
        // Draws what remains of the top edge after the last gap.
        if (x < f.getRight())
            lines.push_back ({ x, f.getY() - w * 0.5f, f.getRight() - x, w });
        // The divider between the grids.
        const float dividerX = px (L::lowPassSlider).getX() - 0.5f;
        lines.push_back ({ dividerX - 0.5f, f.getY() + 12.0f, 1.0f, f.getHeight() - 24.0f });
        return lines;
    }

    Rectangle<float> meterWindow (bool input)
    {
        // The input or output window's rectangle, derived from the meter's rectangle by
        // L::fractionOf and scaled to pixels.
        const auto meter = L::fractionOf (L::ioMeter, input ? L::inputMeterWindow : L::outputMeterWindow);
        return px (meter);
    }
}
