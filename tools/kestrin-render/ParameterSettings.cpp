/*
 * Turns user-typed parameter settings into the processor's discrete steps. stepsOf lists every
 * step of a stepped parameter with its value, normalised position and display text; match picks
 * one either by '#' plus a step value or by comparing the typed text with each step's text through
 * parseQuantity, which accepts units, a k multiplier and typographic signs. apply resolves every
 * key before setting anything, then sets values in two passes so that texts that depend on another
 * parameter are read against its final value. loadPreset, describe and describeAsJson load presets
 * and list parameters as text or JSON.
 */
#include "ParameterSettings.h"
#include "PresetFiles.h"
#include "StateBlob.h"

#include <cmath>
#include <optional>

namespace ParameterSettings
{
    namespace
    {
        // Lets a name be typed without spaces, dots or capitals: "Low Freq." and "lowfreq" both
        // become "lowfreq".
        juce::String squashed (const juce::String& name)
        {
            return name.toLowerCase().removeCharacters (" .");
        }

        // The units a user may type after a number, per parameter. The parameter's own label (if
        // it has one) counts too.
        juce::StringArray unitsOf (const juce::RangedAudioParameter& parameter)
        {
            juce::StringArray units;
            if (parameter.getLabel().isNotEmpty())
                units.add (parameter.getLabel().trim().toLowerCase());

            // Parameters are told apart by ID against PluginProcessor's ID constants; a parameter
            // in none of the lists keeps only its own label as a unit.
            const auto& id = parameter.getParameterID();
            for (const auto* freq : { &PluginProcessor::pEqLFreqSlider, &PluginProcessor::pEqLMFreqSlider, &PluginProcessor::pEqMHFreqSlider,
                                      &PluginProcessor::pEqHFreqSlider, &PluginProcessor::pHpfSlider, &PluginProcessor::pLpfSlider })
                if (id == *freq)
                    units.add ("hz");
            for (const auto* db : { &PluginProcessor::pEqLGainSlider, &PluginProcessor::pEqLMGainSlider, &PluginProcessor::pEqMHGainSlider,
                                    &PluginProcessor::pEqHGainSlider, &PluginProcessor::pOutputSlider, &PluginProcessor::pBiasSlider })
                if (id == *db)
                    units.add ("db");
            if (id == PluginProcessor::pEqGainXSlider)
                units.add ("x");
            return units;
        }

        // A number read from text, with the unit that followed it or the "x" that preceded it.
        struct Quantity
        {
            double value = 0.0;
            juce::String unit;   // lower case; "" when none was given
        };

        // "100", "+6 dB", "-4.5", "15K", "3 kHz", "x0.5", "0.50x". Words ("OFF", "Peak") are not
        // quantities.
        std::optional<Quantity> parseQuantity (juce::String text)
        {
            text = text.trim().replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-")    // a typographic minus
                              .replace (juce::CharPointer_UTF8 ("\xc3\x97"), "x");       // a multiplication sign
            juce::String prefixUnit;
            // A leading "x" as in "x0.5" is kept as the unit; a number that also carries a unit
            // after it is refused further down.
            if (text.startsWithIgnoreCase ("x"))
            {
                prefixUnit = "x";
                text = text.substring (1).trimStart();
            }

            // Accepts an optional sign, digits and an optional fraction; ".5" passes because
            // fraction digits count too, while "-" or "+." has no digits and fails. Exponents are
            // not read: "1e3" leaves "e3", which is refused.
            int i = 0;
            const int length = text.length();
            if (i < length && (text[i] == '+' || text[i] == '-'))
                ++i;
            int digits = 0;
            while (i < length && juce::CharacterFunctions::isDigit (text[i])) { ++i; ++digits; }
            if (i < length && text[i] == '.')
            {
                ++i;
                while (i < length && juce::CharacterFunctions::isDigit (text[i])) { ++i; ++digits; }
            }
            if (digits == 0)
                return std::nullopt;

            // Example: "3 kHz" reads 3, rest "khz"; the k check sees "hz" after it, so the value
            // becomes 3000 and the unit "hz". "15K" becomes 15000 with no unit. "kdb" is not a k
            // multiplier and is refused below.
            Quantity q { text.substring (0, i).getDoubleValue(), {} };
            auto rest = text.substring (i).trim().toLowerCase();
            if (rest.startsWith ("k") && (rest.length() == 1 || rest.substring (1).trim() == "hz"))
            {
                q.value *= 1000.0;
                rest = rest.substring (1).trim();
            }
            if (rest.isNotEmpty() && rest != "hz" && rest != "db" && rest != "x")
                return std::nullopt;
            if (prefixUnit.isNotEmpty() && rest.isNotEmpty())
                return std::nullopt;

            q.unit = prefixUnit.isNotEmpty() ? prefixUnit : rest;
            return q;
        }

