/*
 * Draws the preset box and its pop-up in one grey. drawComboBox paints the body, outline and a
 * down arrow. getOptionsForComboBoxPopupMenu sets the menu's columns, item height and direction.
 * drawPopupMenuItem frames each item and lays out an icon or tick, the text, a sub-menu arrow and
 * a shortcut. It then sets popupWasShown to tell the preset bar the menu was painted.
 */
#include "ComboBoxLAF.h"

ComboBoxLAF::~ComboBoxLAF() = default;

void ComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Corners are square inside a property panel's choice component and rounded by 3 px elsewhere.
    const float cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const juce::Rectangle<int> boxBounds (0, 0, width, height);

    g.setColour (menuColour);
    g.fillRoundedRectangle (boxBounds.toFloat(), cornerSize);

    // The text colour is forced to black on every paint.
    box.setColour (juce::ComboBox::textColourId, juce::Colours::black);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The outline is inset by half a pixel and shrunk by one pixel, so the 1 px stroke lies inside
    // the box; jmax keeps a zero-sized box from getting a negative width.
    g.drawRoundedRectangle (boxBounds.toFloat().reduced (0.5f, 0.5f).withWidth ((float) juce::jmax (width - 1, 0))
                                                                    .withHeight ((float) juce::jmax (height - 1, 0)),
                            cornerSize, 1.0f);

    // The arrow zone is 20 px wide and ends 5 px from the right edge. For width 200 the zone spans
    // x 175 to 195, and the V runs from 178 through the tip at 185 to 192.
    const juce::Rectangle<int> arrowZone (width - 25, 0, 20, height);
    // Uses integer division, so a height of 25 puts the centre at 12.
    const float centreY = (float) (height / 2);
    juce::Path path;
    path.startNewSubPath ((float) arrowZone.getX() + 3.0f, centreY - 2.0f);
    path.lineTo ((float) arrowZone.getCentreX(), centreY + 3.0f);
    path.lineTo ((float) arrowZone.getRight() - 3.0f, centreY - 2.0f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

juce::PopupMenu::Options ComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // A colour change rebuilds the box's label (the framework's look-and-feel refresh deletes it):
    // read the label's height first, and change the colour only when it differs.
    const auto itemHeight = label.getHeight();
    if (box.findColour (juce::ComboBox::backgroundColourId) != menuColour)
        box.setColour (juce::ComboBox::backgroundColourId, menuColour);
    // Columns are one per started 15 items, capped at maximumColumns; 40 items give 40 / 15 + 1 =
    // 3. Items take the label's height, the selected item is kept visible, and the menu is at
    // least as wide as the box.
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withItemThatMustBeVisible (box.getSelectedId())
                                     .withMinimumWidth (box.getWidth())
                                     .withMinimumNumColumns (minimumColumnsFor (box.getNumItems()))
                                     .withMaximumNumColumns (maximumColumns)
                                     .withStandardItemHeight (itemHeight)
                                     .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

void ComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuColour);
}

void ComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    g.setColour (menuColour);
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    // Each item gets a black 1 px frame, drawn from the graphics origin with the area's width and
    // height.
    g.drawRect (0, 0, area.getWidth(), area.getHeight(), 1);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // A separator is a 1 px line at the area's vertical middle, 5 px in from each side, in
        // text colour at 30% alpha.
        r.removeFromTop (juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
    }
    else
    {
        auto r = area.reduced (1);
        // Highlighted active items get the highlight background and white text. Other items use
        // their own colour, or black, at half alpha when inactive.
        if (isHighlighted && isActive)
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (r);
            g.setColour (highlightTextColour);
        }
        else
        {
            const auto colour = textColour != nullptr ? *textColour : juce::Colours::black;
            g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
        }

        // The side inset is 5 px, or a twentieth of the width when that is smaller; a 60 px item
        // gets 3 px.
        r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

        auto font = getPopupMenuFont();
        // The font shrinks to fit the item's height, never grows.
        if (font.getHeight() > (float) r.getHeight())
            font.setHeight ((float) r.getHeight());
        g.setFont (font);

        const float iconSize = font.getHeight();
        // A square column as wide as the font height is always reserved at the left, whether it
        // holds an icon, a tick or nothing. An icon also gets a half-height gap after it.
        auto iconArea = r.removeFromLeft (juce::roundToInt (iconSize)).toFloat();
        if (icon != nullptr)
        {
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
            r.removeFromLeft (juce::roundToInt (iconSize * 0.5f));
        }
        else if (isTicked)
        {
            auto tick = getTickShape (1.0f);
            // The tick is fitted into the column, narrowed by a fifth of its width on each side.
            g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
        }

        if (hasSubMenu)
        {
            // The sub-menu chevron is 0.6 of the ascent high and sits at the right end, taken out
            // of the text area.
            const float arrowH = 0.6f * font.getAscent();
            const float x = (float) r.removeFromRight ((int) arrowH).getX();
            const float halfH = (float) r.getCentreY();
            juce::Path path;
            path.startNewSubPath (x, halfH - arrowH * 0.5f);
            path.lineTo (x + arrowH * 0.6f, halfH);
            path.lineTo (x, halfH + arrowH * 0.5f);
            g.strokePath (path, juce::PathStrokeType (2.0f));
        }

        r.removeFromRight (3);
        g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

        if (shortcutKeyText.isNotEmpty())
        {
            auto shortcutFont = font;
            shortcutFont.setHeight (font.getHeight() * 0.75f);
            shortcutFont.setHorizontalScale (0.95f);
            g.setFont (shortcutFont);
            // The shortcut shares the text's rectangle but is right-aligned, at 75% of the font
            // height and 95% width.
            g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
        }
    }

    // Set for every item drawn, separators included; the preset bar reads and clears it.
    popupWasShown = 1;
}
