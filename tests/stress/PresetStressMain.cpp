// Hammers one preset folder the way a plug-in instance does: scans (with both rewrite passes),
// loads, overwrites and saves new presets in a loop. Two or more of these run side by side in
// the two-process test; each reports every file it could not read or decode.
//
//   kestrin_preset_stress <preset folder> <seconds> <seed>
//
// Files whose name starts with "Junk" are deliberately undecodable and are only read.

#include "Globals.h"
#include "PresetFiles.h"
#include "PresetManager.h"
#include "StateBlob.h"

#include <iostream>
#include <unistd.h>

namespace
{
    juce::MemoryBlock makePreset (juce::Random& random, const juce::String& name, int index)
    {
        juce::XmlElement root (Globals::PluginNameInPresetFile);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "qx_k318_eq_lgain_sldr");
        param->setAttribute ("value", (double) (random.nextInt (11) - 5));

        // Padding makes each write big enough to be caught half-way if writes were not atomic.
        for (int i = 0; i < 40; ++i)
        {
            auto* filler = root.createNewChildElement ("PARAM");
            filler->setAttribute ("id", "qx_k318_filler_" + juce::String (i));
            filler->setAttribute ("value", random.nextDouble());
        }

        for (auto [key, value] : { std::pair<juce::String, juce::var> { Globals::pPresetIndex, index },
                                   { Globals::pPresetName, name } })
        {
            auto* entry = root.createNewChildElement (Globals::pEXTRATree);
            entry->setAttribute ("id", key);
            entry->setAttribute ("value", value.toString());
        }
        return StateBlob::encode (root);
    }

    bool isJunk (const juce::File& file)   { return file.getFileName().startsWith ("Junk"); }
}

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: kestrin_preset_stress <preset folder> <seconds> <seed>\n";
        return 2;
    }

    PresetManager manager;
    manager.presetFolder = juce::File (juce::CharPointer_UTF8 (argv[1]));
    const auto seconds = juce::String (argv[2]).getDoubleValue();
    juce::Random random (juce::String (argv[3]).getLargeIntValue());
    const auto ownTag = "P" + juce::String ((int) ::getpid());

    const auto defaultState = [&random] { return makePreset (random, "Default", 0); };
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    int rounds = 0, badReads = 0, failedWrites = 0;
    juce::StringArray problems;

    const auto check = [&] (const juce::File& file, const char* when)
    {
        if (isJunk (file))
            return;
        if (PresetFiles::readPresetXml (file) == nullptr)
        {
            ++badReads;
            problems.addIfNotAlreadyThere (juce::String (when) + ": " + file.getFileName());
        }
    };

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        ++rounds;

        // A scan, as at construction and in the preset bar.
        const auto list = manager.buildPresetList (defaultState);
        for (const auto& file : list)
            check (file, "scan");

        // A load: map a position to its file and read it.
        const auto ordered = manager.listInOrder();
        if (! ordered.isEmpty())
            check (ordered[random.nextInt (ordered.size())], "load");

        // An overwrite of some preset (never the junk, which must stay as it is).
        if (! ordered.isEmpty())
        {
            const auto target = ordered[random.nextInt (ordered.size())];
            if (! isJunk (target)
                 && ! PresetFiles::writePresetFile (target, makePreset (random, PresetManager::presetNameOf (target), 0)))
                ++failedWrites;
        }

        // A save-as, sometimes to a name the other process uses too.
        if (rounds % 4 == 0)
        {
            const auto name = random.nextBool() ? ownTag + "-" + juce::String (random.nextInt (4))
                                                : "Shared " + juce::String (random.nextInt (3));
            const auto target = manager.presetFolder.getChildFile (name + Globals::PresetExtention);
            if (! PresetFiles::writePresetFile (target, makePreset (random, name, 0)))
                ++failedWrites;
        }
    }

    std::cout << "rounds " << rounds << " badReads " << badReads << " failedWrites " << failedWrites << "\n";
    for (auto& p : problems)
        std::cout << "problem " << p << "\n";

    return (badReads == 0 && failedWrites == 0) ? 0 : 1;
}
