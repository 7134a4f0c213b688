// kestrin-plot-band-responses: draws every band's response family from the committed band tables.
//
// Usage: kestrin-plot-band-responses <output folder>      (the repository keeps them in docs/band-responses)
//
// One picture per band shape and "EQ Mult." multiplier: seven panels, one per frequency step, each with
// the ten gain steps' curves (boosts red, cuts blue, stronger steps darker), evaluated with the band
// filter's exact response at the 88.2 kHz working rate, on a log-frequency axis from 20 Hz to 20 kHz.

#include "../band-model/BandResponse.h"

#include "BandTables.h"
#include "Globals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
    using namespace kestrin::bandmodel;

    // Sample rate passed to responseDb for every curve; the legend's note names the same 88.2 kHz.
    constexpr double workingRate = 88200.0;
    // Bounds of the log-frequency axis and of the range each curve is sampled over.
    constexpr double minHz = 20.0, maxHz = 20000.0;
    // Drawing order within a panel: boosts before cuts, weaker before stronger, so the later,
    // stronger curves paint over the weaker ones where they overlap.
    const int stepOrder[] { 2, 4, 6, 9, 12, -2, -4, -6, -9, -12 };

    // One picture per multiplier for each entry; freqSteps must hold at least seven steps, and its
    // pointer also picks the band's table in settingFor.
    struct BandShape
    {
        const char* fileStem;
        const char* title;
        Shape shape;
        const float* freqSteps;
    };

    // The low and high bands each appear twice, sharing their frequency steps but differing in
    // shape.
    const BandShape bandShapes[] {
        { "low-peak",   "Low band, peak",       Shape::peak,      LBandFreqPointsArray },
        { "low-shelf",  "Low band, low shelf",  Shape::lowShelf,  LBandFreqPointsArray },
        { "low-mid",    "Low-mid band, peak",   Shape::peak,      LMBandFreqPointsArray },
        { "mid-high",   "Mid-high band, peak",  Shape::peak,      MHBandFreqPointsArray },
        { "high-peak",  "High band, peak",      Shape::peak,      HBandFreqPointsArray },
        { "high-shelf", "High band, high shelf", Shape::highShelf, HBandFreqPointsArray },
    };

    // Index into the five-per-row gain and Q point arrays: row 2 for x1, 1 for x0.5, 0 otherwise;
    // column is where |d| sits in sizes. Example: m 0.5, d -6 gives 5*1+2 = 7. |d| must be one of
    // the five sizes.
    int bellIndex (float m, int d)
    {
        const int row = m == 1.0f ? 2 : (m == 0.5f ? 1 : 0);
        const int sizes[] { 2, 4, 6, 9, 12 };
        int column = 0;
        while (sizes[column] != std::abs (d)) ++column;
        return 5 * row + column;
    }

    // The band setting the dispatch makes for (f, M, d), read from the committed tables.
    bool settingFor (const BandShape& b, float f, float m, int d, BandSetting& s)
    {
        // Effective gain used as a lookup key with f and m, e.g. d -9 at x0.25 gives -2.25.
        const float g = (float) d * m;
        // Reset first so fields a branch leaves unset, such as dryGain, keep their defaults.
        s = {};
        s.shape = b.shape;
        // Peaks of the low, low-mid and mid-high bands take only the frequency from their table;
        // gain and Q come from the shared point arrays.
        if (b.shape == Shape::peak && b.freqSteps != HBandFreqPointsArray)
        {
            // The band table is chosen by comparing the freqSteps pointer with each band's step
            // array.
            const float* table = b.freqSteps == LBandFreqPointsArray ? LBandPointsArray
                               : (b.freqSteps == LMBandFreqPointsArray ? LMBandPointsArray : MHBandPointsArray);
            const float* row = findBandRow (table, bandPointRows, bellPointRowWidth, f, m, g);
            // A missing row makes plot report the case and stop the whole run.
            if (row == nullptr) return false;
            const int i = bellIndex (m, d);
            s.frequency = row[3];
            // Boosts read the peak arrays and cuts the notch arrays, both at the same bellIndex.
            s.wetGain = d > 0 ? PeakGainPoints[i] : NotchGainPoints[i];
            s.resonance = d > 0 ? PeakQPoints[i] : NotchQPoints[i];
            return true;
        }
        if (b.shape == Shape::peak)
        {
            // High-band peaks keep gain, Q and frequency in their own wider rows, in columns 3, 4
            // and 5.
            const float* row = findBandRow (HBandPointsArray, bandPointRows, hBandPointRowWidth, f, m, g);
            if (row == nullptr) return false;
            s.wetGain = row[3]; s.resonance = row[4]; s.frequency = row[5];
            return true;
        }
        const float* table = b.shape == Shape::lowShelf ? LShelfPointsArray : HShelfPointsArray;
        const float* row = findShelfRow (table, bandPointRows, shelfPointRowWidth, f, m, g);
        if (row == nullptr) return false;
        // Shelf rows order their columns as frequency, resonance, wet gain.
        s.frequency = row[3]; s.resonance = row[4]; s.wetGain = row[5];
        // Only the high shelf also sets a dry gain, converted from dB; when that lookup finds no
        // row, dryGain stays at its default and the call still succeeds.
        if (b.shape == Shape::highShelf)
            if (const float* dry = findShelfRow (HBandRevGainPoints, hBandRevGainRows, revGainRowWidth, f, m, g))
                s.dryGain = dbToGain (dry[3]);
        return true;
    }

    // Hue 0 (red) for boosts and 0.6 (blue) for cuts; saturation rises and brightness falls with
    // |d|/12. Example: d 2 gives saturation 0.45 and brightness 0.875, while d 12 gives 0.95 and
    // 0.5.
    juce::Colour colourFor (int d)
    {
        const float strength = (float) std::abs (d) / 12.0f; // 1/6 .. 1
        const float hue = d > 0 ? 0.0f : 0.6f;
        return juce::Colour::fromHSV (hue, 0.35f + 0.6f * strength, 0.95f - 0.45f * strength, 1.0f);
    }

    juce::String hzText (double hz)
    {
        // Below 1 kHz, whole hertz; above it, kilohertz with one decimal unless at least 10 kHz or
        // a whole thousand, e.g. 1500 becomes "1.5k".
        return hz >= 1000.0 ? juce::String (hz / 1000.0, hz >= 10000.0 || std::fmod (hz, 1000.0) == 0.0 ? 0 : 1) + "k"
                            : juce::String ((int) hz);
    }

    // Maps hertz and decibels into one panel's rectangle.
    struct Panel
    {
        juce::Rectangle<float> area;
        double dbRange;

        float xOf (double hz) const
        {
            // Log mapping: 20 Hz at the left edge, 20 kHz at the right, and about 632 Hz (their
            // geometric mean) in the middle.
            return area.getX() + area.getWidth() * (float) (std::log (hz / minHz) / std::log (maxHz / minHz));
        }
        float yOf (double dB) const
        {
            // 0 dB sits at the vertical centre and ±dbRange at the edges; larger values land
            // outside the area.
            return area.getCentreY() - area.getHeight() * 0.5f * (float) (dB / dbRange);
        }
    };

    // Must run before the panel's curves, since it fills the panel white.
    void drawAxes (juce::Graphics& g, const Panel& p, const juce::String& title, float nominalHz)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (p.area);

        g.setFont (juce::Font (12.0f));
        const double gridHz[] { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
        for (double hz : gridHz)
        {
            const float x = p.xOf (hz);
            g.setColour (juce::Colour (0xffdddddd));
            g.drawVerticalLine ((int) std::round (x), p.area.getY(), p.area.getBottom());
            g.setColour (juce::Colours::black);
            g.drawText (hzText (hz), juce::Rectangle<float> (x - 20.0f, p.area.getBottom() + 2.0f, 40.0f, 14.0f),
                        juce::Justification::centred);
        }

        // Grid spacing follows the range: 15 dB gives 3 dB steps, 8 gives 2, 4 gives 1, so each
        // label is a whole number.
        const double dbStep = p.dbRange > 10.0 ? 3.0 : (p.dbRange > 5.0 ? 2.0 : 1.0);
        // The small tolerance keeps the top edge's line when the summed steps land a hair above
        // dbRange.
        for (double dB = -p.dbRange; dB <= p.dbRange + 1e-9; dB += dbStep)
        {
            const float y = p.yOf (dB);
            g.setColour (dB == 0.0 ? juce::Colour (0xff999999) : juce::Colour (0xffdddddd));
            g.drawHorizontalLine ((int) std::round (y), p.area.getX(), p.area.getRight());
            g.setColour (juce::Colours::black);
            g.drawText (juce::String ((int) dB), juce::Rectangle<float> (p.area.getX() - 34.0f, y - 7.0f, 30.0f, 14.0f),
                        juce::Justification::centredRight);
        }

        // The nominal frequency of the step.
        const float xn = p.xOf (nominalHz);
        const float dashes[] { 4.0f, 4.0f };
        g.setColour (juce::Colour (0xff555555));
        g.drawDashedLine (juce::Line<float> (xn, p.area.getY(), xn, p.area.getBottom()), dashes, 2, 1.0f);

        g.setColour (juce::Colours::black);
        g.drawRect (p.area, 1.0f);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText (title, juce::Rectangle<float> (p.area.getX(), p.area.getY() - 20.0f, p.area.getWidth(), 18.0f),
                    juce::Justification::centredLeft);
        g.setFont (juce::Font (12.0f));
        g.drawText ("Hz", juce::Rectangle<float> (p.area.getRight() - 30.0f, p.area.getBottom() + 16.0f, 30.0f, 14.0f),
                    juce::Justification::centredRight);
        g.drawText ("dB", juce::Rectangle<float> (p.area.getX() - 34.0f, p.area.getY() - 20.0f, 30.0f, 14.0f),
                    juce::Justification::centredRight);
    }

    // Uses the colour set by the caller; 401 log-spaced points, so i 200 falls near 632 Hz.
    void drawCurve (juce::Graphics& g, const Panel& p, const BandSetting& s)
    {
        juce::Path path;
        const int points = 400;
        for (int i = 0; i <= points; ++i)
        {
            const double hz = minHz * std::pow (maxHz / minHz, (double) i / points);
            // Clamping to 5% beyond the range keeps off-scale curves just past the edge, where the
            // clip below hides them.
            const double dB = juce::jlimit (-p.dbRange * 1.05, p.dbRange * 1.05, responseDb (s, hz, workingRate));
            const juce::Point<float> pt (p.xOf (hz), p.yOf (dB));
            if (i == 0) path.startNewSubPath (pt); else path.lineTo (pt);
        }
        // The clip is saved and restored so it does not limit later drawing in other cells.
        g.saveState();
        g.reduceClipRegion (p.area.toNearestInt());
        g.strokePath (path, juce::PathStrokeType (1.6f));
        g.restoreState();
    }

    // Lists steps from strongest boost to strongest cut, each with its effective gain, e.g. -9 at
    // x0.25 shows -2.25 dB.
    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, float m)
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText ("Gain steps (G = d x " + juce::String (m, 2) + ")", area.removeFromTop (22.0f), juce::Justification::centredLeft);
        g.setFont (juce::Font (13.0f));
        for (int d : { 12, 9, 6, 4, 2, -2, -4, -6, -9, -12 })
        {
            auto line = area.removeFromTop (20.0f);
            g.setColour (colourFor (d));
            g.fillRect (line.removeFromLeft (36.0f).withSizeKeepingCentre (30.0f, 3.0f));
            g.setColour (juce::Colours::black);
            g.drawText ((d > 0 ? "+" : "") + juce::String (d) + " dB step  (G " + juce::String (d * m, 2) + " dB)",
                        line.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
        }
        area.removeFromTop (8.0f);
        g.setFont (juce::Font (12.0f));
        g.drawFittedText ("Dashed line: the step's nominal frequency.\nResponse of the band at 88.2 kHz, drift left out.",
                          area.removeFromTop (40.0f).toNearestInt(), juce::Justification::topLeft, 3);
    }

    bool writePngAtomically (const juce::Image& image, const juce::File& target)
    {
        // Writes beside the target and then moves, so an existing picture is replaced only after a
        // complete write.
        const juce::File temp = target.getSiblingFile (target.getFileName() + ".tmp");
        temp.deleteFile();
        {
            juce::FileOutputStream out (temp);
            if (! out.openedOk())
                return false;
            juce::PNGImageFormat png;
            if (! png.writeImageToStream (image, out))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temp.moveFileTo (target);
    }

    // A grid of four columns by two rows: cells 0 to 6 hold the seven frequency steps and cell 7
    // the legend, in a 1980 by 710 pixel image.
    bool plot (const BandShape& b, float m, const juce::File& folder)
    {
        const int columns = 4, panelW = 420, panelH = 260, left = 60, top = 70, gapX = 70, gapY = 70;
        juce::Image image (juce::Image::RGB, left + columns * (panelW + gapX) - gapX + 30,
                           top + 2 * (panelH + gapY) - 20, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xfff4f4f4));
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText (juce::String (b.title) + juce::String::fromUTF8 (" \xe2\x80\x94 EQ Mult. x") + juce::String (m, 2),
                    juce::Rectangle<int> (left, 12, image.getWidth() - left, 28), juce::Justification::centredLeft);

        // Range fits the largest step, 12 dB times the multiplier (12, 6, 3 dB), with margin.
        const double dbRange = m == 1.0f ? 15.0 : (m == 0.5f ? 8.0 : 4.0);
        for (int fi = 0; fi < 8; ++fi)
        {
            // Cell placement, e.g. fi 5 goes to column 1, row 1, at x 550, y 400.
            const juce::Rectangle<float> area ((float) (left + (fi % columns) * (panelW + gapX)),
                                               (float) (top + (fi / columns) * (panelH + gapY)), (float) panelW, (float) panelH);
            if (fi == 7)
            {
                drawLegend (g, area.reduced (10.0f, 0.0f), m);
                continue;
            }
            const Panel p { area, dbRange };
            const float f = b.freqSteps[fi];
            drawAxes (g, p, "Step " + juce::String (fi) + ": " + hzText (f) + " Hz", f);
            for (int d : stepOrder)
            {
                BandSetting s;
                if (! settingFor (b, f, m, d, s))
                {
                    std::cerr << b.fileStem << ": no row for " << f << " Hz, x" << m << ", " << d << " dB\n";
                    // Aborts before writing this picture; main then returns 1.
                    return false;
                }
                g.setColour (colourFor (d));
                drawCurve (g, p, s);
            }
        }
        // File name such as "low-shelf-x0.5.png".
        const juce::String mult = m == 1.0f ? "1" : (m == 0.5f ? "0.5" : "0.25");
        return writePngAtomically (image, folder.getChildFile (juce::String (b.fileStem) + "-x" + mult + ".png"));
    }
}

int main (int argc, char** argv)
{
    // Exactly one argument, the output folder; otherwise status 2.
    if (argc != 2)
    {
        std::cerr << "usage: kestrin-plot-band-responses <output folder>\n";
        return 2;
    }
    // Keeps JUCE initialised while images, fonts and files are used.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument resolves against the working directory.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    // Six shapes times three multipliers make 18 pictures; the first failure ends the run with
    // status 1.
    for (const auto& b : bandShapes)
        for (float m : { 1.0f, 0.5f, 0.25f })
            if (! plot (b, m, folder))
                return 1;
    return 0;
}
