/*
 * Renders one input file through a freshly configured processor into one output file, or into a
 * temporary file that is then copied to standard output. runRenderJob opens the input, settles the
 * output and sample formats, picks the target and refuses one that is the input itself, creates
 * the writer, and only then calls configureProcessor before OfflineHost::render streams processed
 * blocks into the writer. Warnings from opening and from reading are both merged into the result,
 * and the output is committed before clipping is reported or the standard-output copy is made.
 * Every failure returns early with result.ok still false and result.error set.
 */
#include "RenderJob.h"
#include "AudioInput.h"
#include "AudioOutput.h"
#include "OfflineHost.h"
#include "TemporaryFiles.h"

#include <sys/stat.h>
#include <unistd.h>

// The order is preset, then every --set, then --bypass, then the seed, so each --set overrides the
// preset and bypass forces the bypass parameter to 1 whatever the settings said; a processor
// without a bypass parameter simply ignores --bypass.
bool configureProcessor (PluginProcessor& processor, const RenderOptions& options,
                         std::vector<ParameterSettings::Resolved>& resolved, juce::String& presetName, juce::String& error)
{
    // An empty preset name means no preset is loaded at all.
    if (options.preset.isNotEmpty() && ! ParameterSettings::loadPreset (processor, options.preset, presetName, error))
        return false;

    if (! ParameterSettings::apply (processor, options.settings, resolved, error))
        return false;

    if (options.bypass)
        if (auto* bypass = processor.getBypassParameter())
            bypass->setValueNotifyingHost (1.0f);

    // Seeded last, so that the drift's random sequence starts from the same point whatever the
    // settings and preset took to apply.
    if (options.seed)
        processor.setDriftSeed (*options.seed);
    return true;
}

namespace
{
    // Two files count as the same when their paths compare equal or, failing that, when stat finds
    // both on the same device with the same inode, which also catches links and differently
    // spelled paths; if either does not exist yet, such as a new output, stat fails and they count
    // as different.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;
        struct stat sa {}, sb {};
        return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
               && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    // Copies the file in 64 KiB chunks to file descriptor 1. A read of 0 is end of file and means
    // success, a negative read means failure, and the inner loop resumes short writes from the
    // unwritten offset, giving up on any write that returns 0 or less.
    bool copyToStandardOutput (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return false;
        juce::HeapBlock<char> buffer (1 << 16);
        for (;;)
        {
            const auto n = in.read (buffer.get(), 1 << 16);
            if (n <= 0)
                return n == 0;
            for (int done = 0; done < n;)
            {
                const auto w = ::write (STDOUT_FILENO, buffer.get() + done, (size_t) (n - done));
                if (w <= 0)
                    return false;
                done += (int) w;
            }
        }
    }
}

