/*
 * Builds tooltip text for the editor's controls. getTipFor walks from the hovered component up
 * through its parents. The first one whose name is a known parameter identifier yields that
 * parameter's name and value text, with that component's own tooltip added on a second line. If no
 * parameter is found first, the nearest component with its own tooltip supplies the text.
 */
#include "PanelTooltips.h"

PanelTooltipWindow::PanelTooltipWindow (juce::Component* parent, juce::AudioProcessorValueTreeState& t)
    : juce::TooltipWindow (parent, 600), tree (t)
{
}

juce::String PanelTooltipWindow::describeParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr || id.isEmpty())
        return {};
    auto text = parameter->getCurrentValueAsText().trim();
    const auto unit = parameter->getLabel().trim();
    if (text.isNotEmpty() && unit.isNotEmpty())
        text << " " << unit;
    // getName (64) caps the name at 64 characters. The unit follows only when both value and unit
    // are non-empty, so text "200" with label "Hz" gives "Name: 200 Hz", and an empty value text
    // leaves just the name.
    return parameter->getName (64) + (text.isEmpty() ? juce::String() : ": " + text);
}

juce::String PanelTooltipWindow::getTipFor (juce::Component& component)
{
    const auto ownTip = [] (juce::Component& c)
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();
        return juce::String();
    };

    // The control itself, or the component it belongs to (a slider's read-out, a lever's mask).
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        const auto described = describeParameter (tree, c->getName());
        if (described.isNotEmpty())
        {
            const auto hint = ownTip (*c);
            return hint.isEmpty() ? described : described + "\n" + hint;
        }
        if (ownTip (*c).isNotEmpty())
            return ownTip (*c);
    }
    return {};
}
