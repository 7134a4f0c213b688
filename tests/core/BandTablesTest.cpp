// Re-checks the committed band tables against the rules their fitter promises, with this test's own
// evaluation of the band filter's response (a TPT state-variable filter: the bilinear transform of
// the analog second-order sections lp = 1/D, bp = jx/D, hp = -x^2/D with D = 1 - x^2 + j x / q).

#include "BandTables.h"
#include "Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
    // workingRates are the sample rates each response check runs at; the checks that use a single
    // rate take 88200.
    constexpr double pi = 3.14159265358979323846;
    const double workingRates[] { 88200.0, 96000.0 };

    // multipliers are the M values, and stepOrder is the d order inside one frequency step, which
    // is the order the tables' rows follow. Each row's gain key is G = d × M.
    const float multipliers[] { 1.0f, 0.5f, 0.25f };
    const int stepOrder[] { 2, 4, 6, 9, 12, -2, -4, -6, -9, -12 };
    const int stepSizes[] { 2, 4, 6, 9, 12 };

    // Maps a step to its column in the bell parameter tables by size alone, e.g. -9 gives 3. A
    // size outside stepSizes gives -1.
    int sizeIndex (int d)
    {
        for (int i = 0; i < 5; ++i)
            if (stepSizes[i] == std::abs (d)) return i;
        return -1;
    }
    // Gives the row of the bell parameter tables for M: 1 gives 2, 0.5 gives 1, and any other
    // value gives 0. This is the reverse of the multipliers order.
    int bellRow (float m) { return m == 1.0f ? 2 : (m == 0.5f ? 1 : 0); }

    enum class Shape { peak, lowShelf, highShelf };

    // One evaluated band: the output is dry plus a wet part, scaled by t and shaped by frequency
    // and q.
    struct Setting
    {
        Shape shape;
        double frequency, q, t, dry = 1.0;
    };

    double responseDb (const Setting& s, double hz, double fs)
    {
        // x is the frequency ratio after the bilinear prewarp. It is 1 at the band's frequency,
        // near 0 at 1 Hz, and very large just below half the rate.
        const double x = std::tan (pi * hz / fs) / std::tan (pi * s.frequency / fs);
        const std::complex<double> d (1.0 - x * x, x / s.q);
        std::complex<double> wet;
        switch (s.shape)
        {
            // The low shelf's wet part tends to t/q as x falls and to 0 as it grows; the high
            // shelf's does the reverse.
            case Shape::lowShelf:  wet = s.t / s.q / d; break;
            case Shape::highShelf: wet = -x * x * s.t / s.q / d; break;
            // At x = 1, d = j/q, so a boost's wet part is exactly t, and a cut's, divided by 3q,
            // is t/3. For example, the -9 dB step at M 0.25 uses t = -0.5512, giving 20·log10(1 -
            // 0.1837) = -1.76 dB.
            case Shape::peak:      wet = std::complex<double> (0.0, x) * s.t / (s.t >= 0 ? s.q : 3.0 * s.q) / d; break;
        }
        return 20.0 * std::log10 (std::abs (s.dry + wet));
    }

    //==============================================================================================
    // One band shape: its point table, its frequency steps, and how a row turns into a setting.
    struct Family
    {
        // find looks a row up by frequency step, M and G, and returns null when none matches.
        // frequencyOf reads the row's band-frequency column, which differs between table layouts.
        const char* name;
        Shape shape;
        const float* freqSteps;
        std::function<const float* (float f, float m, float g)> find;
        std::function<Setting (const float* row, float m, int d)> setting;
        std::function<double (const float* row)> frequencyOf;
    };

    // Bell tables hold only the band frequency, in column 3. q and gain come from the shared peak
    // tables for boosts and the notch tables for cuts, indexed by M and step size. For example, M
    // 1 and d +6 give index 12: q 0.71, t 1.021, and 20·log10(2.021) = 6.11 dB at the centre.
    Setting bellSetting (const float* row, float m, int d)
    {
        const int i = 5 * bellRow (m) + sizeIndex (d);
        return d > 0 ? Setting { Shape::peak, row[3], PeakQPoints[i], PeakGainPoints[i] }
                     : Setting { Shape::peak, row[3], NotchQPoints[i], NotchGainPoints[i] };
    }

    // Dry gain in dB for a high-shelf row, or 0 dB when the dry-gain table has no row for the key.
    double revGainDb (float f, float m, float g)
    {
        const float* row = findShelfRow (HBandRevGainPoints, hBandRevGainRows, revGainRowWidth, f, m, g);
        return row != nullptr ? row[3] : 0.0;
    }

    std::vector<Family> families()
    {
        auto bell = [] (const char* name, const float* table, const float* steps)
        {
            return Family { name, Shape::peak, steps,
                [table] (float f, float m, float g) { return findBandRow (table, bandPointRows, bellPointRowWidth, f, m, g); },
                bellSetting, [] (const float* r) { return (double) r[3]; } };
        };
        auto shelf = [] (const char* name, Shape shape, const float* table, const float* steps)
        {
            return Family { name, shape, steps,
                [table] (float f, float m, float g) { return findShelfRow (table, bandPointRows, shelfPointRowWidth, f, m, g); },
                [shape] (const float* r, float m, int d)
                {
                    // The high shelf's dry gain is converted from dB to a linear factor, e.g.
                    // -5.65 dB gives 0.522. It is looked up by the row's frequency step (column
                    // 1).
                    const double dry = shape == Shape::highShelf ? std::pow (10.0, 0.05 * revGainDb (r[1], m, (float) d * m)) : 1.0;
                    return Setting { shape, r[3], r[4], r[5], dry };
                },
                [] (const float* r) { return (double) r[3]; } };
        };
        return {
            bell ("low bell", LBandPointsArray, LBandFreqPointsArray),
            bell ("low-mid", LMBandPointsArray, LMBandFreqPointsArray),
            bell ("mid-high", MHBandPointsArray, MHBandFreqPointsArray),
            Family { "high peak", Shape::peak, HBandFreqPointsArray,
                [] (float f, float m, float g) { return findBandRow (HBandPointsArray, bandPointRows, hBandPointRowWidth, f, m, g); },
                [] (const float* r, float, int) { return Setting { Shape::peak, r[5], r[4], r[3] }; },
                [] (const float* r) { return (double) r[5]; } },
            shelf ("low shelf", Shape::lowShelf, LShelfPointsArray, LBandFreqPointsArray),
            shelf ("high shelf", Shape::highShelf, HShelfPointsArray, HBandFreqPointsArray),
        };
    }

    // Calls body (family, f index, f, M, d, row) for every key of every family.
    template <typename Body>
    void forEachRow (Body&& body)
    {
        // Six families, 7 frequency steps, 3 values of M and 10 steps give 210 rows per family,
        // visited in table order. The ASSERT returns only from this helper, ending the walk at the
        // first missing row.
        for (const auto& fam : families())
            for (int fi = 0; fi < 7; ++fi)
                for (float m : multipliers)
                    for (int d : stepOrder)
                    {
                        const float f = fam.freqSteps[fi];
                        const float* row = fam.find (f, m, (float) d * m);
                        ASSERT_NE (row, nullptr) << fam.name << " " << f << " " << m << " " << d;
                        body (fam, fi, f, m, d, row);
                    }
    }

    // Peaks are judged at their centre. Shelves are judged by the difference of the two ends,
    // taken at 1 Hz and just below half the rate, where the prewarp is still finite. For example,
    // a low shelf at the 30 Hz step with M 1 and d 2 has q 0.159 and t 0.042. That gives
    // 20·log10(1 + 0.264) = 2.04 dB at the low end, against about 0 dB at the top.
    double realisedGainDb (const Setting& s, double fs)
    {
        if (s.shape == Shape::peak)
            return responseDb (s, s.frequency, fs);
        const double lowEnd = responseDb (s, 1.0, fs), highEnd = responseDb (s, 0.4999 * fs, fs);
        return s.shape == Shape::lowShelf ? lowEnd - highEnd : highEnd - lowEnd;
    }
}

