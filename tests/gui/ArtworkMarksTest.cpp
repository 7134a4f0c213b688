#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "PanelLayout.h"
#include "Resources.h"

#include <cmath>

// The printed scale marks: evenly spaced around each knob and symmetric about the vertical, each
// label on the ray of its mark, and the knob's click target for that step centred on the label.
// The generator records where it printed each mark (docs/artwork-marks.json); the knob bounds and
// face centres are written out here independently of PanelLayout.
namespace
{
    struct KnobBounds { const char* name; float x, y, w, h; bool gain; };
    const KnobBounds knobs[] {
        { "lowFreq", 51, 535, 55.5f, 55.5f, false },   { "lowMidFreq", 51, 440.5f, 55.5f, 55.5f, false },
        { "midHighFreq", 51, 348, 55.5f, 55.5f, false }, { "highFreq", 51, 252.5f, 55.5f, 55.5f, false },
        { "lowGain", 158.5f, 535, 55.5f, 75, true },   { "lowMidGain", 158.5f, 440.5f, 55.5f, 75, true },
        { "midHighGain", 158.5f, 348, 55.5f, 75, true }, { "highGain", 158.5f, 252.5f, 55.5f, 75, true },
    };

    juce::Point<float> faceCentre (const KnobBounds& k)
    {
        return { k.x + k.w * 0.5f, k.y + k.h * (k.gain ? 0.375f : 0.5f) };
    }
}

TEST (ArtworkMarks, MarksAreEvenlySpacedSymmetricAndUnderTheirTargets)
{
    const auto file = GuiTest::repositoryRoot().getChildFile ("docs/artwork-marks.json");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto marks = juce::JSON::parse (file).getProperty ("marks", {});
    ASSERT_TRUE (marks.isArray());
    EXPECT_EQ (marks.size(), 4 * 7 + 4 * 11);

    const juce::StringArray gains { "-12", "-9", "-6", "-4", "-2", "0", "+2", "+4", "+6", "+9", "+12" };
    for (const auto& knob : knobs)
    {
        const int steps = knob.gain ? 11 : 7;
        std::vector<const juce::var*> found ((size_t) steps, nullptr);
        for (const auto& m : *marks.getArray())
            if (m["knob"].toString() == knob.name && juce::isPositiveAndBelow ((int) m["step"], steps))
                found[(size_t) (int) m["step"]] = &m;

        std::vector<double> angles;
        for (int step = 0; step < steps; ++step)
        {
            ASSERT_NE (found[(size_t) step], nullptr) << knob.name << " step " << step;
            const auto& m = *found[(size_t) step];
            const juce::Point<float> at ((float) (double) m["x"], (float) (double) m["y"]);
            const double angle = (double) m["angle"];
            angles.push_back (angle);

            // The label lies on its mark's ray from the knob's face.
            const auto c = faceCentre (knob);
            const double direction = std::atan2 ((double) (at.x - c.x), (double) (c.y - at.y));
            EXPECT_NEAR (juce::radiansToDegrees (direction), juce::radiansToDegrees (angle), 0.5) << knob.name << " step " << step;

            // The click target for this step is centred on the label.
            const PanelLayout::Rect rect { knob.x, knob.y, knob.w, knob.h };
            const auto kind = knob.gain ? PanelLayout::StepKind::gain : PanelLayout::StepKind::frequency;
            const auto target = PanelLayout::stepButtonRect (rect, kind, step);
            EXPECT_NEAR (target.x + target.w * 0.5f, at.x, 1.0e-3f) << knob.name << " step " << step;
            EXPECT_NEAR (target.y + target.h * 0.5f, at.y, 1.0e-3f) << knob.name << " step " << step;

            if (knob.gain)
            {
                EXPECT_EQ (m["label"].toString(), gains[step]);
            }
        }

        // Evenly spaced, and symmetric about the vertical with the middle step at twelve o'clock.
        const double spacing = angles[1] - angles[0];
        EXPECT_GT (spacing, 0.0);
        for (int i = 0; i < steps; ++i)
        {
            if (i > 0)
            {
                EXPECT_NEAR (juce::radiansToDegrees (angles[(size_t) i] - angles[(size_t) i - 1]), juce::radiansToDegrees (spacing), 0.01)
                    << knob.name << " step " << i;
            }
            EXPECT_NEAR (juce::radiansToDegrees (angles[(size_t) i] + angles[(size_t) (steps - 1 - i)]), 0.0, 0.01) << knob.name << " step " << i;
        }
        EXPECT_NEAR (angles[(size_t) steps / 2], 0.0, 1.0e-6) << knob.name;
    }
    EXPECT_EQ (marks[3]["label"].toString(), "100");   // the low band's 100 Hz mark at the top
}

