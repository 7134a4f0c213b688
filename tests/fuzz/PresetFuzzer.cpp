// Arbitrary preset folders through the preset library's passes: the scan (listing, Default to the
// top, sorting, the index and name rewrites) and loading every listed file into a processor.
//
// Input: one byte n (1 … 6 files), then per file a name byte (an index into a small table of
// names, so that case, dots and the Default preset all occur) and a two-byte little-endian length,
// then that many bytes of content. Checked after every scan:
//  - no preset file is lost (only names starting with "." are removed, by design);
//  - a file that did not decode is byte for byte as it was;
//  - a file that decoded still decodes, to the same XML apart from the index and name entries the
//    passes rewrite (and, for a state, the name entry they add), which hold the file's list
//    position and its name.
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "PresetManager.h"
#include "StateBlob.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
    const char* const names[] {
        "Default", "default", "DEFAULT", "Vocal", "vocal", "Bass", "Zed", "a", ".hidden", "Mid Air",
        "x.y", "Default ", "._Vocal", "Ääkkönen",
    };

    juce::File preparedFolder()
    {
        // The processor finds its presets under the user's documents: one private home per run.
        static const juce::File home = []
        {
            auto dir = juce::File::createTempFile ("kestrin-preset-fuzz");
            dir.createDirectory();
            setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
            unsetenv ("XDG_DOCUMENTS_DIR");
            juce::initialiseJuce_GUI();
            return dir;
        }();
        juce::ignoreUnused (home);
        return PresetFiles::presetFolder();
    }

    bool isRewrittenEntry (const juce::XmlElement& e)
    {
        return e.getTagName().equalsIgnoreCase (Globals::pEXTRATree)
            && (e.getStringAttribute ("id").equalsIgnoreCase (Globals::pPresetIndex)
                || e.getStringAttribute ("id").equalsIgnoreCase (Globals::pPresetName));
    }

    // The element without the entries the passes own.
    std::unique_ptr<juce::XmlElement> withoutRewrittenEntries (const juce::XmlElement& xml)
    {
        auto copy = std::make_unique<juce::XmlElement> (xml);
        if (! copy->getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile))
            return copy;
        for (int i = copy->getNumChildElements(); --i >= 0;)
            if (isRewrittenEntry (*copy->getChildElement (i)))
                copy->removeChildElement (copy->getChildElement (i), true);
        return copy;
    }

    void check (bool condition, const char* what, const juce::String& fileName = {})
    {
        if (! condition)
        {
            fprintf (stderr, "preset fuzzer: %s (%s)\n", what, fileName.toRawUTF8());
            abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = preparedFolder();
    static PluginProcessor processor;   // constructed once: its scan made the Default preset

    folder.deleteRecursively();
    folder.createDirectory();

    // Lay out the folder.
    std::map<juce::String, juce::MemoryBlock> written;
    size_t pos = 0;
    const auto take = [&] (size_t n) { const auto* p = data + pos; pos += n; return p; };
    if (size < 1)
        return 0;
    const int count = 1 + *take (1) % 6;
    for (int f = 0; f < count && pos + 3 <= size; ++f)
    {
        const auto nameByte = *take (1);
        const auto* lengthBytes = take (2);
        const auto length = juce::jmin ((size_t) (lengthBytes[0] | (lengthBytes[1] << 8)), size - pos);
        const auto* content = take (length);
        auto name = juce::String (juce::CharPointer_UTF8 (names[nameByte % std::size (names)]));
        if (nameByte >= 128)
            name += juce::String (f);
        const auto fileName = name + Globals::PresetExtention;
        const auto file = folder.getChildFile (fileName);
        if (written.count (file.getFileName()) != 0)
            continue;
        if (length == 0)
            file.create();   // replaceWithData would delete the file instead of emptying it
        else
            file.replaceWithData (content, length);
        written[file.getFileName()] = juce::MemoryBlock (content, length);
    }

    std::map<juce::String, std::unique_ptr<juce::XmlElement>> decodedBefore;
    for (const auto& [fileName, bytes] : written)
        decodedBefore[fileName] = StateBlob::decode (bytes);

    // The scan, as an instance runs it at construction, creating the Default preset when missing.
    PresetManager manager;
    manager.presetFolder = folder;
    const auto list = manager.buildPresetList ([] { juce::MemoryBlock state; processor.getStateInformation (state); return state; });

    for (const auto& [fileName, bytes] : written)
    {
        const auto file = folder.getChildFile (fileName);
        if (fileName.startsWithChar ('.'))
        {
            check (! file.exists(), "a side file starting with a dot was left", fileName);
            continue;
        }
        check (file.existsAsFile(), "a preset file was lost", fileName);
        check (list.contains (file), "a preset file is not listed", fileName);

        const auto after = PresetFiles::readPresetFile (file);
        check (after.has_value(), "a preset file cannot be read back", fileName);
        const auto& before = decodedBefore[fileName];
        if (before == nullptr)
        {
            // (Not MemoryBlock::operator==, which hands null pointers to memcmp for empty blocks.)
            const auto same = after->getSize() == bytes.getSize()
                           && (bytes.getSize() == 0 || std::memcmp (after->getData(), bytes.getData(), bytes.getSize()) == 0);
            check (same, "a file that does not decode was changed", fileName);
            continue;
        }

        const auto decodedAfter = StateBlob::decode (*after);
        check (decodedAfter != nullptr, "a decodable file no longer decodes", fileName);
        check (withoutRewrittenEntries (*before)->isEquivalentTo (withoutRewrittenEntries (*decodedAfter).get(), false),
               "a decodable file changed beyond its index and name entries");

        if (decodedAfter->getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile))
        {
            const auto position = list.indexOf (file);
            bool named = false;
            for (auto* entry : decodedAfter->getChildIterator())
            {
                if (! isRewrittenEntry (*entry))
                    continue;
                if (entry->getStringAttribute ("id").equalsIgnoreCase (Globals::pPresetName))
                {
                    named = true;
                    check (entry->getStringAttribute ("value") == PresetManager::presetNameOf (file), "a name entry does not hold the file's name", fileName);
                }
                else
                    check (entry->getDoubleAttribute ("value") == (double) position, "an index entry does not hold the list position", fileName);
            }
            check (named, "a state without a name entry", fileName);
        }
    }
    check (PresetManager::containsDefaultPreset (list), "no Default preset after the scan");

    // Loading: every listed file into the processor, as the preset bar does.
    for (const auto& file : list)
        if (const auto bytes = PresetFiles::readPresetFile (file); bytes.has_value() && bytes->getSize() > 0)
        {
            processor.setStateInformation (bytes->getData(), (int) bytes->getSize());
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            check (saved.getSize() > 8, "the processor saved no state after a load");
        }
    return 0;
}