//==================================================================================================
TEST (BandTables, RowCountsAndKeyOrder)
{
    // Each table has 210 rows (7 × 3 × 10) of its own width; the dry-gain table has 116 rows of 5.
    EXPECT_EQ (std::size (LBandPointsArray), 210u * 4u);
    EXPECT_EQ (std::size (LMBandPointsArray), 210u * 4u);
    EXPECT_EQ (std::size (MHBandPointsArray), 210u * 4u);
    EXPECT_EQ (std::size (HBandPointsArray), 210u * 6u);
    EXPECT_EQ (std::size (LShelfPointsArray), 210u * 7u);
    EXPECT_EQ (std::size (HShelfPointsArray), 210u * 7u);
    EXPECT_EQ (std::size (HBandRevGainPoints), 116u * 5u);

    // Bell tables key a row as frequency step, M and G; shelf tables key it as d, frequency step
    // and M in percent.
    struct Keyed { const float* table; int width; const float* steps; bool shelf; };
    const Keyed tables[] {
        { LBandPointsArray, 4, LBandFreqPointsArray, false }, { LMBandPointsArray, 4, LMBandFreqPointsArray, false },
        { MHBandPointsArray, 4, MHBandFreqPointsArray, false }, { HBandPointsArray, 6, HBandFreqPointsArray, false },
        { LShelfPointsArray, 7, LBandFreqPointsArray, true }, { HShelfPointsArray, 7, HBandFreqPointsArray, true },
    };
    for (const auto& t : tables)
    {
        int i = 0;
        for (int fi = 0; fi < 7; ++fi)
            for (float m : multipliers)
                for (int d : stepOrder)
                {
                    // Rows are read in sequence, so any row out of the fi, M, stepOrder nesting
                    // fails here.
                    const float* row = t.table + i++ * t.width;
                    if (t.shelf)
                    {
                        EXPECT_EQ (row[0], (float) d);
                        EXPECT_EQ (row[1], t.steps[fi]);
                        EXPECT_EQ (row[2], m * 100.0f);
                    }
                    else
                    {
                        EXPECT_EQ (row[0], t.steps[fi]);
                        EXPECT_EQ (row[1], m);
                        EXPECT_EQ (row[2], (float) d * m);
                    }
                }
    }

    // The dry-gain table keeps the same order, holds only d = 12, 9, -2 .. -12, and each of them.
    std::vector<int> orderOfRows;
    for (int i = 0; i < hBandRevGainRows; ++i)
    {
        const float* row = HBandRevGainPoints + i * revGainRowWidth;
        const int d = (int) row[0];
        ASSERT_TRUE (d == 12 || d == 9 || d == -2 || d == -4 || d == -6 || d == -9 || d == -12) << d;
        // A frequency or M that is not in the key sets gives 7 or -1 and stops the test.
        const int fi = (int) (std::find (HBandFreqPointsArray, HBandFreqPointsArray + 7, row[1]) - HBandFreqPointsArray);
        const int mi = row[2] == 100.0f ? 0 : (row[2] == 50.0f ? 1 : (row[2] == 25.0f ? 2 : -1));
        const int di = (int) (std::find (std::begin (stepOrder), std::end (stepOrder), d) - std::begin (stepOrder));
        ASSERT_LT (fi, 7);
        ASSERT_GE (mi, 0);
        EXPECT_EQ (row[4], 0.0f);
        // Gives the row's position as a number in table order, e.g. frequency step 2, M 0.5 and d
        // -4 give (2·3 + 1)·10 + 6 = 76.
        orderOfRows.push_back ((fi * 3 + mi) * 10 + di);
    }
    // No neighbouring pair may have the first value at least as large as the second. The positions
    // therefore rise strictly, so there are no duplicate keys either.
    EXPECT_TRUE (std::adjacent_find (orderOfRows.begin(), orderOfRows.end(), std::greater_equal<int>()) == orderOfRows.end());
    for (int d : { 12, 9, -2, -4, -6, -9, -12 })
    {
        bool found = false;
        for (int i = 0; i < hBandRevGainRows; ++i)
            found = found || HBandRevGainPoints[i * revGainRowWidth] == (float) d;
        EXPECT_TRUE (found) << d;
    }
}

