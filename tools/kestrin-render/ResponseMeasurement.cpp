/*
 * Measures the processor's magnitude response with stepped sine tones and writes it as a CSV table
 * or a PNG plot. measure prepares the processor through OfflineHost, plays one sine per semitone
 * from 20 Hz to 20 kHz through processBlock, compares the output's energy with that of the
 * latency-aligned input after a settling time, and releases the processor at the end. The writers
 * take the resulting points; each writes to a hidden ".part" sibling and moves it over the target,
 * deleting it on failure, so a failed write leaves no partial file under the final name.
 */
#include "ResponseMeasurement.h"
#include "OfflineHost.h"

#include <juce_graphics/juce_graphics.h>
#include <cmath>

namespace ResponseMeasurement
{
    std::vector<Point> measure (PluginProcessor& processor, double sampleRate)
    {
        constexpr int blockSize = 512;
        constexpr double level = 0.125;   // -18 dBFS keeps the saturators in their gentle range
        OfflineHost::prepare (processor, 2, sampleRate, blockSize, true);

        // 80 ms of each tone is discarded so the change from the previous frequency can die away;
        // at 48 kHz that is 3840 samples.
        const auto settle = (int) (0.08 * sampleRate);
        const auto latency = processor.getLatencySamples();

        std::vector<Point> points;
        juce::AudioBuffer<double> block (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        // Each step multiplies by 2^(1/12), one semitone, giving about 120 points; the 1.0001
        // slack keeps the last step near 20 kHz from being lost to rounding.
        for (double f = 20.0; f <= 20000.0 * 1.0001; f *= std::pow (2.0, 1.0 / 12.0))
        {
            // A whole number of periods in the window, so low frequencies measure without ripple.
            const auto periods = std::ceil (0.12 * f);
            // Example at 48 kHz and 100 Hz: periods = ceil(12) = 12 and window = 12 * 48000 / 100
            // = 5760 samples.
            const auto window = (int) std::round (periods * sampleRate / f);
            const auto total = settle + latency + window;
            const auto increment = juce::MathConstants<double>::twoPi * f / sampleRate;
            double inEnergy = 0.0, outEnergy = 0.0;

            // The input is kept in step with the output by the latency, so both windows hold
            // the same stretch of the same sine.
            std::vector<double> inputHistory ((size_t) total);
            for (int start = 0; start < total; start += blockSize)
            {
                const auto n = juce::jmin (blockSize, total - start);
                // The last block of a frequency may be short; with avoidReallocating set, resizing
                // reuses the existing memory.
                block.setSize (2, n, false, false, true);
                for (int i = 0; i < n; ++i)
                {
                    const auto x = level * std::sin (phase);
                    // Wrapping keeps the phase small so sin stays precise, and the phase carries
                    // on unbroken into the next frequency.
                    phase = std::fmod (phase + increment, juce::MathConstants<double>::twoPi);
                    inputHistory[(size_t) (start + i)] = x;
                    block.setSample (0, i, x);
                    block.setSample (1, i, x);
                }
                // Processed in place: afterwards the block holds the output, which is why each
                // input sample was saved to inputHistory first.
                processor.processBlock (block, midi);

                for (int i = 0; i < n; ++i)
                {
                    const auto index = start + i;
                    // Each counted output sample is paired with the input sample latency earlier.
                    // Example: with a settle of 3840 and a latency of 64, output sample 3904 is
                    // the first counted and is paired with input sample 3840.
                    if (index >= settle + latency)
                    {
                        // Only channel 0 is measured; both channels were fed the same sine.
                        const auto y = block.getSample (0, i);
                        const auto x = inputHistory[(size_t) (index - latency)];
                        outEnergy += y * y;
                        inEnergy += x * x;
                    }
                }
            }

            // The gain is the RMS ratio of output to input; ratios below 1e-6 are held at -120 dB
            // so silence gives a finite value instead of the log of zero.
            const auto ratio = inEnergy > 0.0 ? std::sqrt (outEnergy / inEnergy) : 0.0;
            points.push_back ({ f, 20.0 * std::log10 (juce::jmax (ratio, 1.0e-6)) });
        }

        processor.releaseResources();
        return points;
    }

    bool writeCsv (const juce::File& file, const std::vector<Point>& points, juce::String& error)
    {
        // Frequencies are written with 2 decimals and gains with 3.
        juce::String text ("frequency_hz,gain_db\n");
        for (const auto& p : points)
            text << juce::String (p.frequency, 2) << "," << juce::String (p.gainDb, 3) << "\n";

        const auto temp = file.getSiblingFile ("." + file.getFileName() + ".part");
        if (! temp.replaceWithText (text) || ! temp.moveFileTo (file))
        {
            temp.deleteFile();
            error = "cannot write '" + file.getFullPathName() + "'";
            return false;
        }
        return true;
    }

    bool writePng (const juce::File& file, const std::vector<Point>& points, const juce::String& title, juce::String& error)
    {
        constexpr int width = 1000, height = 560;
        // The plot leaves 80 px on the left and 50 on top, and so 30 on the right and 70 at the
        // bottom, for the labels.
        const juce::Rectangle<float> plot (80.0f, 50.0f, (float) width - 110.0f, (float) height - 120.0f);

        double maxAbs = 0.0;
        for (const auto& p : points)
            maxAbs = juce::jmax (maxAbs, std::abs (p.gainDb));
        // The range is symmetric: at least 15 dB, otherwise the largest magnitude plus 1 dB
        // rounded up to a multiple of 3. Example: a peak of 16.2 dB gives 3 * ceil(17.2 / 3) = 18,
        // so the plot spans -18 to +18 dB.
        const auto range = juce::jmax (15.0, 3.0 * std::ceil ((maxAbs + 1.0) / 3.0));

        // x is logarithmic over three decades, so 200 Hz sits a third of the way across; y puts 0
        // dB at the centre and the range's limits at the edges.
        const auto xFor = [&] (double f) { return plot.getX() + plot.getWidth() * (float) (std::log10 (f / 20.0) / 3.0); };
        const auto yFor = [&] (double db) { return plot.getCentreY() - plot.getHeight() * 0.5f * (float) (db / range); };

        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff16181c));

