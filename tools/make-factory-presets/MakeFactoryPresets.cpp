// kestrin-make-factory-presets: turns the readable settings of factory-presets.txt into preset files.
// Each preset is the state a fresh processor writes after its controls were set to the listed
// values, with its preset name entry filled in, so that a scan of the preset folder never needs to
// rewrite it. With --check nothing is written: the exit code says whether the folder holds exactly
// these files.
#include "Globals.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "StateBlob.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

namespace
{
    // One [Name] section: its settings in file order and the 1-based line of its header.
    struct PresetSettings
    {
        juce::String name;
        std::vector<std::pair<juce::String, juce::String>> settings;   // control name, shown value
        int line = 0;
    };

    // Returns false so a check can read return fail (...) or be chained after ||.
    bool fail (const juce::String& message)
    {
        std::cerr << "kestrin-make-factory-presets: " << message << std::endl;
        return false;
    }

    bool readSettings (const juce::File& file, std::vector<PresetSettings>& presets)
    {
        juce::StringArray lines;
        file.readLines (lines);
        // readLines reports no error, so the file's existence is checked afterwards.
        if (! file.existsAsFile())
            return fail ("cannot read " + file.getFullPathName());

        for (int i = 0; i < lines.size(); ++i)
        {
            // Text after '#' is a comment, and blank lines are skipped.
            const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
            if (line.isEmpty())
                continue;
            if (line.startsWithChar ('[') && line.endsWithChar (']'))
            {
                const auto name = line.substring (1, line.length() - 1).trim();
                // Names become file names: empty, Default, characters not allowed in file names,
                // or a leading dot are refused.
                if (name.isEmpty() || name.equalsIgnoreCase ("Default")
                    || name.containsAnyOf ("/\\:*?\"<>|") || name.startsWithChar ('.'))
                    return fail ("line " + juce::String (i + 1) + ": unusable preset name '" + name + "'");
                // Duplicates are found ignoring case, since two such names could land on one file.
                for (const auto& p : presets)
                    if (p.name.equalsIgnoreCase (name))
                        return fail ("line " + juce::String (i + 1) + ": '" + name + "' twice");
                presets.push_back ({ name, {}, i + 1 });
                continue;
            }
            if (presets.empty() || ! line.containsChar ('='))
                return fail ("line " + juce::String (i + 1) + ": expected '[Name]' or 'Control = value'");
            // Only the first '=' splits, so "A = b = c" sets A to "b = c".
            presets.back().settings.emplace_back (line.upToFirstOccurrenceOf ("=", false, false).trim(),
                                                  line.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        // An empty list is an error; fail supplies the false.
        return ! presets.empty() || fail ("no presets in " + file.getFullPathName());
    }

    juce::RangedAudioParameter* findParameter (PluginProcessor& processor, const juce::String& name)
    {
        // Names compare ignoring case and the first match wins; parameters that are not ranged
        // never match.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getName (100).equalsIgnoreCase (name))
                    return ranged;
        return nullptr;
    }

    bool looksNumeric (const juce::String& text)
    {
        // Digits, signs and points with at least one digit: "+6" and "-0.5" pass, "-" and "1e3" do
        // not.
        return text.trim().containsOnly ("+-.0123456789") && text.trim().containsAnyOf ("0123456789");
    }

    // The step whose shown text is the given value; a stepped control must show it exactly (numbers
    // compare by value, "+6" matches "6.00"), a fine control (output, bias) takes the number.
    bool setShownValue (juce::RangedAudioParameter& parameter, const juce::String& wanted, juce::String& error)
    {
        const auto& range = parameter.getNormalisableRange();
        // An interval of at least 1 marks a stepped control; finer ones take any number in range.
        const bool stepped = range.interval >= 1.0f;

        if (! stepped)
        {
            if (! looksNumeric (wanted))
                return (error = "'" + wanted + "' is not a number"), false;
            const auto value = wanted.getFloatValue();
            // Bounds are checked before conversion, so an out-of-range value is reported instead
            // of set.
            if (value < range.start || value > range.end)
                return (error = "'" + wanted + "' is out of range"), false;
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            return true;
        }

        juce::StringArray shown;
        // Every step's shown text is collected, so the error can list all allowed values.
        for (float v = range.start; v <= range.end; v += range.interval)
        {
            const auto normalised = parameter.convertTo0to1 (v);
            const auto text = parameter.getText (normalised, 100).trim();
            shown.add (text);
            // Two numbers compare by value within 1e-6, e.g. "+6" against "6.00"; otherwise the
            // texts compare ignoring case.
            const bool same = looksNumeric (text) && looksNumeric (wanted)
                                  ? std::abs (text.getDoubleValue() - wanted.getDoubleValue()) < 1.0e-6
                                  : text.equalsIgnoreCase (wanted.trim());
            if (same)
            {
                parameter.setValueNotifyingHost (normalised);
                return true;
            }
        }
        error = "'" + wanted + "' is not one of its values (" + shown.joinIntoString (", ") + ")";
        return false;
    }

    bool makePreset (const PresetSettings& preset, juce::MemoryBlock& blob)
    {
        // A fresh processor per preset, so settings from one preset never carry into the next.
        PluginProcessor processor;

        // The multiplier first: the gains' shown values depend on it.
        auto ordered = preset.settings;
        // stable_partition moves EQ Mult. settings to the front and keeps every other setting in
        // file order.
        std::stable_partition (ordered.begin(), ordered.end(),
                               [] (const auto& s) { return s.first.equalsIgnoreCase ("EQ Mult."); });

        for (const auto& [control, value] : ordered)
        {
            auto* parameter = findParameter (processor, control);
            if (parameter == nullptr)
                return fail ("[" + preset.name + "]: unknown control '" + control + "'");
            juce::String error;
            if (! setShownValue (*parameter, value, error))
                return fail ("[" + preset.name + "] " + control + ": " + error);
        }

        // The state is the processor's own, decoded to XML so its preset entries can be edited.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto xml = StateBlob::decode (state);
        if (xml == nullptr)
            return fail ("the processor's state does not decode");

        // The index entry belongs to the user's folder, which orders its files itself.
        for (int i = xml->getNumChildElements(); --i >= 0;)
        {
            // Walking backwards keeps the remaining indices valid while children are removed.
            auto* child = xml->getChildElement (i);
            if (child->hasTagNameIgnoringNamespace (Globals::pEXTRATree)
                && (child->getStringAttribute ("id").equalsIgnoreCase (Globals::pPresetIndex)
                    || child->getStringAttribute ("id").equalsIgnoreCase (Globals::pPresetName)))
                xml->removeChildElement (child, true);
        }
        // One fresh name entry holding the section name, so loading the file never needs to
        // rewrite it.
        auto* nameEntry = xml->createNewChildElement (Globals::pEXTRATree);
        nameEntry->setAttribute ("id", Globals::pPresetName);
        nameEntry->setAttribute ("value", preset.name);

        blob = StateBlob::encode (*xml);
        return true;
    }
}

int main (int argc, char** argv)
{
    // Exactly two paths, optionally followed by --check; anything else prints usage and exits with
    // 2.
    if (argc < 3 || (argc == 4 && juce::String (argv[3]) != "--check") || argc > 4)
    {
        std::cerr << "usage: kestrin-make-factory-presets <settings file> <output folder> [--check]\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto settingsFile = cwd.getChildFile (argv[1]);
    const auto outputFolder = cwd.getChildFile (argv[2]);
    const bool check = argc == 4;

    // The processors below must start from the built-in defaults, not from this user's Default
    // preset: they get a preset folder of their own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("kestrin-factory-presets", "");
    // HOME and the XDG variables change before JUCE starts, so the processors see this empty
    // folder instead of the user's presets.
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    ::unsetenv ("XDG_CONFIG_HOME");

    int result = 0;
    {
        // The initialiser lives in a block so JUCE shuts down before the temporary home is
        // deleted.
        juce::ScopedJuceInitialiser_GUI juce;

        std::vector<PresetSettings> presets;
        if (! readSettings (settingsFile, presets))
            result = 1;

        juce::StringArray expectedNames;
        for (const auto& preset : presets)
        {
            // A settings error stops before any file is made.
            if (result != 0)
                break;
            juce::MemoryBlock blob;
            if (! makePreset (preset, blob))
            {
                result = 1;
                break;
            }
            const auto fileName = preset.name + Globals::PresetExtention;
            expectedNames.add (fileName);
            const auto target = outputFolder.getChildFile (fileName);
            juce::MemoryBlock existing;
            // An identical file is left untouched, so an unchanged preset is never rewritten.
            const bool same = target.existsAsFile() && target.loadFileAsData (existing) && existing == blob;
            if (same)
                continue;
            // With --check a difference is only reported, and the loop goes on so every differing
            // file is named.
            if (check)
            {
                std::cerr << "differs from its settings: " << target.getFullPathName() << "\n";
                result = 1;
            }
            else if (! outputFolder.createDirectory() || ! PresetFiles::replaceFileAtomically (target, blob.getData(), blob.getSize()))
            {
                std::cerr << "cannot write " << target.getFullPathName() << "\n";
                result = 1;
            }
            else
            {
                std::cout << "wrote " << target.getFullPathName() << "\n";
            }
        }

        // Stray preset files are looked for only when every preset was made and matched; names
        // compare case-sensitively.
        if (result == 0)
            for (const auto& file : outputFolder.findChildFiles (juce::File::findFiles, false, "*" + Globals::PresetExtention))
                if (! expectedNames.contains (file.getFileName()))
                {
                    std::cerr << "not made from the settings file: " << file.getFullPathName() << "\n";
                    result = 1;
                }
    }
    // The temporary home and anything the processors wrote there are removed once JUCE has shut
    // down.
    home.deleteRecursively();
    return result;
}