TEST (BandTables, GivenValuesAreVerbatim)
{
    // Indexed by frequency step, M row and step size, so a boost and a cut of the same size share
    // one frequency.
    const float lowGiven[7][3][5] {
        { { 29, 29, 29, 29, 30 },       { 28, 28, 28, 28, 27 },       { 24, 24, 24, 24, 26 } },
        { { 41, 41, 41, 43, 43 },       { 40, 40, 40, 40, 40 },       { 33, 33, 33, 33, 38 } },
        { { 46, 46, 46, 49, 50 },       { 45, 45, 45, 45, 48 },       { 36, 36, 36, 36, 43 } },
        { { 95, 95, 95, 100, 102 },     { 93, 93, 93, 93, 96 },       { 80, 80, 80, 80, 83 } },
        { { 195, 195, 195, 200, 203 },  { 187, 187, 187, 187, 193 },  { 160, 160, 160, 160, 173 } },
        { { 290, 290, 290, 295, 298 },  { 280, 280, 280, 280, 285 },  { 260, 260, 260, 260, 265 } },
        { { 420, 420, 420, 425, 430 },  { 405, 405, 405, 405, 412 },  { 360, 360, 360, 360, 385 } },
    };
    for (int fi = 0; fi < 7; ++fi)
        for (int mi = 0; mi < 3; ++mi)
            for (int d : stepOrder)
            {
                const float m = multipliers[mi];
                // The gain key is d × M, e.g. d -9 at M 0.5 looks up G -4.5.
                const float* row = findBandRow (LBandPointsArray, bandPointRows, bellPointRowWidth, LBandFreqPointsArray[fi], m, (float) d * m);
                ASSERT_NE (row, nullptr);
                EXPECT_EQ (row[3], lowGiven[fi][mi][sizeIndex (d)]);
            }

    auto band = [] (const float* t, int w, float f, float m, float g) { const float* r = findBandRow (t, bandPointRows, w, f, m, g); EXPECT_NE (r, nullptr); return r; };
    auto shelf = [] (const float* t, int rows, int w, float f, float m, float g) { const float* r = findShelfRow (t, rows, w, f, m, g); EXPECT_NE (r, nullptr); return r; };

    EXPECT_EQ (band (LMBandPointsArray, 4, 75, 1, 2)[3], 75.0f);
    EXPECT_EQ (band (LMBandPointsArray, 4, 1000, 0.25f, -3)[3], 999.56f);
    EXPECT_EQ (band (MHBandPointsArray, 4, 800, 1, 2)[3], 783.2f);
    EXPECT_EQ (band (MHBandPointsArray, 4, 12500, 0.25f, -3)[3], 13061.95f);

    const float* h = band (HBandPointsArray, 6, 2500, 1, 2);
    EXPECT_EQ (h[3], 0.2578f); EXPECT_EQ (h[4], 0.36f); EXPECT_EQ (h[5], 2380.0f);
    h = band (HBandPointsArray, 6, 2500, 1, 12);
    EXPECT_EQ (h[3], 2.8155f); EXPECT_EQ (h[4], 1.1727f); EXPECT_EQ (h[5], 2419.0f);
    h = band (HBandPointsArray, 6, 20000, 0.25f, -3);
    EXPECT_EQ (h[3], -0.876f); EXPECT_EQ (h[4], 0.24f); EXPECT_EQ (h[5], 25000.0f);

    const float* s = shelf (LShelfPointsArray, bandPointRows, 7, 30, 1, 2);
    EXPECT_EQ (s[3], 1115.05f); EXPECT_EQ (s[4], 0.159f); EXPECT_EQ (s[5], 0.042f); EXPECT_EQ (s[6], 0.02f);
    s = shelf (LShelfPointsArray, bandPointRows, 7, 400, 0.25f, 0.5f);
    EXPECT_EQ (s[3], 39878.01f); EXPECT_EQ (s[4], 0.08f); EXPECT_EQ (s[5], 0.0078f); EXPECT_EQ (s[6], 0.001f);
    s = shelf (HShelfPointsArray, bandPointRows, 7, 2500, 1, 2);
    EXPECT_EQ (s[3], 115.02f); EXPECT_EQ (s[4], 0.21f); EXPECT_EQ (s[5], 0.057f); EXPECT_EQ (s[6], 0.001f);
    s = shelf (HShelfPointsArray, bandPointRows, 7, 20000, 0.25f, -3);
    // G -3 at M 0.25 is the d = -12 row, which column 0 confirms.
    EXPECT_EQ (s[0], -12.0f); EXPECT_EQ (s[3], 898.41f); EXPECT_EQ (s[4], 0.1898f); EXPECT_EQ (s[5], -0.06f); EXPECT_EQ (s[6], 0.004f);
    EXPECT_EQ (shelf (HBandRevGainPoints, hBandRevGainRows, 5, 2500, 1, 12)[3], -5.65f);
    // G -0.5 at M 0.25 is the d = -2 row.
    EXPECT_EQ (shelf (HBandRevGainPoints, hBandRevGainRows, 5, 20000, 0.25f, -0.5f)[3], -0.37f);

    // The +2, +4 and +6 dB high shelves keep the dispatch's 0 dB dry gain: they have no row.
    EXPECT_EQ (findShelfRow (HBandRevGainPoints, hBandRevGainRows, 5, 2500, 1, 2), nullptr);
    EXPECT_EQ (findShelfRow (HBandRevGainPoints, hBandRevGainRows, 5, 2500, 1, 6), nullptr);

    // Six 16-value tables, in the order of committed below. The first 15 values are five step
    // sizes for each of the three M rows (see bellRow); the last is 0.
    const float bells[6][16] {
        { 0.03f, 0.1f, 0.85f, 1.8f, 1.82f, 0.35f, 0.6f, 0.85f, 1.05f, 1.08f, 0.1f, 0.35f, 0.75f, 2, 2.4f, 0 },
        { 0.091f, 0.142f, 0.193f, 0.278f, 0.41f, 0.146f, 0.276f, 0.417f, 0.67f, 1.06f, 0.276f, 0.6f, 1.021f, 1.758f, 2.895f, 0 },
        { 0.176f, 0.2495f, 0.2875f, 0.3445f, 0.4f, 0.2319f, 0.375f, 0.4335f, 0.55f, 0.7006f, 0.3444f, 0.528f, 0.71f, 0.9237f, 1.24f, 0 },
        { 0.05f, 0.07f, 0.09f, 1, 1.54f, 0.44f, 0.6f, 0.85f, 1.05f, 0.9f, 0.02f, 0.05f, 0.12f, 0.19f, 0.9f, 0 },
        { -0.1275f, -0.2539f, -0.3659f, -0.5512f, -0.765f, -0.289f, -0.551f, -0.796f, -1.114f, -1.482f, -0.598f, -1.083f, -1.471f, -1.899f, -2.219f, 0 },
        { 0.3365f, 0.2982f, 0.3196f, 0.337f, 0.3125f, 0.2423f, 0.33f, 0.3655f, 0.3605f, 0.3663f, 0.3365f, 0.3525f, 0.354f, 0.3574f, 0.3173f, 0 },
    };
    const float* committed[6] { PeakRandPoints, PeakGainPoints, PeakQPoints, NotchRandPoints, NotchGainPoints, NotchQPoints };
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (committed[t][i], bells[t][i]) << t << " " << i;
}

