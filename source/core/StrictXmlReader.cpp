#include "StrictXmlReader.h"

namespace
{
    class Reader
    {
    public:
        Reader (const char* text, size_t size) : pos (text), end (text + size) {}

        std::unique_ptr<juce::XmlElement> readDocument()
        {
            if (remaining() >= 3 && (unsigned char) pos[0] == 0xef && (unsigned char) pos[1] == 0xbb && (unsigned char) pos[2] == 0xbf)
                pos += 3;

            skipWhitespace();
            if (startsWith ("<?xml"))
            {
                if (! skipPast ("?>"))
                    return nullptr;
            }

            if (! skipMisc())
                return nullptr;

            auto root = readElement (1);
            if (root == nullptr)
                return nullptr;

            if (! skipMisc() || pos != end)
                return nullptr;

            return root;
        }

    private:
        const char* pos;
        const char* end;
        int elementCount = 0;

        size_t remaining() const { return (size_t) (end - pos); }

        bool startsWith (const char* literal) const
        {
            const auto length = std::strlen (literal);
            return remaining() >= length && std::memcmp (pos, literal, length) == 0;
        }

        bool skipPast (const char* literal)
        {
            const auto length = std::strlen (literal);
            while (remaining() >= length)
            {
                if (std::memcmp (pos, literal, length) == 0)
                {
                    pos += length;
                    return true;
                }
                ++pos;
            }
            return false;
        }

        static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        void skipWhitespace()
        {
            while (pos < end && isSpace (*pos))
                ++pos;
        }

        // White space and comments, the only things allowed between elements.
        bool skipMisc()
        {
            for (;;)
            {
                skipWhitespace();
                if (! startsWith ("<!--"))
                    return true;
                pos += 4;
                if (! skipPast ("-->"))
                    return false;
            }
        }

        static bool isNameStart (unsigned char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        }

        static bool isNameChar (unsigned char c)
        {
            return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }

        bool readName (juce::String& name)
        {
            const auto* start = pos;
            if (pos >= end || ! isNameStart ((unsigned char) *pos))
                return false;
            while (pos < end && isNameChar ((unsigned char) *pos))
                ++pos;
            name = juce::String::fromUTF8 (start, (int) (pos - start));
            return true;
        }

        static void appendCodePoint (juce::String& out, juce::uint32 codePoint)
        {
            out += juce::String::charToString ((juce::juce_wchar) codePoint);
        }

        bool decodeEntity (const char* begin, const char* finish, juce::String& out)
        {
            const juce::String entity = juce::String::fromUTF8 (begin, (int) (finish - begin));
            if (entity == "amp")  { out += "&";  return true; }
            if (entity == "lt")   { out += "<";  return true; }
            if (entity == "gt")   { out += ">";  return true; }
            if (entity == "quot") { out += "\""; return true; }
            if (entity == "apos") { out += "'";  return true; }

            if (entity.startsWithChar ('#') && entity.length() > 1 && entity.length() <= 10)
            {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const auto digits = entity.substring (hex ? 2 : 1);
                if (digits.isEmpty() || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                    return false;
                const auto value = hex ? (juce::uint32) digits.getHexValue64() : (juce::uint32) digits.getLargeIntValue();
                if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                    return false;
                appendCodePoint (out, value);
                return true;
            }
            return false;
        }

        bool readAttributeValue (juce::String& value)
        {
            if (pos >= end || (*pos != '"' && *pos != '\''))
                return false;
            const char quote = *pos++;
            const char* runStart = pos;

            juce::String result;
            while (pos < end && *pos != quote)
            {
                if (*pos == '<')
                    return false;
                if (*pos == '&')
                {
                    result += juce::String::fromUTF8 (runStart, (int) (pos - runStart));
                    const char* entityStart = ++pos;
                    while (pos < end && *pos != ';' && *pos != quote && pos - entityStart < 12)
                        ++pos;
                    if (pos >= end || *pos != ';' || ! decodeEntity (entityStart, pos, result))
                        return false;
                    runStart = ++pos;
                    continue;
                }
                ++pos;
            }
            if (pos >= end)
                return false;
            result += juce::String::fromUTF8 (runStart, (int) (pos - runStart));
            ++pos;   // closing quote
            value = result;
            return true;
        }

        std::unique_ptr<juce::XmlElement> readElement (int depth)
        {
            if (depth > StrictXmlReader::maxDepth || ++elementCount > StrictXmlReader::maxElements
                 || pos >= end || *pos != '<')
                return nullptr;
            ++pos;

            juce::String tag;
            if (! readName (tag))
                return nullptr;

            auto element = std::make_unique<juce::XmlElement> (tag);

            for (;;)
            {
                const auto* beforeSpace = pos;
                skipWhitespace();
                if (pos >= end)
                    return nullptr;

                if (*pos == '/')
                {
                    if (remaining() < 2 || pos[1] != '>')
                        return nullptr;
                    pos += 2;
                    return element;
                }
                if (*pos == '>')
                {
                    ++pos;
                    break;
                }
                if (pos == beforeSpace)   // attributes must be separated by white space
                    return nullptr;

                juce::String name, value;
                if (! readName (name))
                    return nullptr;
                skipWhitespace();
                if (pos >= end || *pos != '=')
                    return nullptr;
                ++pos;
                skipWhitespace();
                if (! readAttributeValue (value))
                    return nullptr;
                if (element->getNumAttributes() >= StrictXmlReader::maxAttributes || element->hasAttribute (name))
                    return nullptr;
                element->setAttribute (juce::Identifier (name), value);
            }

            // Content: child elements, white space and comments until the matching end tag.
            for (;;)
            {
                if (! skipMisc() || pos >= end || *pos != '<')
                    return nullptr;

                if (remaining() >= 2 && pos[1] == '/')
                {
                    pos += 2;
                    juce::String closing;
                    if (! readName (closing) || closing != tag)
                        return nullptr;
                    skipWhitespace();
                    if (pos >= end || *pos != '>')
                        return nullptr;
                    ++pos;
                    return element;
                }

                auto child = readElement (depth + 1);
                if (child == nullptr)
                    return nullptr;
                element->addChildElement (child.release());
            }
        }
    };
}

namespace StrictXmlReader
{
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
    {
        if (text == nullptr || numBytes == 0 || numBytes > maxTextBytes)
            return nullptr;
        return Reader (text, numBytes).readDocument();
    }
}
