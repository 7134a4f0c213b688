// kestrin-fit-band-tables: writes source/core/BandTables.h and source/core/BandTables.cpp.
//
// Usage: kestrin-fit-band-tables <repository root>
// Rerunning it rewrites both files byte for byte; the unit test BandTablesTest re-checks the rules.
//
// What the tables are
//   Every equaliser band is set from a point table keyed by its nominal frequency f (a frequency step),
//   the "EQ Mult." multiplier M (1, 0.5, 0.25) and the gain G = d * M, where d is the step's gain in dB
//   (+-2, +-4, +-6, +-9, +-12). Each table holds one row per combination, 7 x 3 x 10 = 210 rows, ordered
//   by f, then M from 1 down to 0.25, then d in the order 2, 4, 6, 9, 12, -2, -4, -6, -9, -12 (boosts
//   first, each side from the gentlest step to the strongest). The high shelf's dry-gain table keeps the
//   same order but holds only the rows it needs (see below), 116 of them.
//
// What is given and kept exactly
//   The six bell tables (wet gain, resonance and drift depth of every boost and cut of the low, low-mid
//   and mid-high bands), the low band's complete frequency table, and a handful of anchor rows in the
//   other tables. They are written verbatim; the fitted rows are smooth families through them.
//
// The targets, in plain words (the response is BandFilter's exact transfer function, at 88.2 kHz)
//   Bells (low, low-mid, mid-high): wet gain and resonance come from the bell tables, so the height of
//     every bell is fixed by them; only the frequency is fitted. A boost and the cut of equal size share
//     a frequency. The frequency moves with M and the gain step the way the low band's table moves: the
//     low band's frequency-to-nominal ratio, averaged over its seven steps, gives that pattern, and a
//     correction linear in log-frequency carries each band through its two anchor rows.
//   High band, peak: the height of the bell is the nominal G (cuts exactly; boosts fall short by a
//     little that grows with the gain, 0.008 dB at +2 dB to 0.37 dB at +12 dB, as the anchors show).
//     Resonance rises with the gain step as the boost bell table's does: boosts take that table's
//     resonance scaled from x1.045 at the first step to x0.946 at the fifth, cuts take 0.6 of it.
//     The frequency ratio is log-linear in log-frequency and in the gain step through the three anchors
//     (0.952 at 2500 Hz, reaching 1.25 at 20 kHz on the strongest step at M 0.25); the climb with
//     log-frequency is halved at M 1 and three quarters at M 0.5.
//   Shelves: very broad and overdamped (two real poles a decade or more apart), as the anchor rows are.
//     Frequency and resonance are log-linear in log-frequency (and, for the low shelf, in M), through the
//     anchors; they do not depend on the gain step, so a family's curves share their shape. The wet gain
//     then sets the far end: far-end gain minus pass-band gain = G, plus the overshoot the anchor rows
//     show: low shelf 0.035 dB at M 1 to 0.31 dB at M 0.25 (log-interpolated in M); high shelf boosts
//     0.085 dB, high shelf cuts 4 % of G at M 1 to 25 % at M 0.25. All within 1 dB.
//   High shelf dry gain: the strong boosts (+9, +12) tilt: the dry gain drops by 5.65 dB * M at +12 and
//     half that at +9, so the response at the nominal frequency still rises with the step. Cuts lower
//     the dry gain by 0.37 dB * sqrt(|G| / 0.5) * (f / 20 kHz)^1.26; where that is shallower than 0.2 dB
//     the row is left out and the band keeps 0 dB, which leaves exactly 116 rows. +2, +4, +6 have none.
//   Drift depth (shelves): log-linear through the anchors, growing by sqrt(2) per gain step.
//   Everything stays within: frequencies 24 Hz .. 39878.01 Hz (high band peak <= 25 kHz), wet gain
//     -2.25 .. 2.895, resonance 0.0522 .. 1.24, depth 0.001 .. 2.4 %, dry gain -5.65 .. -0.2 dB.
//
// Rounding: frequencies to 0.01 Hz, resonance, wet gain and depth to 1e-4, dry gain to 0.01 dB.