TEST (BandTables, ValuesStayWithinTheirBounds)
{
    for (int i = 0; i < bandPointRows; ++i)
    {
        for (const float* t : { LBandPointsArray, LMBandPointsArray, MHBandPointsArray })
        {
            EXPECT_GE (t[i * 4 + 3], 24.0f);
            EXPECT_LE (t[i * 4 + 3], 39878.01f);
        }
        const float* h = HBandPointsArray + i * 6;
        EXPECT_GE (h[3], -2.25f);  EXPECT_LE (h[3], 2.895f);
        EXPECT_GE (h[4], 0.0522f); EXPECT_LE (h[4], 1.24f);
        EXPECT_GE (h[5], 24.0f);   EXPECT_LE (h[5], 25000.0f);
        for (const float* t : { LShelfPointsArray, HShelfPointsArray })
        {
            const float* s = t + i * 7;
            EXPECT_GE (s[3], 24.0f);    EXPECT_LE (s[3], 39878.01f);
            EXPECT_GE (s[4], 0.0522f);  EXPECT_LE (s[4], 1.24f);
            EXPECT_GE (s[5], -2.25f);   EXPECT_LE (s[5], 2.895f);
            EXPECT_GE (s[6], 0.001f);   EXPECT_LE (s[6], 2.4f);
        }
    }
    // Every dry-gain row cuts, by between 0.2 and 5.65 dB.
    for (int i = 0; i < hBandRevGainRows; ++i)
    {
        EXPECT_GE (HBandRevGainPoints[i * 5 + 3], -5.65f);
        EXPECT_LE (HBandRevGainPoints[i * 5 + 3], -0.2f);
    }
    // Every band frequency stays below half of the slowest working rate the bands run at.
    for (const float* t : { LShelfPointsArray, HShelfPointsArray })
        for (int i = 0; i < bandPointRows; ++i)
            EXPECT_LT (t[i * 7 + 3], 0.5f * 88200.0f);
}

