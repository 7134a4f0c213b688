#include <gtest/gtest.h>

#include <string>
#include "PluginProcessor.h"
#include "StateBlob.h"
#include "StrictXmlReader.h"

namespace
{
    juce::MemoryBlock stateOf (PluginProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::String xmlTextOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    juce::MemoryBlock blobWithText (const juce::String& text, juce::uint32 magic = StateBlob::magic)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Raw bytes, for text that is deliberately not valid UTF-8 (a juce::String cannot hold it).
    juce::MemoryBlock blobWithBytes (const std::string& bytes)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) StateBlob::magic);
        out.writeInt ((int) bytes.size());
        out.write (bytes.data(), bytes.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    float valueOf (PluginProcessor& p, const juce::String& id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    void setValue (PluginProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
}

TEST (SavedState, FreshBlobLayout)
{
    PluginProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <K318>"));
    EXPECT_FALSE (text.containsChar ('\n'));
    // A new instance starts from the Default preset, which brings nothing but its name.
    EXPECT_EQ (text.indexOf ("<EXTRA"), text.lastIndexOf ("<EXTRA"));
    EXPECT_TRUE (text.contains ("<EXTRA id=\"qx_k318_presetname\" value=\"Default\"/>"));

    // The same bytes the framework's own writer produces.
    juce::MemoryBlock framework;
    juce::AudioProcessor::copyXmlToBinary (*p.apvts.copyState().createXml(), framework);
    EXPECT_EQ (framework, block);

    const auto xml = StateBlob::decode (block);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));
    ASSERT_EQ (ids.size(), 20);
    auto sorted = ids;
    sorted.sort (false);
    EXPECT_EQ (ids, sorted);
}

TEST (SavedState, RoundTripAndCaseOfTheRootTag)
{
    PluginProcessor a;
    setValue (a, PluginProcessor::pEqLGainSlider, 3.0f);
    setValue (a, PluginProcessor::pBiasSlider, -12.34f);
    a.setEXTRAState (juce::var (3), Globals::pPresetIndex, Globals::pEXTRATree);
    const auto block = stateOf (a);

    PluginProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (valueOf (b, PluginProcessor::pEqLGainSlider), 3.0f);
    EXPECT_NEAR (valueOf (b, PluginProcessor::pBiasSlider), -12.34f, 1.0e-5f);
    EXPECT_EQ (b.eqLGainValue.get(), 3.0f);   // the restore reaches the mirrors through the listeners

    // Values that came back from XML are text, and convert back to the int.
    const auto index = b.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree);
    EXPECT_TRUE (index.isString());
    EXPECT_EQ (index.toString(), "3");
    EXPECT_EQ ((int) index, 3);

    auto text = xmlTextOf (block).replace ("<K318>", "<k318>").replace ("</K318>", "</k318>");
    const auto lower = blobWithText (text);
    setValue (b, PluginProcessor::pEqLGainSlider, 0.0f);
    b.setStateInformation (lower.getData(), (int) lower.getSize());
    EXPECT_EQ (valueOf (b, PluginProcessor::pEqLGainSlider), 3.0f);
}

TEST (SavedState, BadBlobsAreIgnored)
{
    PluginProcessor source;
    setValue (source, PluginProcessor::pEqLGainSlider, 4.0f);
    const auto good = stateOf (source);
    const auto goodText = xmlTextOf (good);

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.push_back ({ "root PARAM", blobWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAM id=\"x\" value=\"1\"/>") });
    cases.push_back ({ "wrong magic", blobWithText (goodText, 0x21324357) });
    cases.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    cases.push_back ({ "zero length", [&] { auto b = good; std::memset (b.begin() + 4, 0, 4); return b; }() });
    cases.push_back ({ "not xml", blobWithText ("hello there") });
    cases.push_back ({ "hanging pattern", blobWithText ("<a><??>x</a>") });
    cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) });
    {
        auto bytes = goodText.toStdString();
        bytes.replace (bytes.find ("K318>"), 5, "K318 a=\"\xff\">");
        cases.push_back ({ "invalid utf-8", blobWithBytes (bytes) });
    }
    {
        auto bytes = good;
        bytes[good.getSize() / 2] = (char) 0xc3;   // a lead byte without its continuation
        cases.push_back ({ "broken utf-8", bytes });
    }

    for (auto& [name, blob] : cases)
    {
        PluginProcessor p;
        p.setEXTRAState (juce::var (7), Globals::pPresetIndex, Globals::pEXTRATree);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (valueOf (p, PluginProcessor::pEqLGainSlider), 0.0f) << name;
        EXPECT_EQ ((int) p.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree), 7) << name;
    }
}

