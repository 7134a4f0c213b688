#include "PresetManager.h"
#include "Globals.h"
#include "PresetFiles.h"

namespace
{
    // The extension is matched without regard to letter case on every platform, as a
    // case-insensitive file system does on macOS, so "default.k318preset" is a preset everywhere.
    juce::Array<juce::File> listPresetFiles (const juce::File& folder)
    {
        juce::Array<juce::File> found;
        if (! folder.isDirectory())
            return found;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
            if (file.getFileName().endsWithIgnoreCase (Globals::PresetExtention))
                found.add (file);

        return found;
    }

    bool isEntry (const juce::XmlElement& child, const juce::String& key)
    {
        return child.getTagName().equalsIgnoreCase (Globals::pEXTRATree)
                && child.getStringAttribute ("id").equalsIgnoreCase (key);
    }

    bool isStateRoot (const juce::XmlElement& xml)
    {
        return xml.getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile);
    }
}

juce::String PresetManager::presetNameOf (const juce::File& file)
{
    return readableName (file.getFileName().dropLastCharacters (Globals::NumOfCharsToDrop));
}

juce::String PresetManager::readableName (const juce::String& name)
{
    // A file name that is not valid UTF-8 can reach us as lone surrogates or as code points
    // beyond Unicode. Written into a preset they would make a file that no reader accepts, so
    // each becomes the replacement character.
    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8());
    bool changed = false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (juce::uint32) p.getAndAdvance();
        if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        {
            c = 0xfffd;
            changed = true;
        }
        result += juce::String::charToString ((juce::juce_wchar) c);
    }
    return changed ? result : name;
}

bool PresetManager::isDefaultPreset (const juce::File& file)
{
    return file.getFileName().equalsIgnoreCase ("Default" + Globals::PresetExtention);
}

bool PresetManager::containsDefaultPreset (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
        if (isDefaultPreset (file))
            return true;
    return false;
}

juce::File PresetManager::defaultPresetFile() const
{
    return presetFolder.getChildFile ("Default" + Globals::PresetExtention);
}

//==============================================================================
juce::Array<juce::File> PresetManager::fillTheFileArray (juce::Array<juce::File> files)
{
    // Our own temporaries end with ".tmp", never with the extension: this clean-up cannot reach them.
    for (const auto& file : listPresetFiles (presetFolder))
        if (file.getFileName().startsWithChar ('.'))
            file.deleteFile();

    files.addArray (listPresetFiles (presetFolder));
    return files;
}

juce::Array<juce::File> PresetManager::pushTheDefaultToTop (juce::Array<juce::File> files)
{
    for (int i = 0; i < files.size(); ++i)
    {
        if (isDefaultPreset (files.getReference (i)))
        {
            files.swap (0, i);
            break;
        }
    }
    return files;
}

juce::Array<juce::File> PresetManager::sortThePresetsAlphabetically (juce::Array<juce::File> files)
{
    const int n = files.size();

    for (int pass = 2; pass <= n - 1; ++pass)
    {
        for (int j = 2; j <= n - 1; ++j)
        {
            const auto earlier = files.getReference (j - 1).getFileNameWithoutExtension();
            const auto later   = files.getReference (j).getFileNameWithoutExtension();

            if (earlier.compareIgnoreCase (later) >= 0)
                files.swap (j - 1, j);
        }
    }
    return files;
}

juce::Array<juce::File> PresetManager::parseAndChangeTheIndexNumOFPresets (juce::Array<juce::File> files)
{
    for (int i = 0; i < files.size(); ++i)
    {
        const auto position = (double) (float) i;

        // A file that does not decode is skipped and left exactly as it is.
        PresetFiles::rewritePresetFile (files.getReference (i), [position] (juce::XmlElement& xml)
        {
            if (! isStateRoot (xml))
                return;

            for (auto* child : xml.getChildIterator())
                if (isEntry (*child, Globals::pPresetIndex))
                    child->setAttribute ("value", position);
        });
    }
    return files;
}

juce::Array<juce::File> PresetManager::setPresetNames (juce::Array<juce::File> files)
{
    for (const auto& file : files)
    {
        const auto expectedName = presetNameOf (file);

        PresetFiles::rewritePresetFile (file, [&expectedName] (juce::XmlElement& xml)
        {
            if (! isStateRoot (xml))
                return;

            bool found = false;
            for (auto* child : xml.getChildIterator())
            {
                if (isEntry (*child, Globals::pPresetName))
                {
                    found = true;
                    if (child->getStringAttribute ("value") != expectedName)
                        child->setAttribute ("value", expectedName);
                }
            }

            if (! found)
            {
                auto* entry = xml.createNewChildElement (Globals::pEXTRATree);
                entry->setAttribute ("id", Globals::pPresetName);
                entry->setAttribute ("value", expectedName);
            }
        });
    }
    return files;
}

//==============================================================================
juce::File PresetManager::createDefaultPreset (const juce::MemoryBlock& state) const
{
    if (! presetFolder.createDirectory())
        return {};

    const PresetFiles::FolderLock lock (presetFolder);

    // Another instance may have created one since the listing; theirs is kept as it is.
    for (const auto& file : listPresetFiles (presetFolder))
        if (isDefaultPreset (file))
            return file;

    const auto target = defaultPresetFile();
    if (PresetFiles::replaceFileAtomically (target, state.getData(), state.getSize()))
        return target;
    return {};
}

juce::Array<juce::File> PresetManager::buildPresetList (const std::function<juce::MemoryBlock()>& defaultStateWhenMissing)
{
    // One lock around the whole scan: the rewrites inside share it, so a lock held elsewhere
    // costs one bounded wait here rather than one per file.
    const PresetFiles::FolderLock lock (presetFolder);
    PresetFiles::removeStaleTemporaries (presetFolder);

    auto files = fillTheFileArray ({});

    if (defaultStateWhenMissing != nullptr && ! containsDefaultPreset (files))
    {
        const auto created = createDefaultPreset (defaultStateWhenMissing());
        if (created != juce::File())
            files.addIfNotAlreadyThere (created);
    }

    files = pushTheDefaultToTop (files);
    files = sortThePresetsAlphabetically (files);
    files = parseAndChangeTheIndexNumOFPresets (files);
    return setPresetNames (files);
}

juce::Array<juce::File> PresetManager::listInOrder()
{
    return sortThePresetsAlphabetically (pushTheDefaultToTop (fillTheFileArray ({})));
}