// Bells: the height at the band's frequency is G within 0.5 dB. The bell tables fix the low, low-mid
// and mid-high heights; their worst step (x0.25, -9 dB: -1.76 dB for -2.25) is 0.49 dB off, so the
// 0.5 dB rule holds for the given data as it is. Shelves: far end minus pass band is G within 1 dB.
TEST (BandTables, CentreAndShelfGainsMeetTheirNominalGain)
{
    // Runs over all 1260 rows at both working rates.
    for (double fs : workingRates)
        forEachRow ([fs] (const Family& fam, int, float, float m, int d, const float* row)
        {
            const Setting s = fam.setting (row, m, d);
            const double tolerance = fam.shape == Shape::peak ? 0.5 : 1.0;
            EXPECT_NEAR (realisedGainDb (s, fs), d * m, tolerance) << fam.name << " f " << row[0] << " M " << m << " d " << d << " fs " << fs;
        });
}

TEST (BandTables, BoostAndCutOfEqualSizeShareAFrequency)
{
    forEachRow ([] (const Family& fam, int, float f, float m, int d, const float* row)
    {
        // Only peak boosts drive the check. Each one looks up the cut of the same size, so shelves
        // and cut rows are skipped.
        if (fam.shape != Shape::peak || d < 0)
            return;
        const float* cut = fam.find (f, m, (float) -d * m);
        EXPECT_EQ (fam.frequencyOf (row), fam.frequencyOf (cut)) << fam.name << " " << f << " " << m << " " << d;
    });
}