TEST (SavedState, MissingParameterNodeTakesItsDefault)
{
    PluginProcessor source;
    setValue (source, PluginProcessor::pLpfSlider, 1.0f);
    auto xml = source.apvts.copyState().createXml();
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == PluginProcessor::pLpfSlider)
        {
            xml->removeChildElement (child, true);
            break;
        }
    const auto blob = StateBlob::encode (*xml);

    PluginProcessor p;
    setValue (p, PluginProcessor::pLpfSlider, 2.0f);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (valueOf (p, PluginProcessor::pLpfSlider), 4.0f);
    EXPECT_TRUE (p.apvts.state.getChildWithProperty ("id", PluginProcessor::pLpfSlider).isValid());
}

TEST (ExtraState, EntryRules)
{
    PluginProcessor p;
    const auto missing = p.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree);
    EXPECT_EQ (missing.toString(), "Invalid Tree!!");
    EXPECT_EQ ((int) missing, 0);

    const auto childCount = p.apvts.state.getNumChildren();
    p.setEXTRAState (juce::var (3), Globals::pPresetIndex, Globals::pEXTRATree);
    ASSERT_EQ (p.apvts.state.getNumChildren(), childCount + 1);
    const auto entry = p.apvts.state.getChild (childCount);
    EXPECT_EQ (entry.getType().toString(), "EXTRA");
    EXPECT_EQ (entry.getPropertyName (0).toString(), "id");
    EXPECT_EQ (entry.getPropertyName (1).toString(), "value");

    p.setEXTRAState (juce::var (5), Globals::pPresetIndex, Globals::pEXTRATree);
    p.setEXTRAState (juce::var (6), Globals::pPresetIndex.toUpperCase(), Globals::pEXTRATree);
    EXPECT_EQ (p.apvts.state.getNumChildren(), childCount + 1);
    EXPECT_EQ ((int) p.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree), 6);

    // Two entries with one key: writes change both, reads take the first.
    juce::ValueTree twin (Globals::pEXTRATree);
    twin.setProperty ("id", Globals::pPresetIndex, nullptr);
    twin.setProperty ("value", 9, nullptr);
    p.apvts.state.appendChild (twin, nullptr);
    EXPECT_EQ ((int) p.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree), 6);
    p.setEXTRAState (juce::var (8), Globals::pPresetIndex, Globals::pEXTRATree);
    EXPECT_EQ ((int) twin.getProperty ("value"), 8);
    EXPECT_EQ ((int) p.getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree), 8);
}

