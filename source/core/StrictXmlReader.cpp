/*
 * A single forward pass over a byte range that builds a juce::XmlElement tree or returns nullptr,
 * with no partial result. readDocument skips an optional byte order mark and declaration, reads
 * exactly one root element and accepts only white space and comments after it. readElement reads a
 * tag, its attributes and its child elements up to the matching end tag, and recurses once per
 * nesting level. Every method moves the shared pos pointer. Names are interned so that each
 * distinct name makes one Identifier, and attribute values are decoded into one reused byte
 * buffer. Depth, element, attribute and name counts are capped by the header's limits.
 */
#include "StrictXmlReader.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
    class Reader
    {
    public:
        Reader (const char* text, size_t size) : pos (text), end (text + size) {}

        std::unique_ptr<juce::XmlElement> readDocument()
        {
            // The UTF-8 byte order mark is skipped.
            if (remaining() >= 3 && (unsigned char) pos[0] == 0xef && (unsigned char) pos[1] == 0xbb && (unsigned char) pos[2] == 0xbf)
                pos += 3;

            skipWhitespace();
            if (startsWith ("<?xml"))
            {
                // The declaration's contents are not checked, only skipped up to the first "?>". A
                // declaration with no end fails the parse.
                if (! skipPast ("?>"))
                    return nullptr;
            }

            if (! skipMisc())
                return nullptr;

            auto root = readElement (1);
            if (root == nullptr)
                return nullptr;

            // Bytes left after the root, such as a second root element or stray text, reject the
            // whole document.
            if (! skipMisc() || pos != end)
                return nullptr;

            return root;
        }

    private:
        const char* pos;
        const char* end;
        // Counts every element opened in the document, so the limit holds across all depths, not
        // just per parent.
        int elementCount = 0;

        // Each distinct name becomes one Identifier, looked up here in constant time. The views
        // point into the text, which outlives the reader.
        std::unordered_map<std::string_view, int> nameIndex;
        std::vector<juce::Identifier> names;
        // For each name, the serial of the element that last used it as an attribute name: a
        // repeated attribute is found without walking the element's attribute list.
        std::vector<juce::uint32> lastUsedBy;
        // Serials start at 1 while lastUsedBy entries start at 0, so a newly added name never
        // looks as if it were already used on the current element.
        juce::uint32 elementSerial = 0;
        std::string valueBytes;

        size_t remaining() const { return (size_t) (end - pos); }

        bool startsWith (const char* literal) const
        {
            const auto length = std::strlen (literal);
            return remaining() >= length && std::memcmp (pos, literal, length) == 0;
        }

        // Tries each position once, with literals of at most four bytes, so the scan stays linear.
        // On failure, pos is left just short of the end.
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
            // Bytes of 0x80 and above are taken as name characters, so non-ASCII names pass
            // through unchanged as UTF-8. The caller has already checked that UTF-8.
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        }

        static bool isNameChar (unsigned char c)
        {
            return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }

        // The index of the name at pos in `names`, or -1 (no name, or too many distinct names).
        int readName()
        {
            const auto* start = pos;
            if (pos >= end || ! isNameStart ((unsigned char) *pos))
                return -1;
            while (pos < end && isNameChar ((unsigned char) *pos))
                ++pos;

            const std::string_view view (start, (size_t) (pos - start));
            if (const auto found = nameIndex.find (view); found != nameIndex.end())
                return found->second;

            // Once the limit is reached, names already seen still resolve, but any new name fails
            // the parse.
            if ((int) names.size() >= StrictXmlReader::maxDistinctNames)
                return -1;

            const auto index = (int) names.size();
            names.emplace_back (juce::String::fromUTF8 (start, (int) view.size()));
            lastUsedBy.push_back (0);
            nameIndex.emplace (view, index);
            return index;
        }

        void appendCodePoint (juce::uint32 c)
        {
            // Standard UTF-8 encoding in one to four bytes. For example, 0xE9 goes to the second
            // branch and gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            if (c < 0x80)
            {
                valueBytes.push_back ((char) c);
            }
            else if (c < 0x800)
            {
                valueBytes.push_back ((char) (0xc0 | (c >> 6)));
                valueBytes.push_back ((char) (0x80 | (c & 0x3f)));
            }
            else if (c < 0x10000)
            {
                valueBytes.push_back ((char) (0xe0 | (c >> 12)));
                valueBytes.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
                valueBytes.push_back ((char) (0x80 | (c & 0x3f)));
            }
            else
            {
                valueBytes.push_back ((char) (0xf0 | (c >> 18)));
                valueBytes.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
                valueBytes.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
                valueBytes.push_back ((char) (0x80 | (c & 0x3f)));
            }
        }

        // The entity's name lies between begin and finish (at most a dozen bytes).
        bool decodeEntity (const char* begin, const char* finish)
        {
            const std::string_view entity (begin, (size_t) (finish - begin));
            if (entity == "amp")  { valueBytes.push_back ('&');  return true; }
            if (entity == "lt")   { valueBytes.push_back ('<');  return true; }
            if (entity == "gt")   { valueBytes.push_back ('>');  return true; }
            if (entity == "quot") { valueBytes.push_back ('"');  return true; }
            if (entity == "apos") { valueBytes.push_back ('\''); return true; }

            // A numeric reference is '#' and decimal digits, or "#x" and hex digits. The size cap
            // allows at most nine decimal or eight hex digits.
            if (entity.size() < 2 || entity.size() > 10 || entity[0] != '#')
                return false;

            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const auto digits = entity.substr (hex ? 2 : 1);
            if (digits.empty())
                return false;

            juce::uint64 value = 0;
            for (const char c : digits)
            {
                int digit = -1;
                if (c >= '0' && c <= '9')                 digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')     digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')     digit = c - 'A' + 10;
                if (digit < 0)
                    return false;
                value = value * (hex ? 16u : 10u) + (juce::uint64) digit;   // at most nine digits: no overflow
            }

            // Zero, values past the Unicode range and surrogate halves are refused, so
            // appendCodePoint only ever writes valid UTF-8. For example, "#x41" gives 0x41, which
            // is 'A'.
            if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;
            appendCodePoint ((juce::uint32) value);
            return true;
        }

        // Decodes into one byte buffer and makes one string at the end: appending to a
        // juce::String piece by piece re-measures and copies it every time.
        bool readAttributeValue (juce::String& value)
        {
            if (pos >= end || (*pos != '"' && *pos != '\''))
                return false;
            const char quote = *pos++;
            // runStart marks the literal bytes not yet copied. They are copied in runs, and only
            // when an entity interrupts them.
            const char* runStart = pos;
            valueBytes.clear();

            while (pos < end && *pos != quote)
            {
                // A raw '<' inside a value is outside the subset.
                if (*pos == '<')
                    return false;
                if (*pos == '&')
                {
                    valueBytes.append (runStart, (size_t) (pos - runStart));
                    const char* entityStart = ++pos;
                    // The scan gives up after 12 bytes, so a long run without a ';' fails quickly
                    // instead of scanning the rest of the text.
                    while (pos < end && *pos != ';' && *pos != quote && pos - entityStart < 12)
                        ++pos;
                    if (pos >= end || *pos != ';' || ! decodeEntity (entityStart, pos))
                        return false;
                    runStart = ++pos;
                    continue;
                }
                ++pos;
            }
            if (pos >= end)
                return false;

            // An empty buffer means no entity was seen, because each decoded entity adds at least
            // one byte. The value is then made straight from the input text, without copying it
            // into the buffer.
            if (valueBytes.empty())
            {
                value = juce::String::fromUTF8 (runStart, (int) (pos - runStart));
            }
            else
            {
                valueBytes.append (runStart, (size_t) (pos - runStart));
                value = juce::String::fromUTF8 (valueBytes.data(), (int) valueBytes.size());
            }
            ++pos;   // closing quote
            return true;
        }

        std::unique_ptr<juce::XmlElement> readElement (int depth)
        {
            // The limits are checked before any byte is read. The root is depth 1, so recursion is
            // at most maxDepth deep.
            if (depth > StrictXmlReader::maxDepth || ++elementCount > StrictXmlReader::maxElements
                 || pos >= end || *pos != '<')
                return nullptr;
            ++pos;

            const int tag = readName();
            if (tag < 0)
                return nullptr;

            auto element = std::make_unique<juce::XmlElement> (names[(size_t) tag]);
            // This element's serial, which the duplicate-attribute check compares against
            // lastUsedBy.
            const auto serial = ++elementSerial;
            int attributeCount = 0;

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
                // Rejects an attribute placed directly after the tag name or a closing quote, such
                // as <a x="1"y="2">.
                if (pos == beforeSpace)   // attributes must be separated by white space
                    return nullptr;

                const int name = readName();
                if (name < 0)
                    return nullptr;
                skipWhitespace();
                if (pos >= end || *pos != '=')
                    return nullptr;
                ++pos;
                skipWhitespace();

                juce::String value;
                if (! readAttributeValue (value))
                    return nullptr;
                // If the name's last user is this element, the attribute is repeated: <P id="a"
                // id="b"> fails here.
                if (++attributeCount > StrictXmlReader::maxAttributes || lastUsedBy[(size_t) name] == serial)
                    return nullptr;
                lastUsedBy[(size_t) name] = serial;
                element->setAttribute (names[(size_t) name], value);
            }

            // Content: child elements, white space and comments until the matching end tag. The
            // framework's element appends a child by walking its child list, so the children are
            // collected first and linked in at the end, each put in front in constant time.
            std::vector<std::unique_ptr<juce::XmlElement>> children;

            for (;;)
            {
                // Text content is outside the subset. Anything but '<' after white space and
                // comments fails, and so does reaching the end inside an element.
                if (! skipMisc() || pos >= end || *pos != '<')
                    return nullptr;

                if (remaining() >= 2 && pos[1] == '/')
                {
                    pos += 2;
                    // Equal names share one index, so comparing indices is a case-sensitive
                    // comparison of the end tag with the start tag.
                    if (readName() != tag)
                        return nullptr;
                    skipWhitespace();
                    if (pos >= end || *pos != '>')
                        return nullptr;
                    ++pos;

                    // Prepending in reverse order puts the children back in document order.
                    for (auto child = children.rbegin(); child != children.rend(); ++child)
                        element->prependChildElement (child->release());
                    return element;
                }

                auto child = readElement (depth + 1);
                if (child == nullptr)
                    return nullptr;
                children.push_back (std::move (child));
            }
        }
    };
}

namespace StrictXmlReader
{
    std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
    {
        // Each call builds a new Reader, so the name table and counters belong to a single parse.
        if (text == nullptr || numBytes == 0 || numBytes > maxTextBytes)
            return nullptr;
        return Reader (text, numBytes).readDocument();
    }
}