TEST (BandTables, HighBandResonanceRisesWithTheGainStep)
{
    // For each sign, q (column 4) must rise strictly as |d| goes from 2 to 4, 6, 9 and 12; k
    // compares each step with the one before it.
    for (int fi = 0; fi < 7; ++fi)
        for (float m : multipliers)
            for (int sign : { 1, -1 })
                for (int k = 1; k < 5; ++k)
                {
                    const float f = HBandFreqPointsArray[fi];
                    const float* lower = findBandRow (HBandPointsArray, bandPointRows, 6, f, m, (float) (sign * stepSizes[k - 1]) * m);
                    const float* upper = findBandRow (HBandPointsArray, bandPointRows, 6, f, m, (float) (sign * stepSizes[k]) * m);
                    EXPECT_GT (upper[4], lower[4]) << f << " " << m << " " << sign * stepSizes[k];
                }
}

// At the band's nominal frequency the response rises with the gain step (passing 0 dB between the
// gentlest cut and the gentlest boost); shelf drift depth never falls as the step grows.
TEST (BandTables, ResponseAtTheNominalFrequencyRisesWithTheGainStep)
{
    const int ascending[] { -12, -9, -6, -4, -2, 0, 2, 4, 6, 9, 12 };
    for (double fs : workingRates)
        for (const auto& fam : families())
            for (int fi = 0; fi < 7; ++fi)
                for (float m : multipliers)
                {
                    const float f = fam.freqSteps[fi];
                    // previous starts far below any level, so the -12 step always passes. d = 0
                    // stands for a flat band at 0 dB, so cuts must end below 0 and boosts must
                    // start above it.
                    double previous = -1.0e9, previousDepth = 0.0;
                    for (int d : ascending)
                    {
                        double level = 0.0;
                        if (d != 0)
                        {
                            const float* row = fam.find (f, m, (float) d * m);
                            level = responseDb (fam.setting (row, m, d), f, fs);
                            // Column 6 is only compared across shelf boosts, starting from 0.
                            if (fam.shape != Shape::peak && d > 0)
                            {
                                EXPECT_GE (row[6], previousDepth) << fam.name << " " << f << " " << m << " " << d;
                                previousDepth = row[6];
                            }
                        }
                        EXPECT_GT (level, previous) << fam.name << " f " << f << " M " << m << " d " << d << " fs " << fs;
                        previous = level;
                    }
                }
}

