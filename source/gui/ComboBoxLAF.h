#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the preset combo box and its pop-up: one light grey for box and menu, black text and item
// frames, long lists in several columns, and a flag that tells the preset bar the menu was drawn.
class ComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    ComboBoxLAF() = default;
    ~ComboBoxLAF() override;

    // Minimum number of pop-up columns for a list of n items: one column per started 15 items.
    static int minimumColumnsFor (int numItems) noexcept   { return numItems / 15 + 1; }
    static constexpr int maximumColumns = 9;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // Set to 1 whenever a menu item has been drawn; the preset bar reads and clears it.
    int popupWasShown = 0;

    const juce::Colour menuColour { 0xffc9c9c9 };
    const juce::Colour highlightTextColour { juce::Colours::white };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLAF)
};
