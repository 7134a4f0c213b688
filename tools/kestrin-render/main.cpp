// kestrin-render: runs Kestrin's processor over audio files, as a host would.
#include "AudioFiles.h"
#include "OfflineHost.h"
#include "RenderOptions.h"
#include "ResponseMeasurement.h"

#include <iostream>
#include <unistd.h>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "kestrin-render: " << message << std::endl;
        return 1;
    }

    // A bar on stderr, only for a terminal and only once a render has taken a second.
    class ProgressBar
    {
    public:
        explicit ProgressBar (bool enabled) : enabled (enabled && isatty (STDERR_FILENO)) {}

        void update (double fraction)
        {
            if (! enabled)
                return;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now - started < 1000.0 || now - lastDrawn < 100.0)
                return;
            lastDrawn = now;
            shown = true;
            const int filled = (int) (fraction * 40.0);
            std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ') << "] "
                      << (int) (fraction * 100.0) << "%" << std::flush;
        }

        void finish()
        {
            if (shown)
                std::cerr << "\r" << std::string (50, ' ') << "\r" << std::flush;
        }

    private:
        bool enabled;
        bool shown = false;
        double started = juce::Time::getMillisecondCounterHiRes();
        double lastDrawn = 0.0;
    };

    juce::String describeSettings (PluginProcessor& processor, const RenderOptions& options)
    {
        juce::StringArray parts;
        if (options.preset != juce::File())
            parts.add (options.preset.getFileNameWithoutExtension());
        for (const auto& key : options.settingKeys)
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    if (ranged->getParameterID().equalsIgnoreCase (key) || ranged->getName (100).equalsIgnoreCase (key))
                        parts.addIfNotAlreadyThere (ranged->getName (100) + " " + ranged->getCurrentValueAsText());
        if (options.bypass)
            parts.add ("bypassed");
        return "Kestrin: " + (parts.isEmpty() ? juce::String ("default settings") : parts.joinIntoString (", "));
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto parsed = parseRenderOptions (args, error);
    if (! parsed)
        return fail (error);
    const auto& options = *parsed;

    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }

    PluginProcessor processor;
    if (! OfflineHost::applySettings (processor, options, error))
        return fail (error);

    if (options.listParams)
    {
        std::cout << OfflineHost::describeParameters (processor);
        if (options.input == juce::File() && options.response == juce::File())
            return 0;
    }

    if (options.response != juce::File())
    {
        const auto ext = options.response.getFileExtension().toLowerCase();
        if (ext != ".png" && ext != ".csv")
            return fail ("the response file must end in .png or .csv");
        if (! options.response.getParentDirectory().isDirectory())
            return fail ("output folder '" + options.response.getParentDirectory().getFullPathName() + "' does not exist");

        const auto points = ResponseMeasurement::measure (processor);
        const auto ok = ext == ".png" ? ResponseMeasurement::writePng (options.response, points, describeSettings (processor, options), error)
                                      : ResponseMeasurement::writeCsv (options.response, points, error);
        if (! ok)
            return fail (error);
        if (! options.quiet)
            std::cout << "response: " << options.response.getFullPathName() << std::endl;

        // The measurement ran audio through the chain; start the render from a fresh processor state.
        if (options.input == juce::File())
            return 0;
    }

    if (options.input == juce::File())
        return 0;

    AudioFiles::Audio audio;
    if (! AudioFiles::read (options.input, audio, error))
        return fail (error);

    const auto formatName = options.format.isNotEmpty() ? options.format : audio.formatName;
    const auto extension = formatName == "aiff" ? ".aif" : "." + formatName;
    auto output = options.output;
    if (output == juce::File())
        output = options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-kestrin" + extension);

    if (output == options.input || (output.exists() && output.getLinkedTarget() == options.input.getLinkedTarget()))
        return fail ("the output would overwrite the input '" + options.input.getFullPathName() + "'");
    if (output.isDirectory())
        return fail ("the output '" + output.getFullPathName() + "' is a folder");

    auto bits = options.bits != 0 ? options.bits : audio.bitsPerSample;
    if (formatName == "flac" && bits == 32)
        bits = 24;

    PluginProcessor renderProcessor;
    if (! OfflineHost::applySettings (renderProcessor, options, error))
        return fail (error);

    ProgressBar progress (! options.quiet);
    OfflineHost::RenderSettings settings;
    settings.sampleRate = audio.sampleRate;
    settings.blockSize = options.blockSize;
    settings.doublePrecision = options.doublePrecision;
    settings.compensateLatency = options.compensateLatency;
    settings.progress = [&progress] (double fraction) { progress.update (fraction); };

    const auto result = OfflineHost::render (renderProcessor, audio.samples, settings);
    progress.finish();

    if (! AudioFiles::writeAtomically (output, result, audio.sampleRate, formatName, bits, error))
        return fail (error);

    if (! options.quiet)
        std::cout << "rendered: " << output.getFullPathName() << std::endl;
    return 0;
}
