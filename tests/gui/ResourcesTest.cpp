/*
 * Checks the embedded image and font resources. Each entry of Resources::images must decode at its
 * listed size and split evenly into its listed number of vertically stacked frames. Every image
 * except the two panel plates must have a transparent corner. Frames cut from a strip must point
 * into the strip's own pixels, and two slider looks of one type must share a single decoded strip;
 * the embedded typeface must become a look-and-feel's default.
 */
#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "Resources.h"
#include "SliderLAF.h"

TEST (Resources, EveryImageDecodesWithItsSizeAndFrameCount)
{
    for (const auto& info : Resources::images)
    {
        SCOPED_TRACE (info.fileName);
        const auto image = Resources::loadImage (info.id);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), info.width);
        EXPECT_EQ (image.getHeight(), info.height);
        ASSERT_GT (info.frames, 0);
        // Frames are stacked top to bottom, so the height must divide exactly: the seven-step
        // knob's strip is 7 × 111 = 777 rows.
        EXPECT_EQ (info.height % info.frames, 0);

        const auto frames = Resources::cutFrames (image, info.frames);
        ASSERT_EQ (frames.size(), info.frames);
        // Each frame reports bounds from the origin, one frame tall, whatever its row in the
        // strip.
        EXPECT_EQ (frames.getLast().getBounds(), juce::Rectangle<int> (0, 0, info.width, info.height / info.frames));
    }
}

TEST (Resources, ControlImagesHaveTransparentSurroundings)
{
    // Everything but the two plates is drawn over the plate, so its corners must let it show.
    for (const auto& info : Resources::images)
    {
        if (info.id == Resources::Id::panelNewTheme || info.id == Resources::Id::panelOldTheme)
            continue;
        SCOPED_TRACE (info.fileName);
        const auto image = Resources::loadImage (info.id);
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST (Resources, SevenStepKnobCutsIntoSquareFrames)
{
    const auto frames = Resources::cutFrames (Resources::loadImage (Resources::Id::knobLightBlue), 7);
    ASSERT_EQ (frames.size(), 7);
    for (auto& f : frames)
        EXPECT_EQ (f.getBounds(), juce::Rectangle<int> (0, 0, 111, 111));
    // Frame 6 is the bottom square of the strip and shares its pixels.
    auto strip = Resources::loadImage (Resources::Id::knobLightBlue);
    // Frame 6 begins at row 6 × 111 = 666, so equal data pointers show the frame reads the strip's
    // memory rather than a copy.
    const juce::Image::BitmapData whole (strip, 0, 666, 111, 111, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (GuiTest::pixelAddress (frames[6]), whole.data);
}

TEST (Resources, TwoControlsShareOneDecodedStrip)
{
    LAFs::SliderLAF first (LAFs::SliderLAF::biasKnob, LAFs::SliderLAF::standard);
    LAFs::SliderLAF second (LAFs::SliderLAF::biasKnob, LAFs::SliderLAF::standard);
    ASSERT_EQ (first.getFrames().size(), 141);
    ASSERT_EQ (second.getFrames().size(), 141);
    // Frame 70 is the middle of 141; one address in both instances means the strip was decoded
    // once, not per control.
    EXPECT_EQ (GuiTest::pixelAddress (first.getFrames()[70]), GuiTest::pixelAddress (second.getFrames()[70]));
}

TEST (Resources, FontIsEmbeddedAndBecomesTheDefaultSansSerif)
{
    auto typeface = Resources::createTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().isNotEmpty());

    juce::LookAndFeel_V4 lookAndFeel;
    Resources::installDefaultTypeface (lookAndFeel);
    // A font that names no typeface resolves to the default sans-serif, which must now be the
    // embedded one.
    const auto used = lookAndFeel.getTypefaceForFont (juce::Font (14.0f));
    ASSERT_NE (used, nullptr);
    EXPECT_EQ (used->getName(), typeface->getName());
}
