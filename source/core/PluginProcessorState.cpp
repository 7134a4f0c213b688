#include "PluginProcessor.h"
#include "StateBlob.h"
#include "StrictXmlReader.h"

#include <algorithm>

namespace
{
    // Parameter values from outside (a host chunk, a preset, a compare slot) as the parameter
    // tree would take them: every child whose id names a parameter feeds that parameter. A value
    // that is not a number (NaN) gives the default, infinities and values outside the range give
    // the nearest end, so no parameter ever holds a value the host or the editor cannot use.
    void limitParameterValues (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
    {
        for (auto* child : root.getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            auto* parameter = id.isNotEmpty() ? dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id)) : nullptr;
            if (parameter == nullptr || ! child->hasAttribute ("value"))
                continue;

            const auto& range = parameter->getNormalisableRange();
            const auto text = child->getStringAttribute ("value");
            const auto value = (float) juce::var (text);   // the conversion the parameter tree applies

            float limited = value;
            if (std::isnan (value))
                limited = range.convertFrom0to1 (parameter->getDefaultValue());
            else
                limited = juce::jlimit (range.start, range.end, value);

            if (limited != value)
                child->setAttribute ("value", (double) limited);
        }
    }

    // Only the parameters and the plug-in's own entries, each with a short value: what a state
    // that grew past the reader's limit is cut down to.
    void keepOnlyKnownEntries (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
    {
        const juce::String* const known[] { &Globals::pVersion, &Globals::pPresetIndex, &Globals::pRedDotState,
                                            &Globals::pWindowHeight, &Globals::pWindowWidth, &Globals::pThemeBtn,
                                            &Globals::pThemeOpt, &Globals::pPresetName, &Globals::pIOMeterMode };
        for (int i = root.getNumChildElements(); --i >= 0;)
        {
            auto* child = root.getChildElement (i);
            const auto id = child->getStringAttribute ("id");
            bool keep = child->getStringAttribute ("value").length() <= 1024;
            if (child->getTagName().equalsIgnoreCase (Globals::pEXTRATree))
                keep = keep && std::any_of (std::begin (known), std::end (known), [&id] (const juce::String* k) { return k->equalsIgnoreCase (id); });
            else
                keep = keep && tree.getParameter (id) != nullptr;
            if (! keep)
                root.removeChildElement (child, true);
        }
    }
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    auto xml = state.createXml();
    if (xml == nullptr)
        return;

    StateBlob::encodeInto (*xml, destData);

    // The writer escapes every character outside ASCII, so a state read from a large chunk can
    // come out larger than the reader accepts. Such a state would not come back when the host
    // restores the project: the parameters and the plug-in's own entries are kept instead.
    if (destData.getSize() > 9 + StrictXmlReader::maxTextBytes)
    {
        keepOnlyKnownEntries (*xml, apvts);
        StateBlob::encodeInto (*xml, destData);
    }
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    // The strict reader stands in for the framework's XML parser, which can hang or over-read on
    // corrupt bytes; whatever it refuses is ignored like any other bad blob.
    const auto xml = StateBlob::decode (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    limitParameterValues (*xml, apvts);

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    undoManager.clearUndoHistory();
}

void PluginProcessor::setEXTRAState (juce::var value, juce::String key, juce::String type)
{
    auto& state = apvts.state;
    bool found = false;

    for (auto child : state)
    {
        if (! child.getType().toString().equalsIgnoreCase (type))
            continue;
        if (child.getProperty ("id").toString().equalsIgnoreCase (key))
        {
            child.setProperty ("value", value, &undoManager);
            found = true;
        }
    }

    if (! found)
    {
        juce::ValueTree entry (type);
        entry.setProperty ("id", key, &undoManager);
        entry.setProperty ("value", value, &undoManager);
        state.appendChild (entry, &undoManager);
    }
}

juce::var PluginProcessor::getEXTRAState (juce::String key, juce::String type)
{
    const auto& state = apvts.state;
    const juce::var missing { "Invalid Tree!!" };

    if (! state.getChildWithName (type).isValid())
        return missing;

    for (const auto& child : state)
        if (child.getType().toString().equalsIgnoreCase (type)
             && child.getProperty ("id").toString().equalsIgnoreCase (key))
            return child.getProperty ("value");

    return missing;
}