        // Relative tolerance with a floor of 1: for b = 15000 the numbers may differ by 1.5e-5,
        // for b = 0.5 by 1e-9.
        bool sameNumber (double a, double b)
        {
            return std::abs (a - b) <= 1.0e-9 * juce::jmax (1.0, std::abs (b));
        }

        // Exact text wins first, case aside. Otherwise the numbers must agree; a typed number
        // without a unit matches whatever unit is shown, and a typed unit must be one this
        // parameter accepts and equal the shown unit when one is shown. Example: "15 kHz" matches
        // a frequency step shown as "15000".
        bool textMatches (const juce::String& typed, const juce::String& shown, const juce::StringArray& units)
        {
            if (typed.trim().equalsIgnoreCase (shown.trim()))
                return true;

            const auto want = parseQuantity (typed);
            const auto have = parseQuantity (shown);
            if (! want || ! have || ! sameNumber (want->value, have->value))
                return false;
            if (want->unit.isEmpty())
                return true;
            return units.contains (want->unit) && (have->unit.isEmpty() || have->unit == want->unit);
        }

        // A step's own value as the user types it after '#': "3", "-4.5".
        juce::String stepLabel (float value)
        {
            auto text = juce::String ((double) value, 2);
            if (text.contains ("."))
                text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
            return text == "-0" ? juce::String ("0") : text;
        }

        // Up to 24 steps are listed in full, quoting texts that are empty or contain a space;
        // longer lists are summed up by their ends and count.
        juce::String validTexts (const std::vector<Step>& steps)
        {
            if (steps.size() <= 24)
            {
                juce::StringArray texts;
                for (const auto& s : steps)
                    texts.add (s.text.containsChar (' ') || s.text.isEmpty() ? s.text.quoted() : s.text);
                return texts.joinIntoString (", ");
            }
            return steps.front().text + " to " + steps.back().text + " in " + juce::String ((int) steps.size()) + " steps";
        }
    }

