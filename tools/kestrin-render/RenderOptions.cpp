/*
 * Turns the command-line arguments into a RenderOptions and supplies the help text.
 * parseRenderOptions walks the arguments once, left to right: bare words, "-" and everything after
 * "--" become inputs, "--name=value" is split into option and value, and each known option either
 * takes no value or consumes one through shared lambdas that validate it. The first bad argument
 * stops parsing with a one-line error and an empty optional; after the loop, combinations that
 * cannot work together are refused. A repeated single-valued option keeps its last value, while
 * --set accumulates in the order given.
 */
#include "RenderOptions.h"

// The options described here are the ones parseRenderOptions accepts, apart from the extra
// spelling "32f" for --bits.
juce::String renderUsage()
{
    return "usage: kestrin-render INPUT... [-o OUTPUT] [options]\n"
           "       kestrin-render --list-params [--preset NAME|FILE] [--set NAME=TEXT ...]\n"
           "       kestrin-render --response FILE.png|FILE.csv [--preset NAME|FILE] [--set NAME=TEXT ...]\n"
           "\n"
           "Runs Kestrin's processor over WAV, AIFF or FLAC files, exactly as a host would, starting\n"
           "from the factory settings. INPUT may be a file, a folder (its audio files) or - (standard input).\n"
           "\n"
           "  -o, --output FILE|DIR|-    output file; a folder for several inputs (names kept);\n"
           "                             - for standard output. Default: INPUT-kestrin.EXT beside the input\n"
           "      --suffix TEXT          added to output names (default \"-kestrin\" beside the input, none in -o DIR)\n"
           "  -j, --jobs N               render N files at once (default 1)\n"
           "      --preset NAME|FILE     start from a preset of your library (by name) or a preset file\n"
           "      --set NAME=TEXT        set a parameter by the text one of its steps shows, with or\n"
           "                             without its unit (\"EQ L Freq=100 Hz\", \"HPF=OFF\", \"LPF=15K\"),\n"
           "                             or by its step (\"EQ L Gain=#3\"); NAME is the display name or\n"
           "                             identifier, any case (repeatable)\n"
           "      --bypass               render with the plug-in bypassed\n"
           "      --list-params          every parameter with the text of each of its steps\n"
           "      --json                 --list-params and the render summary as JSON on standard output\n"
           "      --format wav|aiff|flac output format (default: from the output's extension, else the input's)\n"
           "      --bits 8|16|24|32|float  output samples (default: the input's, where the format holds them)\n"
           "      --block-size N         host block size (default 512)\n"
           "      --double               process in double precision, as a 64-bit host does\n"
           "      --no-latency-compensation  keep the plug-in's latency in the output, as a host would\n"
           "      --seed N               seed for the bands' drift, for identical renders\n"
           "      --response FILE        measure the magnitude response (20 Hz - 20 kHz) into .png or .csv\n"
           "  -q, --quiet                no settings summary, no progress\n"
           "  -h, --help                 this text\n"
           "      --version              the version\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    // Relative --response paths are resolved against the working directory at parse time.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];

        // "-" alone means standard input, so it is an input even though it starts with a dash;
        // once "--" has been seen, even "-x" is taken as an input name.
        if (optionsEnded || arg == "-" || ! arg.startsWithChar ('-'))
        {
            options.inputs.add (arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" carries its value; otherwise a valued option takes the next argument.
        juce::String inlineValue;
        bool hasInlineValue = false;
        // Only long options are split, at the first "=": "--set=EQ L Gain=#3" gives the option
        // "--set" and the value "EQ L Gain=#3", while "-o=x" stays whole and ends in the
        // unknown-option error.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        juce::String value;
        // Prefers the inline value; otherwise it consumes the next argument by advancing i, so
        // that argument is not parsed again as an input or an option. The next argument is taken
        // even if it starts with a dash, so "-o -q" sets the output to "-q". With no argument left
        // it sets the error and returns false.
        const auto needValue = [&]() -> bool
        {
            if (hasInlineValue)
            {
                value = inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
            {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // A flag given an inline value, such as "--json=1", is refused rather than the value
        // ignored.
        const auto takesNoValue = [&]() -> bool
        {
            if (hasInlineValue)
                error = "option " + arg + " takes no value";
            return ! hasInlineValue;
        };
        // Only plain digits pass, so signs, spaces and decimals are refused, and the cap of 9
        // digits keeps getIntValue within int range before the bounds test. Example: "--jobs 65"
        // fails against 64, while "007" passes as 7. result is written even on failure, but the
        // caller then returns nothing.
        const auto wholeNumber = [&] (int low, int high, int& result) -> bool
        {
            result = value.getIntValue();
            if (value.isEmpty() || ! value.containsOnly ("0123456789") || value.length() > 9 || result < low || result > high)
            {
                error = arg + " must be a whole number from " + juce::String (low) + " to " + juce::String (high) + ", not '" + value + "'";
                return false;
            }
            return true;
        };

        if (arg == "-h" || arg == "--help")                   { if (! takesNoValue()) return {}; options.help = true; }
        else if (arg == "--version")                          { if (! takesNoValue()) return {}; options.version = true; }
        else if (arg == "--double")                           { if (! takesNoValue()) return {}; options.doublePrecision = true; }
        else if (arg == "--bypass")                           { if (! takesNoValue()) return {}; options.bypass = true; }
        else if (arg == "--no-latency-compensation")          { if (! takesNoValue()) return {}; options.compensateLatency = false; }
        else if (arg == "-q" || arg == "--quiet")             { if (! takesNoValue()) return {}; options.quiet = true; }
        else if (arg == "--json")                             { if (! takesNoValue()) return {}; options.json = true; }
        else if (arg == "--list-params")                      { if (! takesNoValue()) return {}; options.listParams = true; }
        else if (arg == "-o" || arg == "--output")
        {
            if (! needValue()) return {};
            // "--output=" yields an empty value, refused here because an empty output means the
            // default placement beside the input.
            if (value.isEmpty()) { error = "the output name is empty"; return {}; }
            options.output = value;
        }
        else if (arg == "--preset")
        {
            if (! needValue()) return {};
            options.preset = value;
        }
        else if (arg == "--response")
        {
            if (! needValue()) return {};
            options.response = cwd.getChildFile (value);
        }
        else if (arg == "--suffix")
        {
            if (! needValue()) return {};
            // The suffix becomes part of a file name, so a "/" would place the output in another
            // folder.
            if (value.containsAnyOf ("/") )
            {
                error = "the suffix cannot contain '/'";
                return {};
            }
            options.suffix = value;
            // suffixGiven tells an explicit empty suffix ("--suffix=") apart from no suffix, whose
            // default depends on where the outputs go.
            options.suffixGiven = true;
        }
        else if (arg == "--format")
        {
            if (! needValue()) return {};
            // Case and leading dots are forgiven, so "FLAC", ".wav" and ".AIF" are all accepted,
            // with "aif" turned into "aiff".
            options.format = value.toLowerCase().trimCharactersAtStart (".");
            if (options.format == "aif")
                options.format = "aiff";
            if (options.format != "wav" && options.format != "aiff" && options.format != "flac")
            {
                error = "unknown format '" + value + "' (wav, aiff or flac)";
                return {};
            }
        }
        else if (arg == "--bits")
        {
            if (! needValue()) return {};
            const auto b = value.trim().toLowerCase();
            // Only the spelling is checked here; whether the output format can hold the depth is
            // decided for each job. The value is stored trimmed and lower-cased.
            if (! juce::StringArray { "8", "16", "24", "32", "float", "32f" }.contains (b))
            {
                error = "unsupported bit depth '" + value + "' (8, 16, 24, 32 or float)";
                return {};
            }
            options.bits = b;
        }
        else if (arg == "--block-size")
        {
            // wholeNumber writes straight into the option, so no separate assignment follows.
            if (! needValue() || ! wholeNumber (1, 65536, options.blockSize)) return {};
        }
        else if (arg == "-j" || arg == "--jobs")
        {
            if (! needValue() || ! wholeNumber (1, 64, options.jobs)) return {};
        }
        else if (arg == "--seed")
        {
            if (! needValue()) return {};
            const auto digits = value.trim();
            // At most 20 digits, and a 20-digit value is compared as text with the largest
            // unsigned 64-bit number, which orders correctly because the strings have equal
            // length; so stoull cannot overflow. Leading zeros count toward the 20, so a
            // 21-character value is refused even if small.
            if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 20
                || (digits.length() == 20 && digits.compare ("18446744073709551615") > 0))
            {
                error = "--seed must be a whole number from 0 to 18446744073709551615, not '" + value + "'";
                return {};
            }
            options.seed = (std::uint64_t) std::stoull (digits.toStdString());
        }
        else if (arg == "--set")
        {
            if (! needValue()) return {};
            // The key stops at the first "=" and the text keeps any later ones; both are trimmed,
            // so "EQ L Freq = 100 Hz" gives the key "EQ L Freq" and the text "100 Hz". An empty
            // text passes here.
            const auto key = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! value.containsChar ('=') || key.isEmpty())
            {
                error = "--set needs NAME=TEXT, not '" + value + "'";
                return {};
            }
            options.settings.push_back ({ key, value.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else
        {
            error = "unknown option " + arg + " (see --help)";
            return {};
        }
    }

    // Inputs may be left out only when the run does something else: help, version, listing
    // parameters or measuring a response.
    if (! options.help && ! options.version && ! options.listParams && options.response == juce::File() && options.inputs.isEmpty())
    {
        error = "no input file given (see --help)";
        return {};
    }
    // "-" must be the only input; "- song.wav" is refused.
    if (options.inputs.indexOf ("-") >= 0 && options.inputs.size() > 1)
    {
        error = "standard input (-) can only be rendered on its own";
        return {};
    }
    // This pair is refused because the JSON summary and the audio would both go to standard
    // output.
    if (options.output == "-" && options.json)
    {
        error = "--json and -o - both want standard output";
        return {};
    }
    return options;
}