// Host chunks, presets and compare slots come from outside: no parameter may take a value that is
// not a number or lies outside its range, whichever child carries it.
TEST (SavedState, HostileParameterValuesAreLimited)
{
    PluginProcessor p;
    const struct { const juce::String& id; const char* tag; const char* value; float expected; } cases[] {
        { PluginProcessor::pBiasSlider,    "PARAM", "nan",   0.0f },    // the default
        { PluginProcessor::pOutputSlider,  "PARAM", "inf",   12.0f },
        { PluginProcessor::pEqLGainSlider, "PARAM", "-inf",  -5.0f },
        { PluginProcessor::pEqHGainSlider, "PARAM", "1e999", 5.0f },
        { PluginProcessor::pLpfSlider,     "PARAM", "-nan",  4.0f },    // the default
        { PluginProcessor::pHpfSlider,     "PARAM", "1e9",   4.0f },
        { PluginProcessor::pEqGainXSlider, "PARAM", "-3",    0.0f },
        { PluginProcessor::pPhaseBtn,      "EXTRA", "nan",   0.0f },    // any child with the id feeds it
    };

    juce::String children;
    for (const auto& c : cases)
        children << "<" << c.tag << " id=\"" << c.id << "\" value=\"" << c.value << "\"/>";
    const auto blob = blobWithText ("<K318>" + children + "</K318>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    for (const auto& c : cases)
    {
        EXPECT_EQ (p.apvts.getRawParameterValue (c.id)->load(), c.expected) << c.id << " " << c.value;
        const auto normalised = p.apvts.getParameter (c.id)->getValue();
        EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << c.id << " " << normalised;
    }

    // What the plug-in hands back holds only finite values.
    const auto xml = StateBlob::decode (stateOf (p));
    ASSERT_NE (xml, nullptr);
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value") && p.apvts.getParameter (child->getStringAttribute ("id")) != nullptr)
            EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value"))) << child->toString();
}

// Nothing in the program undoes, but the undo history records every value the parameter tree
// writes: under long automation it must stay bounded.
TEST (SavedState, UndoHistoryStaysBoundedUnderLongAutomation)
{
    PluginProcessor p;
    const juce::String ids[] { PluginProcessor::pBiasSlider, PluginProcessor::pOutputSlider, PluginProcessor::pEqLGainSlider };
    for (int round = 0; round < 300; ++round)
    {
        for (int i = 0; i < 40; ++i)
        {
            for (const auto& id : ids)
            {
                auto* parameter = p.apvts.getParameter (id);
                parameter->setValueNotifyingHost ((float) ((round * 40 + i) % 7) / 7.0f);
            }
            p.setEXTRAState (round * 40 + i, Globals::pPresetIndex, Globals::pEXTRATree);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    // Without transaction boundaries this holds 12 000 recorded changes (about a million units).
    EXPECT_LT (p.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 60000);
}

// A chunk just inside the reader's limit whose text the writer must escape (every character
// outside ASCII becomes a numeric reference) would come back larger than the reader accepts: the
// plug-in then hands the host its parameters and its own entries, which read back.
TEST (SavedState, AStateThatWouldGrowPastTheLimitKeepsWhatMatters)
{
    PluginProcessor p;
    const auto filler = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 7 * 1024 * 1024);
    const auto blob = blobWithText ("<K318><PARAM id=\"" + PluginProcessor::pEqLGainSlider + "\" value=\"3\"/>"
                                    "<EXTRA id=\"" + Globals::pPresetName + "\" value=\"Vocal\"/>"
                                    "<EXTRA id=\"qx_k318_notes\" value=\"" + filler + "\"/></K318>");
    ASSERT_LT (blob.getSize(), StrictXmlReader::maxTextBytes);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_EQ (p.apvts.getRawParameterValue (PluginProcessor::pEqLGainSlider)->load(), 3.0f);

    const auto saved = stateOf (p);
    const auto xml = StateBlob::decode (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", PluginProcessor::pEqLGainSlider)->getDoubleAttribute ("value"), 3.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", Globals::pPresetName)->getStringAttribute ("value"), "Vocal");
    EXPECT_EQ (xml->getChildByAttribute ("id", "qx_k318_notes"), nullptr);

    // An ordinary state is handed back whole.
    PluginProcessor q;
    q.setEXTRAState ("x", "qx_k318_notes", Globals::pEXTRATree);
    EXPECT_NE (StateBlob::decode (stateOf (q))->getChildByAttribute ("id", "qx_k318_notes"), nullptr);
}