    // Either the trimmed key equals the parameter ID (case aside) or the squashed names agree; the
    // first parameter in the processor's order that matches wins.
    juce::RangedAudioParameter* find (PluginProcessor& processor, const juce::String& key)
    {
        const auto wanted = squashed (key);
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID().equalsIgnoreCase (key.trim()) || squashed (ranged->getName (100)) == wanted)
                    return ranged;
        return nullptr;
    }

    // Fewer than two steps, or more than 100000 (as with a continuous parameter's default step
    // count), gives an empty list. Each step sits at i/(count-1): for 5 steps at 0, 0.25, 0.5,
    // 0.75 and 1. The normalised position is recomputed from the value so it lands where the range
    // snaps.
    std::vector<Step> stepsOf (const juce::RangedAudioParameter& parameter)
    {
        std::vector<Step> steps;
        const int count = parameter.getNumSteps();
        if (count < 2 || count > 100000)
            return steps;

        steps.reserve ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            const auto normalised = (float) i / (float) (count - 1);
            const auto value = parameter.convertFrom0to1 (normalised);
            steps.push_back ({ value, parameter.convertTo0to1 (value), parameter.getText (parameter.convertTo0to1 (value), 1024) });
        }
        return steps;
    }

    // stepsOf returns none or at least two steps, so steps[1] below exists whenever the list is
    // not empty.
    bool match (const juce::RangedAudioParameter& parameter, const juce::String& text, Step& result, juce::String& error)
    {
        const auto steps = stepsOf (parameter);
        const auto name = parameter.getName (100);
        if (steps.empty())
        {
            error = name + " has no steps to choose from";
            return false;
        }

        const auto typed = text.trim();
        if (typed.startsWithChar ('#'))
        {
            const auto number = parseQuantity (typed.substring (1));
            // Tolerance is a quarter of the first step's spacing: with steps 0.5 apart, "#3.1"
            // picks the step at 3 and "#3.2" matches none. A number with a unit is never accepted
            // after '#'.
            const auto tolerance = 0.25 * (double) std::abs (steps[1].value - steps[0].value);
            if (number && number->unit.isEmpty())
                for (const auto& s : steps)
                    if (std::abs ((double) s.value - number->value) <= tolerance)
                    {
                        result = s;
                        return true;
                    }
            error = name + " has no step " + typed + "; its steps run from #" + stepLabel (steps.front().value)
                    + " to #" + stepLabel (steps.back().value);
            return false;
        }

        // Text matching takes the first step in order whose text matches, so with duplicate texts
        // the lowest step wins.
        const auto units = unitsOf (parameter);
        for (const auto& s : steps)
            if (textMatches (typed, s.text, units))
            {
                result = s;
                return true;
            }

        error = name + " has no step that shows " + typed.quoted() + "; valid: " + validTexts (steps)
                + " (or a step #" + stepLabel (steps.front().value) + " to #" + stepLabel (steps.back().value) + ")";
        return false;
    }

    // Every key is looked up before any value is set, so an unknown key changes nothing. A text
    // that fails in the second round returns false with earlier parameters in that round already
    // set.
    bool apply (PluginProcessor& processor, const std::vector<Request>& requests, std::vector<Resolved>& resolved, juce::String& error)
    {
        std::vector<juce::RangedAudioParameter*> parameters;
        for (const auto& r : requests)
        {
            auto* parameter = find (processor, r.key);
            if (parameter == nullptr)
            {
                error = "unknown parameter '" + r.key + "' (see --list-params)";
                return false;
            }
            parameters.push_back (parameter);
        }

        // First round: set whatever already matches, so the second round reads every text against
        // the final "EQ Mult." whichever order the settings came in.
        for (size_t i = 0; i < requests.size(); ++i)
        {
            Step step {};
            juce::String ignored;
            // Errors are ignored in this round; a text that only matches once another setting has
            // been applied is retried below.
            if (match (*parameters[i], requests[i].text, step, ignored))
                parameters[i]->setValueNotifyingHost (step.normalised);
        }

        resolved.clear();
        for (size_t i = 0; i < requests.size(); ++i)
        {
            Step step {};
            if (! match (*parameters[i], requests[i].text, step, error))
                return false;
            parameters[i]->setValueNotifyingHost (step.normalised);
            resolved.push_back ({ parameters[i], requests[i].text, step.value, step.text });
        }

        // A later setting can change what an earlier one shows (a gain under a new multiplier).
        for (auto& r : resolved)
            r.text = r.parameter->getCurrentValueAsText();
        return true;
    }

    bool loadPreset (PluginProcessor& processor, const juce::String& nameOrPath, juce::String& loadedName, juce::String& error)
    {
        // A name containing '/' or ending in the preset extension is read as a path relative to
        // the working directory; anything else is a preset name in the preset folder, with the
        // extension added.
        const auto extension = Globals::PresetExtention;
        const bool isPath = nameOrPath.containsChar ('/') || nameOrPath.endsWithIgnoreCase (extension);
        const auto library = PresetFiles::presetFolder();
        const auto file = isPath ? juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath)
                                 : library.getChildFile (nameOrPath + extension);

        if (! file.existsAsFile())
        {
            if (isPath)
            {
                error = "cannot read preset '" + file.getFullPathName() + "': no such file";
                return false;
            }
            // When a name is not found, the error lists the folder's presets by name, sorted, or
            // says the folder has none.
            juce::StringArray names;
            if (library.isDirectory())
                for (const auto& f : library.findChildFiles (juce::File::findFiles, false, "*" + extension))
                    names.add (f.getFileName().dropLastCharacters (extension.length()));
            names.sort (true);
            error = "no preset named '" + nameOrPath + "' in " + library.getFullPathName()
                    + (names.isEmpty() ? juce::String (" (no presets there)") : "; presets there: " + names.joinIntoString (", "));
            return false;
        }

        const auto bytes = PresetFiles::readPresetFile (file);
        // The file is decoded and its root tag checked before setStateInformation is handed the
        // same raw bytes.
        const auto xml = bytes.has_value() ? StateBlob::decode (*bytes) : nullptr;
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (Globals::PluginNameInPresetFile))
        {
            error = "'" + file.getFileName() + "' is not a Kestrin preset";
            return false;
        }

        processor.setStateInformation (bytes->getData(), (int) bytes->getSize());
        loadedName = file.getFileName().dropLastCharacters (extension.length());
        return true;
    }

    // One line per ranged parameter with name, ID, current and default text, then its steps. A
    // parameter without steps falls into the first branch and gets an empty step line; the else
    // branch always has more than 24 steps, so steps[1] exists.
    juce::String describe (PluginProcessor& processor)
    {
        juce::String out;
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;

            const auto steps = stepsOf (*ranged);
            out << ranged->getName (100).paddedRight (' ', 15) << " " << ranged->getParameterID().paddedRight (' ', 31)
                << " now " << ranged->getCurrentValueAsText().quoted()
                << ", default " << ranged->getText (ranged->getDefaultValue(), 100).quoted() << "\n";

            if (steps.size() <= 24)
            {
                juce::StringArray texts;
                for (const auto& s : steps)
                    texts.add ("#" + stepLabel (s.value) + " " + s.text.quoted());
                out << "    " << texts.joinIntoString ("  ") << "\n";
            }
            else
            {
                out << "    #" << stepLabel (steps.front().value) << " " << steps.front().text.quoted() << " to #"
                    << stepLabel (steps.back().value) << " " << steps.back().text.quoted() << " in steps of "
                    << stepLabel (steps[1].value - steps[0].value) << " (" << (int) steps.size() << " steps)\n";
            }
        }
        return out;
    }

    // Same content as describe but as a JSON-ready array; step values and the current step are
    // rounded to three decimals, and a parameter without steps gets an empty "steps" array.
    juce::var describeAsJson (PluginProcessor& processor)
    {
        juce::Array<juce::var> list;
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;

            juce::Array<juce::var> steps;
            for (const auto& s : stepsOf (*ranged))
            {
                auto* step = new juce::DynamicObject();
                step->setProperty ("step", std::round ((double) s.value * 1000.0) / 1000.0);
                step->setProperty ("text", s.text);
                steps.add (juce::var (step));
            }

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", ranged->getName (100));
            entry->setProperty ("id", ranged->getParameterID());
            entry->setProperty ("current", ranged->getCurrentValueAsText());
            entry->setProperty ("currentStep", std::round ((double) ranged->convertFrom0to1 (ranged->getValue()) * 1000.0) / 1000.0);
            entry->setProperty ("default", ranged->getText (ranged->getDefaultValue(), 100));
            entry->setProperty ("steps", steps);
            list.add (juce::var (entry));
        }
        return list;
    }
}