#include "../band-model/BandResponse.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace kestrin::bandmodel;

    constexpr double workingRate = 88200.0;

    const std::array<double, 3> multipliers { 1.0, 0.5, 0.25 };
    const std::array<int, 10> steps { 2, 4, 6, 9, 12, -2, -4, -6, -9, -12 };
    const std::array<int, 5> stepSizes { 2, 4, 6, 9, 12 };

    const std::array<double, 7> lowFreqs     { 30, 40, 50, 100, 200, 300, 400 };
    const std::array<double, 7> lowMidFreqs  { 75, 150, 180, 240, 500, 700, 1000 };
    const std::array<double, 7> midHighFreqs { 800, 1500, 3000, 5000, 8000, 10000, 12500 };
    const std::array<double, 7> highFreqs    { 2500, 5000, 7000, 10000, 12500, 15000, 20000 };

    // The low band's frequencies, given complete: [frequency step][M = 1, 0.5, 0.25][gain step size 1..5].
    const double lowBandGiven[7][3][5] {
        { { 29, 29, 29, 29, 30 },       { 28, 28, 28, 28, 27 },       { 24, 24, 24, 24, 26 } },
        { { 41, 41, 41, 43, 43 },       { 40, 40, 40, 40, 40 },       { 33, 33, 33, 33, 38 } },
        { { 46, 46, 46, 49, 50 },       { 45, 45, 45, 45, 48 },       { 36, 36, 36, 36, 43 } },
        { { 95, 95, 95, 100, 102 },     { 93, 93, 93, 93, 96 },       { 80, 80, 80, 80, 83 } },
        { { 195, 195, 195, 200, 203 },  { 187, 187, 187, 187, 193 },  { 160, 160, 160, 160, 173 } },
        { { 290, 290, 290, 295, 298 },  { 280, 280, 280, 280, 285 },  { 260, 260, 260, 260, 265 } },
        { { 420, 420, 420, 425, 430 },  { 405, 405, 405, 405, 412 },  { 360, 360, 360, 360, 385 } },
    };

    // The bell tables, given: row = "EQ Mult." step (M 0.25, 0.5, 1), column = gain step size - 1.
    const std::array<double, 16> peakRand  { 0.03, 0.1, 0.85, 1.8, 1.82, 0.35, 0.6, 0.85, 1.05, 1.08, 0.1, 0.35, 0.75, 2, 2.4, 0 };
    const std::array<double, 16> peakGain  { 0.091, 0.142, 0.193, 0.278, 0.41, 0.146, 0.276, 0.417, 0.67, 1.06, 0.276, 0.6, 1.021, 1.758, 2.895, 0 };
    const std::array<double, 16> peakQ     { 0.176, 0.2495, 0.2875, 0.3445, 0.4, 0.2319, 0.375, 0.4335, 0.55, 0.7006, 0.3444, 0.528, 0.71, 0.9237, 1.24, 0 };
    const std::array<double, 16> notchRand { 0.05, 0.07, 0.09, 1, 1.54, 0.44, 0.6, 0.85, 1.05, 0.9, 0.02, 0.05, 0.12, 0.19, 0.9, 0 };
    const std::array<double, 16> notchGain { -0.1275, -0.2539, -0.3659, -0.5512, -0.765, -0.289, -0.551, -0.796, -1.114, -1.482, -0.598, -1.083, -1.471, -1.899, -2.219, 0 };
    const std::array<double, 16> notchQ    { 0.3365, 0.2982, 0.3196, 0.337, 0.3125, 0.2423, 0.33, 0.3655, 0.3605, 0.3663, 0.3365, 0.3525, 0.354, 0.3574, 0.3173, 0 };

    int multiplierIndex (double m) { return m == 1.0 ? 0 : (m == 0.5 ? 1 : 2); }
    int bellRowOf (double m)       { return 2 - multiplierIndex (m); }
    double octavesOf (double m)    { return std::log2 (m); } // 0, -1, -2

    int stepSizeIndex (int d)
    {
        for (int i = 0; i < 5; ++i)
            if (stepSizes[(size_t) i] == std::abs (d))
                return i;
        return -1;
    }

    double roundTo (double v, int decimals)
    {
        const double scale = std::pow (10.0, decimals);
        return std::round (v * scale) / scale;
    }

    // 0 at a band's lowest frequency step, 1 at its highest, linear in log-frequency.
    double logPosition (const std::array<double, 7>& freqs, double f)
    {
        return std::log (f / freqs[0]) / std::log (freqs[6] / freqs[0]);
    }

    // The low band's frequency-to-nominal ratio for (M, step size), geometric mean over its steps.
    double lowBandRatio (double m, int sizeIndex)
    {
        double sum = 0.0;
        for (size_t fi = 0; fi < 7; ++fi)
            sum += std::log (lowBandGiven[fi][(size_t) multiplierIndex (m)][(size_t) sizeIndex] / lowFreqs[fi]);
        return std::exp (sum / 7.0);
    }

    //==============================================================================================
    struct Row
    {
        double f, m;
        int d;
        double frequency = 0, resonance = 0, wetGain = 0, depth = 0;
        bool hasDryGain = false;
        double dryGainDb = 0;
    };

    using Table = std::vector<Row>;

    template <typename Fill>
    Table makeTable (const std::array<double, 7>& freqs, Fill&& fill)
    {
        Table t;
        for (double f : freqs)
            for (double m : multipliers)
                for (int d : steps)
                {
                    Row r { f, m, d };
                    fill (r);
                    t.push_back (r);
                }
        return t;
    }

    Row& rowAt (Table& t, double f, double m, int d)
    {
        for (auto& r : t)
            if (r.f == f && r.m == m && r.d == d)
                return r;
        std::cerr << "no row for " << f << " " << m << " " << d << "\n";
        std::exit (1);
    }

    //==============================================================================================
    Table fitLowBand()
    {
        return makeTable (lowFreqs, [] (Row& r)
        {
            size_t fi = 0;
            while (lowFreqs[fi] != r.f) ++fi;
            r.frequency = lowBandGiven[fi][(size_t) multiplierIndex (r.m)][(size_t) stepSizeIndex (r.d)];
        });
    }

    // Low band's pattern times a log-frequency-linear correction through two anchors.
    struct Anchor { double f, m; int d; double frequency; };

    Table fitBellBand (const std::array<double, 7>& freqs, Anchor a, Anchor b)
    {
        auto pattern = [] (double m, int d) { return std::log (lowBandRatio (m, stepSizeIndex (d))); };
        const double ca = std::log (a.frequency / a.f) - pattern (a.m, a.d);
        const double cb = std::log (b.frequency / b.f) - pattern (b.m, b.d);
        const double ua = logPosition (freqs, a.f), ub = logPosition (freqs, b.f);
        const double slope = (cb - ca) / (ub - ua);

        Table t = makeTable (freqs, [&] (Row& r)
        {
            const double corr = ca + slope * (logPosition (freqs, r.f) - ua);
            r.frequency = roundTo (r.f * std::exp (pattern (r.m, r.d) + corr), 2);
        });
        rowAt (t, a.f, a.m, a.d).frequency = a.frequency;
        rowAt (t, b.f, b.m, b.d).frequency = b.frequency;
        return t;
    }

    //==============================================================================================
    Table fitHighBandPeak()
    {
        // Boosts fall short of G by s(G) = a G + b G^2 through the anchors' realised heights.
        const double s2  = 2.0  - gainToDb (1.0 + 0.2578);
        const double s12 = 12.0 - gainToDb (1.0 + 2.8155);
        const double b = (s12 - 6.0 * s2) / (144.0 - 24.0);
        const double a = (s2 - 4.0 * b) / 2.0;

        const double qFirst = 0.36 / peakQ[10], qLast = 1.1727 / peakQ[14];
        const double cutQScale = 0.24 / peakQ[4];

        // ln(frequency / f) = c0 + c1 s(M) u + c2 (size - 1), through the three anchors; s(M) = 1 at
        // M 0.25, 0.75 at M 0.5 and 0.5 at M 1, so that the strong bells at M 1 stay nearer their
        // nominal frequency and a stronger cut still reaches deeper there.
        const double c0 = std::log (2380.0 / 2500.0);
        const double c2 = (std::log (2419.0 / 2500.0) - c0) / 4.0;
        const double c1 = std::log (25000.0 / 20000.0) - c0 - 4.0 * c2;

        Table t = makeTable (highFreqs, [&] (Row& r)
        {
            const int k = stepSizeIndex (r.d);
            const double g = r.d * r.m;
            const double q = peakQ[(size_t) (5 * bellRowOf (r.m) + k)];

            if (g > 0)
            {
                r.wetGain   = dbToGain (g - (a * g + b * g * g)) - 1.0;
                r.resonance = q * (qFirst + (qLast - qFirst) * k / 4.0);
            }
            else
            {
                r.wetGain   = 3.0 * (dbToGain (g) - 1.0);
                r.resonance = q * cutQScale;
            }

            r.wetGain   = roundTo (r.wetGain, 4);
            r.resonance = roundTo (r.resonance, 4);
            const double spread = 0.5 + 0.25 * (-octavesOf (r.m));
            r.frequency = roundTo (r.f * std::exp (c0 + c1 * spread * logPosition (highFreqs, r.f) + c2 * k), 2);
        });

        auto& a2 = rowAt (t, 2500, 1.0, 2);
        a2.wetGain = 0.2578; a2.resonance = 0.36; a2.frequency = 2380;
        auto& a12 = rowAt (t, 2500, 1.0, 12);
        a12.wetGain = 2.8155; a12.resonance = 1.1727; a12.frequency = 2419;
        auto& c = rowAt (t, 20000, 0.25, -12);
        c.wetGain = -0.876; c.resonance = 0.24; c.frequency = 25000;
        return t;
    }

    //==============================================================================================
    // Shelf overshoot of the far end beyond G, log-interpolated in M between the two anchors' values.
    double overshoot (double m, double atOne, double atQuarter)
    {
        return std::exp (std::log (atOne) + (std::log (atQuarter) - std::log (atOne)) * (-octavesOf (m) / 2.0));
    }

    double depthFor (double base, int d) { return roundTo (base * std::pow (std::sqrt (2.0), stepSizeIndex (d)), 4); }

    Table fitLowShelf()
    {
        // Anchors: (d 2, 30 Hz, M 1) and (d 2, 400 Hz, M 0.25). Half of each log change is carried by
        // the frequency step, half by M.
        const double fr0 = std::log (1115.05 / 30.0), frSpan = std::log (39878.01 / 400.0) - fr0;
        const double q0 = std::log (0.159), qSpan = std::log (0.08) - q0;
        const double dep0 = std::log (0.02), depSpan = std::log (0.001) - dep0;
        const double overOne = gainToDb (1.0 + 0.042 / 0.159) - 2.0;
        const double overQuarter = gainToDb (1.0 + 0.0078 / 0.08) - 0.5;

        Table t = makeTable (lowFreqs, [&] (Row& r)
        {
            const double w = 0.5 * logPosition (lowFreqs, r.f) + 0.25 * (-octavesOf (r.m));
            r.frequency = roundTo (r.f * std::exp (fr0 + frSpan * w), 2);
            r.resonance = roundTo (std::exp (q0 + qSpan * w), 4);
            const double g = r.d * r.m;
            const double target = g + (g > 0 ? 1.0 : -1.0) * overshoot (r.m, overOne, overQuarter);
            r.wetGain = roundTo (r.resonance * (dbToGain (target) - 1.0), 4);
            r.depth = depthFor (std::exp (dep0 + depSpan * w), r.d);
        });

        auto& a = rowAt (t, 30, 1.0, 2);
        a.frequency = 1115.05; a.resonance = 0.159; a.wetGain = 0.042; a.depth = 0.02;
        auto& b = rowAt (t, 400, 0.25, 2);
        b.frequency = 39878.01; b.resonance = 0.08; b.wetGain = 0.0078; b.depth = 0.001;
        return t;
    }

    double highShelfDryGainDb (double f, double m, int d, bool& present)
    {
        const double g = d * m;
        double dB = 0.0;
        if (d == 12)      dB = -5.65 * m;
        else if (d == 9)  dB = -5.65 * m / 2.0;
        else if (d < 0)   dB = -0.37 * std::sqrt (std::abs (g) / 0.5) * std::pow (f / 20000.0, 1.26);
        dB = roundTo (dB, 2);
        present = dB <= -0.2;
        return present ? dB : 0.0;
    }

    Table fitHighShelf()
    {
        const double fr0 = std::log (115.02 / 2500.0), frSpan = std::log (898.41 / 20000.0) - fr0;
        const double q0 = std::log (0.21), qSpan = std::log (0.1898) - q0;

        bool present = false;
        const double cutAnchorDry = dbToGain (highShelfDryGainDb (20000, 0.25, -12, present));
        // Boosts overshoot by a constant, the boost anchor's; cuts by a share of G that grows from the
        // boost anchor's share at M 1 to the cut anchor's at M 0.25.
        const double boostOver = gainToDb (1.0 + 0.057 / 0.21) - 2.0;
        const double cutShareQuarter = (-3.0 - gainToDb ((cutAnchorDry - 0.06 / 0.1898) / cutAnchorDry)) / 3.0;

        Table t = makeTable (highFreqs, [&] (Row& r)
        {
            const double u = logPosition (highFreqs, r.f);
            r.frequency = roundTo (r.f * std::exp (fr0 + frSpan * u), 2);
            r.resonance = roundTo (std::exp (q0 + qSpan * u), 4);
            r.dryGainDb = highShelfDryGainDb (r.f, r.m, r.d, r.hasDryGain);
            const double g = r.d * r.m;
            const double target = g > 0 ? g + boostOver
                                        : g * (1.0 + overshoot (r.m, boostOver / 2.0, cutShareQuarter));
            r.wetGain = roundTo (r.resonance * dbToGain (r.dryGainDb) * (dbToGain (target) - 1.0), 4);
            r.depth = depthFor (0.001, r.d);
        });

        auto& a = rowAt (t, 2500, 1.0, 2);
        a.frequency = 115.02; a.resonance = 0.21; a.wetGain = 0.057; a.depth = 0.001;
        auto& b = rowAt (t, 20000, 0.25, -12);
        b.frequency = 898.41; b.resonance = 0.1898; b.wetGain = -0.06; b.depth = 0.004;
        return t;
    }

    //==============================================================================================
    std::string num (double v)
    {
        char buf[64];
        std::snprintf (buf, sizeof (buf), "%.6f", v);
        std::string s (buf);
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.push_back ('0');
        if (s == "-0.0") s = "0.0";
        return s + "f";
    }

    void writeRows (std::ostream& out, const char* name, const char* layout, size_t width,
                    const std::vector<std::vector<double>>& rows)
    {
        out << "// " << layout << "\n";
        out << "const float " << name << "[" << rows.size() << " * " << width << "] {\n";
        for (const auto& row : rows)
        {
            out << "   ";
            for (double v : row)
                out << " " << num (v) << ",";
            out << "\n";
        }
        out << "};\n\n";
    }

    void writeBell (std::ostream& out, const char* name, const std::array<double, 16>& values)
    {
        out << "const float " << name << "[16] {";
        for (size_t i = 0; i < values.size(); ++i)
            out << (i % 5 == 0 ? "\n    " : " ") << num (values[i]) << ",";
        out << "\n};\n\n";
    }

    // Writes through a temporary file in the same folder, then renames it over the target.
    bool writeFileAtomically (const std::filesystem::path& path, const std::string& text)
    {
        const auto temp = path.string() + ".tmp";
        {
            std::ofstream out (temp, std::ios::binary | std::ios::trunc);
            out << text;
            if (! out.good())
                return false;
        }
        std::error_code ec;
        std::filesystem::rename (temp, path, ec);
        return ! ec;
    }

    const char* headerText = R"(#pragma once

