#include "ParameterText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ParameterText
{
    double gainMultiplierForStep (float step)
    {
        const auto s = (int) step;
        const double x = std::pow ((double) s, 1.58496);
        return std::round (25.0 * x + 25.0) / 100.0;   // std::round rounds halves away from zero
    }

    int stepGainDb (float step)
    {
        const auto s = (int) step;
        if (s == 0)
            return 0;

        const double magnitude = std::round (1.56076 * std::pow ((double) std::abs (s), 1.25272) + 0.159416);
        return (int) (s < 0 ? -magnitude : magnitude);
    }

    static juce::String withTwoDecimals (float value)
    {
        return juce::String ((double) value, 2);
    }

    juce::String blank (float)                { return " "; }
    juce::String onOff (float value)          { return value > 0.5f ? "ON" : "OFF"; }
    juce::String decibels (float value)       { return withTwoDecimals (value) + " dB"; }
    juce::String twoDecimals (float value)    { return withTwoDecimals (value); }

    juce::String fromTable (const juce::StringArray& table, float value)
    {
        return table[(int) value];
    }

    juce::String multiplier (float value)
    {
        return withTwoDecimals ((float) gainMultiplierForStep (value));
    }

    juce::String bandShape (float value, const juce::String& shelfName)
    {
        return value > 0.5f ? juce::String ("Peak") : shelfName;
    }

    juce::String frequency (const float* table, float value)
    {
        const auto index = juce::jlimit (0, 6, (int) value);
        return juce::String ((double) table[index]);
    }

    juce::String gain (float value, float eqGainMultiplier)
    {
        const auto db = (float) stepGainDb (value);
        return withTwoDecimals (db * eqGainMultiplier);
    }

    // The power of ten of the first significant digit of a plain decimal number (digits, an
    // optional point and fraction, an optional exponent), for telling an underflow from an
    // overflow; saturates instead of overflowing.
    static long decimalExponent (const char* p, const char* end)
    {
        long leadingPlace = 0;   // place of the first nonzero digit relative to the point
        bool seenNonZero = false, afterPoint = false;
        long integerDigits = 0, zerosAfterPoint = 0;

        for (; p < end && *p != 'e' && *p != 'E'; ++p)
        {
            if (*p == '.') { afterPoint = true; continue; }
            if (*p == '-' || *p == '+') continue;
            if (! afterPoint)
            {
                if (seenNonZero || *p != '0') { seenNonZero = true; ++integerDigits; }
            }
            else if (! seenNonZero)
            {
                if (*p == '0') ++zerosAfterPoint;
                else seenNonZero = true;
            }
        }
        leadingPlace = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);

        long exponent = 0;
        if (p < end)
        {
            ++p;
            const bool negative = *p == '-';
            if (*p == '-' || *p == '+')
                ++p;
            for (; p < end; ++p)
                exponent = juce::jmin (exponent * 10 + (*p - '0'), 1000000000L);
            if (negative)
                exponent = -exponent;
        }
        return leadingPlace + exponent;
    }

    float parsePlainNumber (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        const char* start = utf8.c_str();
        const char* p = start;

        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            ++p;

        // Accept only the plain decimal form: strtod alone would also take "inf", "nan" and hex.
        const char* q = p;
        if (*q == '+' || *q == '-')
            ++q;
        bool digits = false;
        while (*q >= '0' && *q <= '9') { ++q; digits = true; }
        if (*q == '.')
        {
            ++q;
            while (*q >= '0' && *q <= '9') { ++q; digits = true; }
        }
        if (! digits)
            return 0.0f;

        if (*q == 'e' || *q == 'E')
        {
            const char* e = q + 1;
            if (*e == '+' || *e == '-')
                ++e;
            if (*e >= '0' && *e <= '9')
            {
                while (*e >= '0' && *e <= '9')
                    ++e;
                q = e;
            }
        }

        // from_chars ignores the host's locale (a comma locale must not change what "3.5" means).
        const char* first = (*p == '+') ? p + 1 : p;
        double value = 0.0;
        const auto result = std::from_chars (first, q, value);
        if (result.ec == std::errc::result_out_of_range)
        {
            // Too small to hold ("1e-400") reads as 0, too large as the largest value.
            value = decimalExponent (first, q) < 0 ? 0.0
                  : (*p == '-') ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        }

        return (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(),
                                     (double) std::numeric_limits<float>::max(), value);
    }
}
