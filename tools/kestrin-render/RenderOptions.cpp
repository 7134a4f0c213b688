#include "RenderOptions.h"

juce::String renderUsage()
{
    return "usage: kestrin-render INPUT [-o OUTPUT] [options]\n"
           "       kestrin-render --list-params [--preset FILE] [--set KEY=TEXT ...]\n"
           "       kestrin-render --response FILE.png|FILE.csv [--preset FILE] [--set KEY=TEXT ...]\n"
           "\n"
           "Runs Kestrin's processor over a WAV, AIFF or FLAC file, exactly as a host would.\n"
           "\n"
           "  -o, --output FILE          output file (default: INPUT-kestrin.EXT beside the input)\n"
           "  --preset FILE              apply a .K318Preset file first\n"
           "  --set KEY=TEXT             set a parameter by identifier or display name (any case);\n"
           "                             TEXT is read by the parameter's own text-to-value (repeatable)\n"
           "  --bypass                   render with the plug-in bypassed\n"
           "  --list-params              print identifier, name, range, default and current text\n"
           "  --block-size N             host block size (default 512)\n"
           "  --double                   process in double precision, as a 64-bit host does\n"
           "  --format wav|aiff|flac     output format (default: the input's)\n"
           "  --bits 16|24|32            output bit depth (default: the input's)\n"
           "  --no-latency-compensation  keep the plug-in's latency in the output, as a host would\n"
           "  --response FILE            measure the magnitude response (20 Hz - 20 kHz) into .png or .csv\n"
           "  -q, --quiet                no progress bar\n"
           "  -h, --help                 this text\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needValue = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
            {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };

        juce::String value;
        if (arg == "-h" || arg == "--help")                  options.help = true;
        else if (arg == "--double")                          options.doublePrecision = true;
        else if (arg == "--bypass")                          options.bypass = true;
        else if (arg == "--no-latency-compensation")         options.compensateLatency = false;
        else if (arg == "-q" || arg == "--quiet")            options.quiet = true;
        else if (arg == "--list-params")                     options.listParams = true;
        else if (arg == "-o" || arg == "--output")           { if (! needValue (value)) return {}; options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value); }
        else if (arg == "--preset")                          { if (! needValue (value)) return {}; options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (value); }
        else if (arg == "--response")                        { if (! needValue (value)) return {}; options.response = juce::File::getCurrentWorkingDirectory().getChildFile (value); }
        else if (arg == "--format")
        {
            if (! needValue (value)) return {};
            options.format = value.toLowerCase();
            if (options.format != "wav" && options.format != "aiff" && options.format != "flac")
            {
                error = "unsupported output format '" + value + "' (use wav, aiff or flac)";
                return {};
            }
        }
        else if (arg == "--bits")
        {
            if (! needValue (value)) return {};
            options.bits = value.getIntValue();
            if (! value.containsOnly ("0123456789") || (options.bits != 16 && options.bits != 24 && options.bits != 32))
            {
                error = "unsupported bit depth '" + value + "' (use 16, 24 or 32)";
                return {};
            }
        }
        else if (arg == "--block-size")
        {
            if (! needValue (value)) return {};
            options.blockSize = value.getIntValue();
            if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
            {
                error = "block size must be a whole number from 1 to 65536, not '" + value + "'";
                return {};
            }
        }
        else if (arg == "--set")
        {
            if (! needValue (value)) return {};
            const auto key = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! value.containsChar ('=') || key.isEmpty())
            {
                error = "--set needs KEY=TEXT, not '" + value + "'";
                return {};
            }
            options.settingKeys.add (key);
            options.settings.set (key, value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "unknown option " + arg;
            return {};
        }
        else if (options.input == juce::File())
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
        {
            error = "more than one input file given ('" + arg + "')";
            return {};
        }
    }

    if (! options.help && ! options.listParams && options.response == juce::File() && options.input == juce::File())
    {
        error = "no input file given (see --help)";
        return {};
    }

    return options;
}