// The fitted band tables: for every frequency step, gain step and "EQ Mult." multiplier of a band,
// the filter frequency (and, where a table has them, resonance, wet gain, drift depth and the high
// shelf's dry gain) that the parameter dispatch applies.
//
// Generated by tools/fit-band-tables (kestrin-fit-band-tables); do not edit by hand. Rows are ordered
// by nominal frequency f, then multiplier M = 1, 0.5, 0.25, then step gain d = 2, 4, 6, 9, 12, -2, -4,
// -6, -9, -12 dB. Keys compare by exact single-precision equality.

// Bell tables: index 5 * r + c, r = "EQ Mult." step (0, 1, 2 for M 0.25, 0.5, 1), c = step size - 1.
// The sixteenth entry is 0 and never read.
extern const float PeakRandPoints[16];
extern const float PeakGainPoints[16];
extern const float PeakQPoints[16];
extern const float NotchRandPoints[16];
extern const float NotchGainPoints[16];
extern const float NotchQPoints[16];

constexpr int bandPointRows      = 210;
constexpr int hBandRevGainRows   = 116;
constexpr int bellPointRowWidth  = 4; // f, M, G, frequency
constexpr int hBandPointRowWidth = 6; // f, M, G, wet gain, resonance, frequency
constexpr int shelfPointRowWidth = 7; // d, f, M * 100, frequency, resonance, wet gain, drift depth
constexpr int revGainRowWidth    = 5; // d, f, M * 100, dry gain in dB, 0