// Neighbouring frequency steps move the curve in order: the band's frequency rises with the step, and
// so does the frequency where a shelf has made half of its change.
TEST (BandTables, FrequencyStepsMoveTheCurveInOrder)
{
    // Bisects log frequency between 1 Hz and just below half the rate to find where the response
    // is halfway between its two ends. Sixty halvings shrink the interval to far less than a
    // hertz.
    auto halfwayHz = [] (const Setting& s, double fs)
    {
        const double lowEnd = responseDb (s, 1.0, fs), highEnd = responseDb (s, 0.4999 * fs, fs);
        const double half = 0.5 * (lowEnd + highEnd);
        double lo = std::log (1.0), hi = std::log (0.4999 * fs);
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            // This is true while mid is still on the low end's side of half, so lo moves up; it
            // works for boosts, cuts and both shelf types. For example, with ends of 2 dB and 0
            // dB, half is 1 dB, and a mid reading 1.5 dB raises lo.
            const bool beforeHalf = (responseDb (s, std::exp (mid), fs) - half) * (lowEnd - half) > 0.0;
            (beforeHalf ? lo : hi) = mid;
        }
        return std::exp (lo);
    };

    for (const auto& fam : families())
        for (float m : multipliers)
            for (int d : stepOrder)
            {
                double previousFreq = 0.0, previousHalfway = 0.0;
                for (int fi = 0; fi < 7; ++fi)
                {
                    const float* row = fam.find (fam.freqSteps[fi], m, (float) d * m);
                    const double freq = fam.frequencyOf (row);
                    EXPECT_GT (freq, previousFreq) << fam.name << " " << fi << " " << m << " " << d;
                    previousFreq = freq;
                    if (fam.shape != Shape::peak)
                    {
                        // Halfway points are measured at 88200 only.
                        const double h = halfwayHz (fam.setting (row, m, d), 88200.0);
                        EXPECT_GT (h, previousHalfway) << fam.name << " " << fi << " " << m << " " << d;
                        previousHalfway = h;
                    }
                }
            }
}

// No outliers: along the frequency steps of one family (same M and d), a row's frequency ratio and
// resonance stay within 20 % of the line through its neighbours (in log-frequency), and its gain error
// stays within 0.25 dB of the family's median gain error.
TEST (BandTables, NoRowIsAnOutlier)
{
    for (const auto& fam : families())
        for (float m : multipliers)
            for (int d : stepOrder)
            {
                std::vector<double> logF, logRatio, logQ, gainError;
                for (int fi = 0; fi < 7; ++fi)
                {
                    const float f = fam.freqSteps[fi];
                    const float* row = fam.find (f, m, (float) d * m);
                    const Setting s = fam.setting (row, m, d);
                    logF.push_back (std::log (f));
                    logRatio.push_back (std::log (s.frequency / f));
                    logQ.push_back (std::log (s.q));
                    gainError.push_back (realisedGainDb (s, 88200.0) - d * m);
                }
                for (size_t i = 1; i < 6; ++i)
                {
                    // w is how far step i lies between its neighbours in log frequency, and line
                    // gives the straight-line value there. log(1.2) allows a ratio of up to 1.2
                    // either way.
                    const double w = (logF[i] - logF[i - 1]) / (logF[i + 1] - logF[i - 1]);
                    auto line = [&] (const std::vector<double>& v) { return v[i - 1] + w * (v[i + 1] - v[i - 1]); };
                    EXPECT_LT (std::abs (logRatio[i] - line (logRatio)), std::log (1.2)) << fam.name << " " << i << " " << m << " " << d;
                    EXPECT_LT (std::abs (logQ[i] - line (logQ)), std::log (1.2)) << fam.name << " " << i << " " << m << " " << d;
                }
                std::vector<double> sorted = gainError;
                // With 7 rows, sorted[3] is the median gain error.
                std::sort (sorted.begin(), sorted.end());
                for (double e : gainError)
                    EXPECT_LT (std::abs (e - sorted[3]), 0.25) << fam.name << " " << m << " " << d;
            }
}

TEST (BandTables, LookupNeedsEveryKeyToMatchExactly)
{
    // Each call misses on one key: G 0 (no step is 0), frequency 100.5, M 0.75, and G 3, which no
    // step d times M 1 gives.
    EXPECT_EQ (findBandRow (LBandPointsArray, bandPointRows, 4, 100.0f, 1.0f, 0.0f), nullptr);
    EXPECT_EQ (findBandRow (LBandPointsArray, bandPointRows, 4, 100.5f, 1.0f, 2.0f), nullptr);
    EXPECT_EQ (findBandRow (LBandPointsArray, bandPointRows, 4, 100.0f, 0.75f, 3.0f), nullptr);
    EXPECT_EQ (findShelfRow (LShelfPointsArray, bandPointRows, 7, 100.0f, 1.0f, 3.0f), nullptr);
    // d * M = G: 6 dB at M 0.5 is the d = 12 row, not the d = 6 row at M 1.
    const float* row = findShelfRow (LShelfPointsArray, bandPointRows, 7, 100.0f, 0.5f, 6.0f);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row[0], 12.0f);
    EXPECT_EQ (row[2], 50.0f);
}
