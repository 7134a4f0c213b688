// One thread filters while others call every setter and fire drift draws. Meaningful under
// ThreadSanitizer (scripts/tsan-dsp.sh): any unsynchronised hand-over shows up as a race report.
// Without it the test still checks that the audio thread never sees a torn coefficient set.

#include "BandFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST (BandFilterConcurrency, SettersAndDriftDrawsWhileProcessing)
{
    BandFilter<double> band ("LBand");
    band.prepare ({ 88200.0, 1024, 2 });
    band.setGain (1.0);

    std::atomic<bool> stop { false };
    std::atomic<long> tornSets { 0 }, samples { 0 };

    std::thread audio ([&]
    {
        double x = 0.0;
        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    x = band.processSample (ch, std::sin (0.01 * i)) * 1e-3;

            band.snapToZero();
            band.advanceDriftClock (256);   // renewals of the drifting gain, in audio time

            // Every published set satisfies h = 1 / (g^2 + R2 g + 1) and R2 = 1 / q exactly.
            const auto c = band.getCoefficients();
            if (c.h != 1.0 / (c.g * c.g + c.R2 * c.g + 1.0) || c.R2 != 1.0 / c.q)
                tornSets.fetch_add (1);

            samples.fetch_add (512);
        }
        juce::ignoreUnused (x);
    });

    std::vector<std::thread> writers;
    writers.emplace_back ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            band.setFreq (100.0 + (i % 200) * 50.0);
            band.setQ (0.3 + (i % 7) * 0.2);
            band.setFreqAndQ (500.0 + (i % 11) * 100.0, 0.5 + (i % 3) * 0.1);
            band.setdBandMixGain ((i % 5) == 0 ? -100.0 : -3.0);
        }
    });
    writers.emplace_back ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            band.setGain (0.5 + (i % 10) * 0.3);
            band.setRandDepth ((i % 6) * 1.5);
            band.setMode (i % 7);
            band.setUseSmoothedGain ((i % 2) == 0);
            band.setRandTime (30.0 + (i % 90));     // restarts the drift clock the audio thread counts
        }
    });
    writers.emplace_back ([&]
    {
        while (! stop.load())
            band.timerCallback (band.randTimerId);
    });

    const auto until = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < until)
    {
        band.timerCallback (band.randTimerId);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop = true;
    audio.join();
    for (auto& w : writers)
        w.join();

    EXPECT_EQ (tornSets.load(), 0);
    EXPECT_GT (samples.load(), 0);
}
