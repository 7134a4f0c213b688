#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "PanelLayout.h"
#include "Resources.h"

#include <cmath>

// The printed scale marks must sit under the step buttons of the control layout. The generator
// records where it printed each mark (docs/artwork-marks.json); these numbers are the layout's own,
// written out here independently of PanelLayout.
namespace
{
    struct KnobBounds { const char* name; float x, y, w, h; bool gain; };
    const KnobBounds knobs[] {
        { "lowFreq", 51, 535, 55.5f, 55.5f, false },   { "lowMidFreq", 51, 440.5f, 55.5f, 55.5f, false },
        { "midHighFreq", 51, 348, 55.5f, 55.5f, false }, { "highFreq", 51, 252.5f, 55.5f, 55.5f, false },
        { "lowGain", 158.5f, 535, 55.5f, 75, true },   { "lowMidGain", 158.5f, 440.5f, 55.5f, 75, true },
        { "midHighGain", 158.5f, 348, 55.5f, 75, true }, { "highGain", 158.5f, 252.5f, 55.5f, 75, true },
    };
    const float freqKx[7] { -0.25f, -0.43f, -0.25f, 0.3f, 0.87f, 1.05f, 0.85f };
    const float freqKy[7] { 0.9f, 0.33f, -0.2f, -0.4f, -0.2f, 0.33f, 0.9f };
    const float gainKx[11] { -0.07f, -0.3f, -0.3f, -0.3f, -0.02f, 0.32f, 0.66f, 0.95f, 1.0f, 0.95f, 0.7f };
    const float gainKy[11] { 0.65f, 0.47f, 0.23f, 0.01f, -0.15f, -0.28f, -0.15f, 0.01f, 0.23f, 0.47f, 0.65f };

    juce::Point<float> expectedCentre (const KnobBounds& k, int step)
    {
        if (! k.gain)
            return { k.x + freqKx[step] * k.w + 12.5f, k.y + freqKy[step] * k.h + 10.0f };
        return { k.x + gainKx[step] * k.w + 10.0f, k.y + gainKy[step] * k.h + (step == 5 ? 10.0f : 8.75f) };
    }
}

TEST (ArtworkMarks, PrintedMarksSitUnderTheStepButtons)
{
    const auto file = GuiTest::repositoryRoot().getChildFile ("docs/artwork-marks.json");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto marks = juce::JSON::parse (file).getProperty ("marks", {});
    ASSERT_TRUE (marks.isArray());
    EXPECT_EQ (marks.size(), 4 * 7 + 4 * 11);

    const juce::StringArray gains { "-12", "-9", "-6", "-4", "-2", "0", "+2", "+4", "+6", "+9", "+12" };
    int checked = 0;
    for (const auto& knob : knobs)
    {
        const int steps = knob.gain ? 11 : 7;
        for (int step = 0; step < steps; ++step)
        {
            const juce::var* found = nullptr;
            for (const auto& m : *marks.getArray())
                if (m["knob"].toString() == knob.name && (int) m["step"] == step)
                    found = &m;
            ASSERT_NE (found, nullptr) << knob.name << " step " << step;
            const auto expected = expectedCentre (knob, step);
            EXPECT_NEAR ((float) (double) (*found)["x"], expected.x, 1.0e-3f) << knob.name << " step " << step;
            EXPECT_NEAR ((float) (double) (*found)["y"], expected.y, 1.0e-3f) << knob.name << " step " << step;
            if (knob.gain)
                EXPECT_EQ ((*found)["label"].toString(), gains[step]);
            ++checked;
        }
    }
    EXPECT_EQ (checked, 72);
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

TEST (ArtworkMarks, LayoutPlacesStepButtonsLikeThePanel)
{
    // The editor's pixel placement truncates like the rest of the layout.
    const auto knob = PanelLayout::toPixels (PanelLayout::lowFreqSlider, 531, 1373);
    EXPECT_EQ (knob, juce::Rectangle<int> (102, 1070, 111, 111));
    const auto step4 = PanelLayout::stepButtonBounds (knob, PanelLayout::StepKind::frequency, 4, 50, 40);
    EXPECT_EQ (step4, juce::Rectangle<int> ((int) (102 + 0.87f * 111), (int) (1070 - 0.2f * 111), 50, 40));
}
