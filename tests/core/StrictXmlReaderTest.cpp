#include <gtest/gtest.h>

#include "StrictXmlReader.h"

#include <string>

namespace
{
    std::unique_ptr<juce::XmlElement> parse (const std::string& text)
    {
        return StrictXmlReader::parse (text.data(), text.size());
    }

    std::string repeat (const std::string& piece, size_t times)
    {
        std::string out;
        out.reserve (piece.size() * times);
        for (size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    }
}

// Inputs at the size limits: each either decodes completely or is refused as a whole (the
// benchmark in benchmarks/ times them).
TEST (StrictXmlReader, LargeInputsDecodeCompletelyOrAreRefused)
{
    // A 4 MB attribute made of entities decodes to one character per entity.
    const size_t entities = 4 * 1024 * 1024 / 5;
    auto xml = parse ("<K318><EXTRA id=\"x\" value=\"" + repeat ("&amp;", entities) + "\"/></K318>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ ((size_t) xml->getChildElement (0)->getStringAttribute ("value").length(), entities);

    // Numeric entities of every UTF-8 length, and a long plain attribute.
    xml = parse ("<K318 a=\"&#65;&#xE9;&#x20AC;&#x1F600;" + repeat ("b", 1 << 20) + "\"/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a").substring (0, 4), juce::String (juce::CharPointer_UTF8 ("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")));
    EXPECT_EQ (xml->getStringAttribute ("a").length(), 4 + (1 << 20));

    // The most children allowed, kept in document order.
    std::string children;
    for (int i = 0; i < StrictXmlReader::maxElements - 1; ++i)
        children += "<PARAM id=\"p" + std::to_string (i) + "\"/>";
    xml = parse ("<K318>" + children + "</K318>");
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), StrictXmlReader::maxElements - 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "p0");
    EXPECT_EQ (xml->getChildElement (StrictXmlReader::maxElements - 2)->getStringAttribute ("id"),
               "p" + juce::String (StrictXmlReader::maxElements - 2));

    // Refused: one child too many, too many attributes, too many distinct names, a repeated
    // attribute, surrogates and out-of-range entities.
    std::string attributes;
    for (int i = 0; i <= StrictXmlReader::maxAttributes; ++i)
        attributes += " a" + std::to_string (i % 200) + "=\"\"";
    std::string names;
    for (int i = 0; i <= StrictXmlReader::maxDistinctNames; ++i)
        names += "<n" + std::to_string (i) + "/>";

    const std::string refused[] {
        "<K318>" + children + "<PARAM/></K318>",
        "<K318" + attributes + "/>",
        "<K318>" + names + "</K318>",
        "<K318 a=\"1\" b=\"2\" a=\"3\"/>",
        "<K318 a=\"&#xD800;\"/>",
        "<K318 a=\"&#1114112;\"/>",
        "<K318 a=\"&#0;\"/>",
        "<K318 a=\"" + repeat ("&amp;", 1000) + "&bogus;\"/>",
    };
    for (const auto& text : refused)
        EXPECT_EQ (parse (text), nullptr) << text.substr (0, 60);
}