// result.ok becomes true only after the render, the commit and any standard-output copy have all
// succeeded; progress is passed to OfflineHost unchanged.
RenderResult runRenderJob (const RenderJob& job, const RenderPlan& plan, const std::function<void (double)>& progress)
{
    RenderResult result;
    const auto& options = plan.options;

    auto input = AudioInput::open (job.input, result.error);
    if (input == nullptr)
        return result;
    result.warnings.addArray (input->warnings);
    // Remembered so that after rendering only the warnings raised while reading are appended, not
    // the opening ones a second time.
    const auto warningsAtOpen = input->warnings.size();
    result.sampleRate = input->sampleRate;

    // The output's format: --format, else the named output's extension, else the input's.
    auto formatName = options.format;
    // An explicit output file whose extension names no format is an error rather than a silent
    // fallback; with no explicit file (a folder or standard output) the input's format is kept.
    // Example: input.flac with -o out.wav and no --format gives wav.
    if (formatName.isEmpty() && job.explicitOutput != juce::File())
    {
        formatName = OutputFormats::forExtension (job.explicitOutput.getFileExtension());
        if (formatName.isEmpty())
        {
            result.error = "cannot tell the output format from '" + job.explicitOutput.getFileName()
                           + "' (name it .wav, .aif, .aiff or .flac, or give --format)";
            return result;
        }
    }
    if (formatName.isEmpty())
        formatName = input->formatName;

    SampleFormat sampleFormat;
    // --bits may be refused for the chosen format, with the reason in result.error; without it the
    // sample format is derived from the input's bit depth and float flag, and any warnings go into
    // result.warnings.
    if (options.bits.isNotEmpty())
    {
        if (! OutputFormats::requested (formatName, options.bits, sampleFormat, result.error))
            return result;
    }
    else
    {
        sampleFormat = OutputFormats::keeping (formatName, input->bitsPerSample, input->isFloat, result.warnings);
    }

    // Where it goes.
    TemporaryFiles::Guard standardOutputFile;
    juce::File target = job.explicitOutput;
    // For standard output the audio is written to a temporary file with the format's extension and
    // copied out only after a successful commit; the guard holds that file for the rest of the
    // function.
    if (job.toStandardOutput)
    {
        standardOutputFile = TemporaryFiles::Guard (TemporaryFiles::inTemporaryFolder ("kestrin-render-out", OutputFormats::extensionFor (formatName)));
        target = standardOutputFile.getFile();
    }
    else if (target == juce::File())
    {
        // The input's own extension is reused when it maps to the chosen format; otherwise
        // extensionFor supplies one for that format.
        const auto inputExtension = job.input.getFileExtension();
        const auto extension = OutputFormats::forExtension (inputExtension) == formatName ? inputExtension
                                                                                          : OutputFormats::extensionFor (formatName);
        target = job.outputFolder.getChildFile (job.outputStem + extension);
    }
    result.output = target;

    // Checked before AudioOutput::create, so nothing is written when the target resolves to the
    // input, even through a link or another spelling of its path.
    if (! job.toStandardOutput && sameFile (target, job.input))
    {
        result.error = "the output would overwrite the input '" + job.input.getFullPathName() + "'";
        return result;
    }

    // Metadata travels within one format: JUCE keeps WAV's and AIFF's chunks apart, FLAC's tags
    // are Vorbis comments.
    juce::StringPairArray metadata;
    // Across formats the metadata is dropped rather than translated; the FLAC tags are passed
    // whenever the output is flac.
    if (formatName == input->formatName)
        metadata = input->metadata;

    auto output = AudioOutput::create (target, sampleFormat, input->sampleRate, input->numChannels, metadata, result.error,
                                       formatName == "flac" ? input->flacTags : juce::StringArray());
    if (output == nullptr)
        return result;

    // Each job builds and configures its own processor from the same plan options, so jobs running
    // at once share no processor state.
    PluginProcessor processor (PluginProcessor::PresetLibrary::leaveAlone);
    std::vector<ParameterSettings::Resolved> resolved;
    juce::String presetName;
    if (! configureProcessor (processor, options, resolved, presetName, result.error))
        return result;

    OfflineHost::RenderSettings settings;
    settings.sampleRate = input->sampleRate;
    settings.blockSize = options.blockSize;
    settings.doublePrecision = options.doublePrecision;
    settings.compensateLatency = options.compensateLatency;
    settings.progress = progress;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // A negative frame count means the render failed; the lambda hands each processed range of the
    // block to the writer and returns its result.
    const auto frames = OfflineHost::render (processor, *input, settings,
                                             [&output] (const juce::AudioBuffer<float>& block, int start, int n)
                                             { return output->write (block, start, n); });
    result.renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // Only warnings from index warningsAtOpen onward are added, that is, those the input raised
    // while being read.
    result.warnings.addArray (input->warnings, warningsAtOpen);   // a stream that ended short says so at its end

    // commit is only tried when the render succeeded; if neither step left an error text, a
    // generic one is used.
    if (frames < 0 || ! output->commit (result.error))
    {
        if (result.error.isEmpty())
            result.error = "cannot write '" + target.getFullPathName() + "' (disk full or no permission?)";
        return result;
    }

    result.frames = frames;
    result.clippedSamples = output->clippedSamples();
    result.outputFormat = formatName + ", " + sampleFormat.describe();
    // Clipping is a warning, not a failure, since the file has already been committed. Example: 3
    // clipped samples give "3 samples clipped in ...", and 1 gives "1 sample".
    if (result.clippedSamples > 0)
        result.warnings.add (juce::String (result.clippedSamples) + (result.clippedSamples == 1 ? " sample" : " samples") + " clipped in '" + (job.toStandardOutput ? juce::String ("standard output") : target.getFileName())
                             + "' (" + sampleFormat.describe() + " cannot go above full scale; lower \"M. Out\" or write float)");

    if (job.toStandardOutput)
    {
        if (! copyToStandardOutput (target))
        {
            result.error = "cannot write to standard output";
            return result;
        }
        // Cleared so that a standard-output result names no file.
        result.output = juce::File();
    }

    result.ok = true;
    return result;
}