extern const float LBandPointsArray[bandPointRows * bellPointRowWidth];
extern const float LMBandPointsArray[bandPointRows * bellPointRowWidth];
extern const float MHBandPointsArray[bandPointRows * bellPointRowWidth];
extern const float HBandPointsArray[bandPointRows * hBandPointRowWidth];
extern const float LShelfPointsArray[bandPointRows * shelfPointRowWidth];
extern const float HShelfPointsArray[bandPointRows * shelfPointRowWidth];
extern const float HBandRevGainPoints[hBandRevGainRows * revGainRowWidth];

// The row of a table keyed (f, M, G, ...) whose keys equal f, M and G exactly, or nullptr. As the
// dispatch scans, a later match would win; every key has at most one row.
inline const float* findBandRow (const float* table, int rows, int width, float f, float M, float G) noexcept
{
    const float* found = nullptr;
    for (int i = 0; i < rows; ++i)
    {
        const float* row = table + i * width;
        if (row[0] == f && row[1] == M && row[2] == G)
            found = row;
    }
    return found;
}

// The row of a table keyed (d, f, M * 100, ...) that matches: f equal, percent / 100 equal to M and
// d * M equal to G, all in single precision; or nullptr.
inline const float* findShelfRow (const float* table, int rows, int width, float f, float M, float G) noexcept
{
    const float* found = nullptr;
    for (int i = 0; i < rows; ++i)
    {
        const float* row = table + i * width;
        if (row[1] == f && row[2] / 100.0f == M && row[0] * M == G)
            found = row;
    }
    return found;
}
)";
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kestrin-fit-band-tables <repository root>\n";
        return 2;
    }
    const std::filesystem::path outDir = std::filesystem::path (argv[1]) / "source" / "core";

    const Table low = fitLowBand();
    const Table lowMid = fitBellBand (lowMidFreqs, { 75, 1.0, 2, 75 }, { 1000, 0.25, -12, 999.56 });
    const Table midHigh = fitBellBand (midHighFreqs, { 800, 1.0, 2, 783.2 }, { 12500, 0.25, -12, 13061.95 });
    const Table high = fitHighBandPeak();
    const Table lowShelf = fitLowShelf();
    const Table highShelf = fitHighShelf();

    auto bellRows = [] (const Table& t)
    {
        std::vector<std::vector<double>> rows;
        for (const auto& r : t) rows.push_back ({ r.f, r.m, r.d * r.m, r.frequency });
        return rows;
    };
    auto shelfRows = [] (const Table& t)
    {
        std::vector<std::vector<double>> rows;
        for (const auto& r : t) rows.push_back ({ (double) r.d, r.f, r.m * 100.0, r.frequency, r.resonance, r.wetGain, r.depth });
        return rows;
    };
    std::vector<std::vector<double>> highRows, revGainRows;
    for (const auto& r : high)
        highRows.push_back ({ r.f, r.m, r.d * r.m, r.wetGain, r.resonance, r.frequency });
    for (const auto& r : highShelf)
        if (r.hasDryGain)
            revGainRows.push_back ({ (double) r.d, r.f, r.m * 100.0, r.dryGainDb, 0.0 });

    if (revGainRows.size() != 116)
    {
        std::cerr << "the high shelf's dry-gain table has " << revGainRows.size() << " rows, not 116\n";
        return 1;
    }

    std::ostringstream cpp;
    cpp << "// Generated by tools/fit-band-tables (kestrin-fit-band-tables); do not edit by hand.\n\n"
        << "#include \"BandTables.h\"\n\n";
    writeBell (cpp, "PeakRandPoints", peakRand);
    writeBell (cpp, "PeakGainPoints", peakGain);
    writeBell (cpp, "PeakQPoints", peakQ);
    writeBell (cpp, "NotchRandPoints", notchRand);
    writeBell (cpp, "NotchGainPoints", notchGain);
    writeBell (cpp, "NotchQPoints", notchQ);
    writeRows (cpp, "LBandPointsArray", "Low band, peak: f, M, G, frequency", 4, bellRows (low));
    writeRows (cpp, "LMBandPointsArray", "Low-mid band: f, M, G, frequency", 4, bellRows (lowMid));
    writeRows (cpp, "MHBandPointsArray", "Mid-high band: f, M, G, frequency", 4, bellRows (midHigh));
    writeRows (cpp, "HBandPointsArray", "High band, peak: f, M, G, wet gain, resonance, frequency", 6, highRows);
    writeRows (cpp, "LShelfPointsArray", "Low band, low shelf: d, f, M * 100, frequency, resonance, wet gain, drift depth", 7, shelfRows (lowShelf));
    writeRows (cpp, "HShelfPointsArray", "High band, high shelf: d, f, M * 100, frequency, resonance, wet gain, drift depth", 7, shelfRows (highShelf));
    writeRows (cpp, "HBandRevGainPoints", "High band, high shelf dry gain: d, f, M * 100, dry gain in dB, 0", 5, revGainRows);

    std::string cppText = cpp.str();
    // One trailing newline at the end of the file, not two.
    while (cppText.size() > 1 && cppText[cppText.size() - 1] == '\n' && cppText[cppText.size() - 2] == '\n')
        cppText.pop_back();

    if (! writeFileAtomically (outDir / "BandTables.h", headerText)
        || ! writeFileAtomically (outDir / "BandTables.cpp", cppText))
    {
        std::cerr << "could not write the tables into " << outDir << "\n";
        return 1;
    }

    // A short account of how well the families meet their targets, for whoever reruns the fit.
    auto worst = [] (const Table& t, Shape shape, bool bellTables)
    {
        double maxErr = 0.0;
        for (const auto& r : t)
        {
            BandSetting s;
            s.shape = shape;
            s.frequency = r.frequency;
            const double g = r.d * r.m;
            if (bellTables)
            {
                const size_t i = (size_t) (5 * bellRowOf (r.m) + stepSizeIndex (r.d));
                s.wetGain = g > 0 ? peakGain[i] : notchGain[i];
                s.resonance = g > 0 ? peakQ[i] : notchQ[i];
            }
            else
            {
                s.wetGain = r.wetGain;
                s.resonance = r.resonance;
                s.dryGain = dbToGain (r.dryGainDb);
            }
            const double got = shape == Shape::peak ? centreDb (s) : shelfFarDb (s) - shelfPassDb (s);
            maxErr = std::max (maxErr, std::abs (got - g));
        }
        return maxErr;
    };
    std::cout << "worst centre/shelf gain error (dB) at " << workingRate << " Hz:\n"
              << "  low bell " << worst (low, Shape::peak, true) << ", low-mid " << worst (lowMid, Shape::peak, true)
              << ", mid-high " << worst (midHigh, Shape::peak, true) << "\n"
              << "  high peak " << worst (high, Shape::peak, false) << ", low shelf " << worst (lowShelf, Shape::lowShelf, false)
              << ", high shelf " << worst (highShelf, Shape::highShelf, false) << "\n";
    return 0;
}