TEST (ArtworkMarks, SteppedKnobsPointAtTheirMarks)
{
    // In each frame the pointer (the whitest spot on a ring around the cap) lies at the angle of
    // the printed mark of that step.
    struct Strip { Resources::Id id; int frames; PanelLayout::Rect knob; PanelLayout::StepKind kind; };
    const Strip strips[] { { Resources::Id::knobLightBlue, 7, PanelLayout::lowFreqSlider, PanelLayout::StepKind::frequency },
                           { Resources::Id::knobDarkBlue, 11, PanelLayout::lowGainSlider, PanelLayout::StepKind::gain } };
    for (const auto& s : strips)
    {
        const auto frames = Resources::cutFrames (Resources::loadImage (s.id), s.frames);
        ASSERT_EQ (frames.size(), s.frames);
        for (int i = 0; i < s.frames; ++i)
        {
            // Direction of the white pixels' centre of mass on the ring.
            float sx = 0.0f, sy = 0.0f;
            for (int tenth = -1800; tenth < 1800; ++tenth)
            {
                const float a = juce::degreesToRadians ((float) tenth * 0.1f);
                const int x = juce::roundToInt (55.5f + 20.0f * std::sin (a));
                const int y = juce::roundToInt (55.5f - 20.0f * std::cos (a));
                const auto c = frames[i].getPixelAt (x, y);
                const float whiteness = (float) juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
                if (whiteness > 225.0f)
                    sx += std::sin (a) * whiteness, sy += std::cos (a) * whiteness;
            }
            const float bestAngle = std::atan2 (sx, sy);
            const float expected = PanelLayout::stepMarkAngle (s.knob, s.kind, i);
            const float diff = std::remainder (bestAngle - expected, juce::MathConstants<float>::twoPi);
            EXPECT_LT (std::abs (juce::radiansToDegrees (diff)), 4.0f) << "frame " << i;
        }
    }
}

TEST (ArtworkMarks, StepTargetsStayOnTheirLabelsAtEverySize)
{
    // The panel centres each target on its label's scaled centre; only the size is truncated.
    struct Size { int w, h; };
    for (const auto size : { Size { 265, 686 }, Size { 386, 1000 }, Size { 531, 1373 } })
        for (const auto kind : { PanelLayout::StepKind::frequency, PanelLayout::StepKind::gain })
        {
            const auto knob = kind == PanelLayout::StepKind::frequency ? PanelLayout::midHighFreqSlider : PanelLayout::lowGainSlider;
            const int steps = kind == PanelLayout::StepKind::frequency ? 7 : 11;
            for (int i = 0; i < steps; ++i)
            {
                const auto label = PanelLayout::stepMarkCentre (knob, kind, i);
                const auto target = PanelLayout::stepButtonPixels (knob, kind, i, size.w, size.h).toFloat();
                EXPECT_NEAR (target.getCentreX(), label.x * (float) size.w / PanelLayout::designWidth, 1.0f) << size.w << " step " << i;
                EXPECT_NEAR (target.getCentreY(), label.y * (float) size.h / PanelLayout::designHeight, 1.0f) << size.w << " step " << i;
            }
        }
}
