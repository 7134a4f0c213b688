/*
 * Tests ComboBoxLAF by calling its overrides directly on a combo box, a label and off-screen
 * images, so no popup is actually shown. The column test shows that the popup's minimum column
 * count grows by one per fifteen items, with a maximum of nine. It also shows that the selected
 * item is kept visible and that the label sets the minimum width and item height.
 */
#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "ComboBoxLAF.h"

TEST (ComboBoxLAF, PopupColumnsGrowWithEveryFifteenItems)
{
    // Each pair is an item count and the expected minimum columns, that is 1 + items / 15 in
    // integer division: 14 gives 1, 15 gives 2, 29 gives 2 and 30 gives 3.
    const std::pair<int, int> cases[] { { 14, 1 }, { 15, 2 }, { 29, 2 }, { 30, 3 } };
    for (auto [items, columns] : cases)
    {
        ComboBoxLAF laf;
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        box.setSize (200, 20);
        for (int i = 1; i <= items; ++i)
            box.addItem ("Preset " + juce::String (i), i);
        // Selecting the last item makes getItemThatMustBeVisible equal to the item count.
        box.setSelectedId (items, juce::dontSendNotification);
        juce::Label label;
        label.setSize (200, 18);

        const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumNumColumns(), columns) << items << " items";
        EXPECT_EQ (options.getMaximumNumColumns(), 9);
        EXPECT_EQ (options.getItemThatMustBeVisible(), items);
        EXPECT_EQ (options.getMinimumWidth(), 200);
        EXPECT_EQ (options.getStandardItemHeight(), 18);
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
        EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), laf.menuColour);
        box.setLookAndFeel (nullptr);
    }
}

TEST (ComboBoxLAF, DrawingAnItemMarksThePopupAsShown)
{
    ComboBoxLAF laf;
    // popupWasShown starts at zero and is set only once a menu item has been drawn.
    EXPECT_EQ (laf.popupWasShown, 0);

    juce::Image image (juce::Image::ARGB, 120, 24, true);
    juce::Graphics g (image);
    laf.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, true, false, false, "Default", {}, nullptr, nullptr);
    EXPECT_EQ (laf.popupWasShown, 1);
    EXPECT_EQ (image.getPixelAt (0, 10), juce::Colours::black);   // the item's frame
}

TEST (ComboBoxLAF, DisabledBoxDrawsAFaintArrow)
{
    ComboBoxLAF laf;
    juce::ComboBox box;
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    auto arrowAlpha = [&] (bool enabled)
    {
        box.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 100, 20, true);
        juce::Graphics g (image);
        // The same box is drawn disabled and enabled on identical transparent images, so only the
        // arrow's stroke can differ at the sampled pixel.
        laf.drawComboBox (g, 100, 20, false, 0, 0, 100, 20, box);
        // The middle of the arrow's stroke, on the grey fill.
        return image.getPixelAt (85, 12).getBrightness();
    };
    EXPECT_LT (arrowAlpha (true), arrowAlpha (false));
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::black);
}
