// kestrin-render: runs Kestrin's processor over audio files, as a host would.
#include "AudioOutput.h"
#include "OfflineHost.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "ResponseMeasurement.h"
#include "TemporaryFiles.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
    // Prints with the tool's prefix and returns exit code 1, so callers can write return fail
    // (...).
    int fail (const juce::String& message)
    {
        std::cerr << "kestrin-render: " << message << std::endl;
        return 1;
    }

    // A bar on stderr, only for a terminal and only once a render has taken a second.
    class ProgressBar
    {
    public:
        // Drawing nothing when stderr is redirected keeps logs free of carriage-return redraws.
        explicit ProgressBar (bool wanted) : enabled (wanted && isatty (STDERR_FILENO)) {}

        void update (double fraction)
        {
            if (! enabled)
                return;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // The clock starts when the bar is built; after the first second it redraws at most
            // every 100 ms.
            if (now - started < 1000.0 || now - lastDrawn < 100.0)
                return;
            lastDrawn = now;
            shown = true;
            // The bar is 40 columns wide: a fraction of 0.5 fills 20 with '#' and shows 50%.
            const int filled = (int) (fraction * 40.0);
            std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ') << "] "
                      << (int) (fraction * 100.0) << "%" << std::flush;
        }

        void finish()
        {
            // Fifty spaces cover the widest bar, "[" plus 40 columns, "] " and "100%"; nothing is
            // cleared if nothing was drawn.
            if (shown)
                std::cerr << "\r" << std::string (50, ' ') << "\r" << std::flush;
        }

    private:
        bool enabled;
        bool shown = false;
        double started = juce::Time::getMillisecondCounterHiRes();
        double lastDrawn = 0.0;
    };

    juce::String settingsSummary (const RenderPlan& plan)
    {
        juce::String out ("settings: ");
        out << (plan.presetName.isNotEmpty() ? "preset \"" + plan.presetName + "\"" : juce::String ("factory defaults"));
        // With no resolved parameters and no bypass the line simply ends; otherwise ", then"
        // introduces the list below.
        out << (plan.resolved.empty() && ! plan.options.bypass ? "\n" : ", then\n");
        for (const auto& r : plan.resolved)
        {
            // Two decimals with trailing zeros and point trimmed: 3.50 shows as 3.5, 2.00 as 2,
            // and -0.00 becomes -0, which is shown as 0.
            juce::String step (r.step, 2);
            step = step.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
            out << "  " << r.parameter->getName (100).paddedRight (' ', 14) << " " << r.text.paddedRight (' ', 10)
                << " (step #" << (step == "-0" ? juce::String ("0") : step) << ", from \"" << r.typed << "\")\n";
        }
        if (plan.options.bypass)
            out << "  bypassed\n";
        return out;
    }

    juce::var settingsAsJson (const RenderPlan& plan)
    {
        juce::Array<juce::var> list;
        for (const auto& r : plan.resolved)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("name", r.parameter->getName (100));
            o->setProperty ("id", r.parameter->getParameterID());
            o->setProperty ("typed", r.typed);
            o->setProperty ("text", r.text);
            // Rounded to three decimals, so 2.34567 is written as 2.346.
            o->setProperty ("step", std::round ((double) r.step * 1000.0) / 1000.0);
            list.add (juce::var (o));
        }
        auto* settings = new juce::DynamicObject();
        // Without a preset name the JSON holds null rather than an empty string.
        settings->setProperty ("preset", plan.presetName.isNotEmpty() ? juce::var (plan.presetName) : juce::var());
        settings->setProperty ("parameters", list);
        settings->setProperty ("bypass", plan.options.bypass);
        return juce::var (settings);
    }

    bool isAudioFileName (const juce::File& f)
    {
        // Hidden names are skipped, which also keeps the hidden temporaries written beside targets
        // out of folder inputs.
        return OutputFormats::forExtension (f.getFileExtension()).isNotEmpty() && ! f.getFileName().startsWithChar ('.');
    }

    // Standard input copied into a temporary file: the readers need to know the real size.
    bool spoolStandardInput (TemporaryFiles::Guard& spool, juce::String& error)
    {
        if (isatty (STDIN_FILENO))
        {
            error = "no audio on standard input (it is a terminal)";
            return false;
        }
        // The guard is registered before the file opens, so an interrupt during the copy removes
        // the partial spool.
        spool = TemporaryFiles::Guard (TemporaryFiles::inTemporaryFolder ("kestrin-render-in", ".audio"));
        juce::FileOutputStream out (spool.getFile());
        if (out.failedToOpen())
        {
            error = "cannot keep standard input in " + spool.getFile().getParentDirectory().getFullPathName();
            return false;
        }
        juce::HeapBlock<char> buffer (1 << 16);
        for (;;)
        {
            // Raw reads of up to 64 KiB; an interrupted read is retried, zero means end of input,
            // and an empty input leaves an empty spool.
            const auto n = ::read (STDIN_FILENO, buffer.get(), 1 << 16);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                error = "cannot read standard input";
                return false;
            }
            if (n == 0)
                break;
            if (! out.write (buffer.get(), (size_t) n))
            {
                error = "cannot keep standard input (disk full?)";
                return false;
            }
        }
        // Buffered data is flushed before the status is checked, so a failure on the last block is
        // still reported.
        out.flush();
        return out.getStatus().wasOk();
    }

    // The inputs as jobs: files, folders' audio files, or standard input; outputs resolved.
    bool planJobs (const RenderOptions& options, const juce::File& standardInputCopy, std::vector<RenderJob>& jobs, juce::String& error)
    {
        // Relative inputs and outputs resolve against the working directory.
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        bool sawFolder = false;
        const auto add = [&jobs] (const juce::File& input, const juce::String& name)
        {
            RenderJob job;
            job.input = input;
            job.inputName = name;
            jobs.push_back (job);
        };

        for (const auto& arg : options.inputs)
        {
            if (arg == "-")
            {
                add (standardInputCopy, "standard input");
                continue;
            }
            const auto f = cwd.getChildFile (arg);
            // A folder adds only its direct audio files, sorted, so runs process them in a
            // repeatable order.
            if (f.isDirectory())
            {
                sawFolder = true;
                auto files = f.findChildFiles (juce::File::findFiles, false);
                files.sort();
                for (const auto& child : files)
                    if (isAudioFileName (child))
                        add (child, child.getFullPathName());
                continue;
            }
            add (f, f.getFullPathName());
        }

        // Folders with no audio files can leave the list empty even when inputs were given.
        if (jobs.empty())
        {
            error = "no WAV, AIFF or FLAC files in " + options.inputs.joinIntoString (", ");
            return false;
        }

        // A folder counts as a batch even if it holds one file, so its output is treated as a
        // folder.
        const bool batch = jobs.size() > 1 || sawFolder;
        if (options.output == "-")
        {
            if (batch)
            {
                error = "-o - takes a single input";
                return false;
            }
            if (isatty (STDOUT_FILENO))
            {
                error = "standard output is a terminal; redirect it (> out.wav) or give -o FILE";
                return false;
            }
            jobs[0].toStandardOutput = true;
            return true;
        }

        // One input and an output that is not a folder: that file.
        const auto outputArg = options.output;
        const auto outputFile = outputArg.isNotEmpty() ? cwd.getChildFile (outputArg) : juce::File();
        // An output is a folder for a batch, when it already is one, or when it ends in '/', as in
        // -o renders/.
        const bool outputIsFolder = outputArg.isNotEmpty() && (batch || outputFile.isDirectory() || outputArg.endsWithChar ('/'));
        if (! batch && outputArg.isNotEmpty() && ! outputIsFolder)
        {
            jobs[0].explicitOutput = outputFile;
            return true;
        }

        // Standard input has no real name or folder to write beside, so without an output folder
        // it needs an explicit output.
        if (jobs[0].input == standardInputCopy && standardInputCopy != juce::File() && ! outputIsFolder)
        {
            error = "standard input needs -o FILE or -o -";
            return false;
        }

        if (outputIsFolder)
        {
            if (outputFile.existsAsFile())
            {
                error = "the output '" + outputFile.getFullPathName() + "' is a file; several inputs need a folder";
                return false;
            }
            // The folder is created before any job runs, so every job can write straight into it.
            if (! outputFile.isDirectory() && ! outputFile.createDirectory())
            {
                error = "cannot create the output folder '" + outputFile.getFullPathName() + "'";
                return false;
            }
        }

        // Names kept in an output folder; beside the input, a suffix keeps them apart.
        const auto suffix = options.suffixGiven ? options.suffix : (outputIsFolder ? juce::String() : juce::String ("-kestrin"));
        // Beside the input the default suffix is -kestrin, so /music/a.wav renders to
        // /music/a-kestrin.*; in an output folder no suffix is added unless --suffix gives one.
        std::set<juce::String> seen, inputs;
        for (const auto& job : jobs)
            inputs.insert (job.input.getFullPathName());
        for (auto& job : jobs)
        {
            job.outputFolder = outputIsFolder ? outputFile : job.input.getParentDirectory();
            job.outputStem = (job.inputName == "standard input" ? juce::String ("standard-input") : job.input.getFileNameWithoutExtension()) + suffix;
            // The key leaves out the extension, since the output format may differ from the
            // input's: a.wav and a.flac sent to one folder both map to out/a and are refused.
            const auto key = job.outputFolder.getChildFile (job.outputStem).getFullPathName();
            if (! seen.insert (key).second)
            {
                error = "two inputs would both write '" + key + ".*'; give them separate runs or a --suffix";
                return false;
            }
            // The output is guessed with the input's extension; if that path is another input, the
            // run would overwrite it.
            const auto likelyOutput = job.outputFolder.getChildFile (job.outputStem + job.input.getFileExtension()).getFullPathName();
            if (likelyOutput != job.input.getFullPathName() && inputs.count (likelyOutput) > 0)
            {
                error = "the output for '" + job.inputName + "' would overwrite the input '" + likelyOutput + "'; give a --suffix or another -o";
                return false;
            }
        }
        return true;
    }

    juce::var resultAsJson (const RenderJob& job, const RenderResult& r)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("input", job.inputName);
        // The output is "-" for standard output, the path when a file was written, and null
        // otherwise.
        o->setProperty ("output", job.toStandardOutput ? juce::var ("-") : (r.output != juce::File() ? juce::var (r.output.getFullPathName()) : juce::var()));
        o->setProperty ("ok", r.ok);
        if (! r.ok)
            o->setProperty ("error", r.error);
        o->setProperty ("warnings", r.warnings);
        if (r.ok)
        {
            o->setProperty ("format", r.outputFormat);
            o->setProperty ("frames", r.frames);
            o->setProperty ("sampleRate", r.sampleRate);
            // A zero sample rate gives 0 seconds instead of a division by zero.
            o->setProperty ("seconds", r.sampleRate > 0 ? (double) r.frames / r.sampleRate : 0.0);
            o->setProperty ("renderSeconds", r.renderSeconds);
            o->setProperty ("clippedSamples", r.clippedSamples);
        }
        return juce::var (o);
    }
}