        g.setFont (juce::Font (14.0f));
        for (double f : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        {
            const auto x = xFor (f);
            g.setColour (juce::Colour (0xff34373e));
            g.drawVerticalLine ((int) x, plot.getY(), plot.getBottom());
            g.setColour (juce::Colour (0xffb8bcc6));
            const auto label = f >= 1000.0 ? juce::String (f / 1000.0) + "k" : juce::String ((int) f);
            g.drawText (label, juce::Rectangle<float> (x - 30.0f, plot.getBottom() + 6.0f, 60.0f, 18.0f), juce::Justification::centred);
        }

        // Grid lines every 3 dB, or every 6 dB above a 24 dB range; the small slack keeps the line
        // at the top of the range.
        const auto step = range > 24.0 ? 6.0 : 3.0;
        for (double db = -range; db <= range + 0.001; db += step)
        {
            const auto y = yFor (db);
            // The 0 dB line gets its own colour.
            g.setColour (db == 0.0 ? juce::Colour (0xff6a6f7a) : juce::Colour (0xff34373e));
            g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());
            g.setColour (juce::Colour (0xffb8bcc6));
            g.drawText ((db > 0 ? "+" : "") + juce::String ((int) db), juce::Rectangle<float> (plot.getX() - 60.0f, y - 9.0f, 52.0f, 18.0f),
                        juce::Justification::centredRight);
        }

        juce::Path curve;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const juce::Point<float> pt (xFor (points[i].frequency), yFor (juce::jlimit (-range, range, points[i].gainDb)));
            if (i == 0) curve.startNewSubPath (pt); else curve.lineTo (pt);
        }
        g.setColour (juce::Colour (0xffff8a3d));
        g.strokePath (curve, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawFittedText (title, juce::Rectangle<int> ((int) plot.getX(), 4, (int) plot.getWidth(), 42), juce::Justification::centredLeft, 2, 0.9f);
        g.setFont (juce::Font (14.0f));
        g.setColour (juce::Colour (0xffb8bcc6));
        g.drawText ("Frequency (Hz)", juce::Rectangle<float> (plot.getX(), (float) height - 40.0f, plot.getWidth(), 20.0f), juce::Justification::centred);
        // Rotates the drawing that follows a quarter turn anticlockwise about the point (22, plot
        // centre), so the axis label reads upward; nothing else is drawn after it.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 22.0f, plot.getCentreY()));
        g.drawText ("Gain (dB)", juce::Rectangle<float> (22.0f - 60.0f, plot.getCentreY() - 10.0f, 120.0f, 20.0f), juce::Justification::centred);

        juce::MemoryOutputStream png;
        // Encoded in memory first, so an encoding failure touches no file.
        if (! juce::PNGImageFormat().writeImageToStream (image, png))
        {
            error = "cannot encode the response plot";
            return false;
        }
        const auto temp = file.getSiblingFile ("." + file.getFileName() + ".part");
        if (! temp.replaceWithData (png.getData(), png.getDataSize()) || ! temp.moveFileTo (file))
        {
            temp.deleteFile();
            error = "cannot write '" + file.getFullPathName() + "'";
            return false;
        }
        return true;
    }
}