int main (int argc, char** argv)
{
    // JUCE is initialised before any processor or file work, and the handlers go in next so every
    // later temporary is covered.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFiles::removeOnInterrupt();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto parsed = parseRenderOptions (args, error);
    if (! parsed)
        return fail (error);

    RenderPlan plan;
    plan.options = *parsed;
    // The settings summary, response title and jobs all read these options through the plan.
    const auto& options = plan.options;

    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (options.version)
    {
       #ifdef JucePlugin_VersionString
        std::cout << "kestrin-render " << JucePlugin_VersionString << std::endl;
       #else
        std::cout << "kestrin-render" << std::endl;
       #endif
        return 0;
    }

    // Settings are checked once, before any file is touched; each job applies them afresh.
    PluginProcessor processor (PluginProcessor::PresetLibrary::leaveAlone);
    // A bad preset or parameter fails here, before any input is read or any output written.
    if (! configureProcessor (processor, options, plan.resolved, plan.presetName, error))
        return fail (error);

    const bool audioOnStandardOutput = options.output == "-";
    // With audio on standard output, all informational text goes to stderr so it cannot mix into
    // the audio stream.
    auto& info = audioOnStandardOutput ? std::cerr : std::cout;
    // One JSON object gathers settings, parameters, response and results, and is printed once at
    // the end.
    juce::DynamicObject::Ptr json = options.json ? new juce::DynamicObject() : nullptr;

    if (json != nullptr)
        json->setProperty ("settings", settingsAsJson (plan));

    if (options.listParams)
    {
        if (json != nullptr)
            json->setProperty ("parameters", ParameterSettings::describeAsJson (processor));
        else
            info << ParameterSettings::describe (processor);
    }

    if (options.response != juce::File())
    {
        const auto ext = options.response.getFileExtension().toLowerCase();
        if (ext != ".png" && ext != ".csv")
            return fail ("the response file must end in .png or .csv");
        if (! options.response.getParentDirectory().isDirectory())
            return fail ("output folder '" + options.response.getParentDirectory().getFullPathName() + "' does not exist");

        // The response is measured on the configured processor, so the plot shows the chosen
        // settings; the title lists them, e.g. "Kestrin: factory defaults, bypassed".
        const auto points = ResponseMeasurement::measure (processor);
        juce::StringArray parts;
        parts.add (plan.presetName.isNotEmpty() ? "preset " + plan.presetName : juce::String ("factory defaults"));
        for (const auto& r : plan.resolved)
            parts.add (r.parameter->getName (100) + " " + r.text);
        if (options.bypass)
            parts.add ("bypassed");
        const auto title = "Kestrin: " + parts.joinIntoString (", ");
        const auto ok = ext == ".png" ? ResponseMeasurement::writePng (options.response, points, title, error)
                                      : ResponseMeasurement::writeCsv (options.response, points, error);
        if (! ok)
            return fail (error);
        if (json != nullptr)
            json->setProperty ("response", options.response.getFullPathName());
        else if (! options.quiet)
            info << "response: " << options.response.getFullPathName() << std::endl;
    }

    // Listing parameters or measuring a response needs no inputs; the run ends here, printing its
    // JSON if asked.
    if (options.inputs.isEmpty())
    {
        if (json != nullptr)
            std::cout << juce::JSON::toString (juce::var (json.get()), true) << std::endl;
        return 0;
    }

    TemporaryFiles::Guard standardInputCopy;
    // Standard input is spooled only when "-" is among the inputs, and only once however often it
    // appears.
    if (options.inputs.contains ("-") && ! spoolStandardInput (standardInputCopy, error))
        return fail (error);

    std::vector<RenderJob> jobs;
    if (! planJobs (options, standardInputCopy.getFile(), jobs, error))
        return fail (error);

    if (! options.quiet && json == nullptr)
        info << settingsSummary (plan) << std::flush;

    // Jobs run on up to -j threads, each with its own processor; results print as they finish.
    std::vector<RenderResult> results (jobs.size());
    // Each worker takes the next unclaimed index from this counter, so every job runs exactly once
    // across the threads.
    std::atomic<size_t> next { 0 };
    std::mutex printing;
    // Only a single job draws a bar, and only when neither quiet nor JSON output was asked for.
    ProgressBar progress (jobs.size() == 1 && ! options.quiet && json == nullptr);

    const auto worker = [&]
    {
        for (size_t i = next++; i < jobs.size(); i = next++)
        {
            auto result = runRenderJob (jobs[i], plan, [&progress, &jobs] (double f) { if (jobs.size() == 1) progress.update (f); });
            if (jobs.size() == 1)
                progress.finish();

            // Standard input was kept in a temporary file; messages name it as the user knows it.
            if (jobs[i].inputName == "standard input")
            {
                // The spool's file name appears quoted in messages; replacing it names the source
                // as the user gave it.
                const auto spoolName = "'" + jobs[i].input.getFileName() + "'";
                result.error = result.error.replace (spoolName, "standard input");
                for (auto& w : result.warnings)
                    w = w.replace (spoolName, "standard input");
            }

            {
                // The lock keeps one job's warnings and result line together when several threads
                // finish at once.
                const std::lock_guard<std::mutex> lock (printing);
                const auto name = jobs[i].inputName;
                for (const auto& w : result.warnings)
                    std::cerr << "kestrin-render: warning: " << w << std::endl;
                if (! result.ok)
                    std::cerr << "kestrin-render: " << (jobs.size() > 1 ? name + ": " : juce::String()) << result.error << std::endl;
                else if (! options.quiet && json == nullptr)
                    info << "rendered: " << (jobs[i].toStandardOutput ? juce::String ("standard output") : result.output.getFullPathName())
                         << " (" << juce::String ((double) result.frames / result.sampleRate, 2) << " s, " << result.outputFormat << ")" << std::endl;
            }
            // Results are stored by index, so the totals and the JSON list keep input order
            // whatever order jobs finish in.
            results[i] = std::move (result);
        }
    };

    // No more threads than jobs; the calling thread runs a worker itself, so only threads - 1
    // extra ones are started.
    const auto threads = (size_t) juce::jmin ((int) jobs.size(), options.jobs);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back (worker);
    worker();
    for (auto& t : pool)
        t.join();

    int failed = 0;
    juce::Array<juce::var> files;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        failed += results[i].ok ? 0 : 1;
        files.add (resultAsJson (jobs[i], results[i]));
    }

    if (json != nullptr)
    {
        json->setProperty ("files", files);
        json->setProperty ("rendered", (int) jobs.size() - failed);
        json->setProperty ("failed", failed);
        std::cout << juce::JSON::toString (juce::var (json.get()), true) << std::endl;
    }
    else if (jobs.size() > 1 && ! options.quiet)
    {
        info << (int) jobs.size() - failed << " of " << (int) jobs.size() << " files rendered"
             << (failed > 0 ? ", " + juce::String (failed) + " failed" : juce::String()) << std::endl;
    }

    // Any failed job makes the exit code 1.
    return failed == 0 ? 0 : 1;
}
