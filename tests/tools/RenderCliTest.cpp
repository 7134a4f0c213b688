#include <gtest/gtest.h>

#include "AudioFiles.h"
#include "OfflineHost.h"
#include "StateBlob.h"

#include <unistd.h>

// kestrin-render run as a user runs it, against the processor driven in-process.
namespace
{
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    Run runRender (const juce::StringArray& args)
    {
        juce::StringArray command { KESTRIN_RENDER_PATH };
        command.addArray (args);
        juce::ChildProcess process;
        Run run;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    juce::String runRenderThrough (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        return output;
    }

    struct RenderCli : ::testing::Test
    {
        juce::TemporaryFile folderHolder;
        juce::File folder;

        void SetUp() override
        {
            folder = folderHolder.getFile();
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            unsetenv ("XDG_DOCUMENTS_DIR");
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File writeInput (const juce::String& name, int channels = 2, int length = 20000, double rate = 48000.0, const juce::String& format = "wav", int bits = 24)
        {
            juce::AudioBuffer<float> audio (channels, length);
            juce::Random random (5);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    audio.setSample (c, i, 0.3f * std::sin ((float) i * (0.01f + 0.02f * (float) c)) + 0.05f * (random.nextFloat() - 0.5f));
            const auto file = folder.getChildFile (name);
            juce::String error;
            EXPECT_TRUE (AudioFiles::writeAtomically (file, audio, rate, format, bits, error)) << error;
            return file;
        }

        static juce::AudioBuffer<float> readBack (const juce::File& file)
        {
            AudioFiles::Audio audio;
            juce::String error;
            EXPECT_TRUE (AudioFiles::read (file, audio, error)) << error;
            return audio.samples;
        }
    };
}

TEST_F (RenderCli, DefaultRenderEqualsTheProcessorInProcess)
{
    const auto input = writeInput ("in.wav", 2, 20000, 48000.0, "wav", 32);
    const auto output = folder.getChildFile ("out.wav");
    const auto run = runRender ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "EQ L Gain=3", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The bands' wet gain drifts at random by design; with drift depth the only difference, two
    // renders agree to within a fraction of the drift bound, far below what any wrong setting gives.
    PluginProcessor processor;
    RenderOptions options;
    options.settingKeys.add ("EQ L Gain");
    options.settings.set ("EQ L Gain", "3");
    juce::String error;
    ASSERT_TRUE (OfflineHost::applySettings (processor, options, error)) << error;
    OfflineHost::RenderSettings settings;
    settings.sampleRate = 48000.0;
    const auto expected = OfflineHost::render (processor, readBack (input), settings);

    const auto rendered = readBack (output);
    ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
    ASSERT_EQ (rendered.getNumChannels(), 2);
    double diff = 0.0, energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            diff += std::pow (rendered.getSample (c, i) - expected.getSample (c, i), 2.0);
            energy += std::pow (expected.getSample (c, i), 2.0);
        }
    EXPECT_LT (10.0 * std::log10 (diff / energy), -40.0);
}

TEST_F (RenderCli, LatencyCompensationIsSampleExact)
{
    // Bypassed, the output is the input delayed by the latency; compensated, it is the input itself.
    const auto input = writeInput ("in.wav", 2, 5000, 44100.0, "wav", 32);
    const auto aligned = folder.getChildFile ("aligned.wav");
    const auto raw = folder.getChildFile ("raw.wav");
    ASSERT_EQ (runRender ({ input.getFullPathName(), "-o", aligned.getFullPathName(), "--bypass", "--block-size", "100" }).exitCode, 0);
    ASSERT_EQ (runRender ({ input.getFullPathName(), "-o", raw.getFullPathName(), "--bypass", "--no-latency-compensation" }).exitCode, 0);

    const auto in = readBack (input);
    const auto a = readBack (aligned);
    const auto r = readBack (raw);
    ASSERT_EQ (a.getNumSamples(), in.getNumSamples());
    ASSERT_EQ (r.getNumSamples(), in.getNumSamples());
    for (int i = 0; i < in.getNumSamples(); ++i)
    {
        ASSERT_EQ (a.getSample (0, i), in.getSample (0, i)) << i;
        ASSERT_EQ (r.getSample (1, i), i < 49 ? 0.0f : in.getSample (1, i - 49)) << i;
    }
}

TEST_F (RenderCli, FormatAndSettings)
{
    const auto input = writeInput ("mono.aif", 1, 4000, 96000.0, "aiff", 16);
    const auto run = runRender ({ input.getFullPathName(), "--set", "qx_k318_eq_hgain_sldr=-2", "--set", "m. out=-3.5 dB", "--double", "-q" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto output = folder.getChildFile ("mono-kestrin.aif");
    AudioFiles::Audio audio;
    juce::String error;
    ASSERT_TRUE (AudioFiles::read (output, audio, error)) << error;
    EXPECT_EQ (audio.formatName, "aiff");
    EXPECT_EQ (audio.sampleRate, 96000.0);
    EXPECT_EQ (audio.bitsPerSample, 16);
    EXPECT_EQ (audio.samples.getNumChannels(), 1);
    EXPECT_EQ (audio.samples.getNumSamples(), 4000);

    const auto list = runRender ({ "--list-params", "--set", "EQ L Gain=3", "--set", "HPF=50.0" });
    EXPECT_EQ (list.exitCode, 0);
    EXPECT_TRUE (list.output.contains ("\"6.00\"")) << list.output;   // step 3 shows 6.00
    EXPECT_TRUE (list.output.contains ("\"120\"")) << list.output;    // "50.0" is step 50, clamped to 4

    const auto flac = runRender ({ input.getFullPathName(), "-o", folder.getChildFile ("x.flac").getFullPathName(), "--format", "flac", "--bits", "24", "-q" });
    EXPECT_EQ (flac.exitCode, 0) << flac.output;
    EXPECT_TRUE (folder.getChildFile ("x.flac").existsAsFile());
}

TEST_F (RenderCli, PresetFileIsApplied)
{
    PluginProcessor source;
    auto* gain = source.apvts.getParameter (PluginProcessor::pEqMHGainSlider);
    gain->setValueNotifyingHost (gain->convertTo0to1 (-4.0f));
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    const auto preset = folder.getChildFile ("Dark.K318Preset");
    ASSERT_TRUE (preset.replaceWithData (blob.getData(), blob.getSize()));

    const auto list = runRender ({ "--list-params", "--preset", preset.getFullPathName() });
    EXPECT_EQ (list.exitCode, 0);
    EXPECT_TRUE (list.output.contains ("\"-9.00\"")) << list.output;
}

TEST_F (RenderCli, BadInputFailsCleanlyAndWritesNothing)
{
    const auto input = writeInput ("in.wav");
    const auto notAudio = folder.getChildFile ("notes.txt");
    notAudio.replaceWithText ("hello");
    const auto badPreset = folder.getChildFile ("bad.K318Preset");
    badPreset.replaceWithText ("VC2!garbage");
    const auto out = folder.getChildFile ("out.wav");

    const struct { juce::StringArray args; const char* message; } cases[] {
        { { folder.getChildFile ("missing.wav").getFullPathName(), "-o", out.getFullPathName() }, "no such file" },
        { { notAudio.getFullPathName(), "-o", out.getFullPathName() }, "not a WAV, AIFF or FLAC file" },
        { { input.getFullPathName(), "-o", out.getFullPathName(), "--set", "Loudness=3" }, "unknown parameter" },
        { { input.getFullPathName(), "-o", out.getFullPathName(), "--set", "EQ L Gain=loud" }, "is not a number" },
        { { input.getFullPathName(), "-o", out.getFullPathName(), "--preset", badPreset.getFullPathName() }, "is not a Kestrin preset" },
        { { input.getFullPathName(), "-o", input.getFullPathName() }, "would overwrite the input" },
        { { input.getFullPathName(), "-o", folder.getChildFile ("nowhere/out.wav").getFullPathName() }, "does not exist" },
        { { input.getFullPathName(), "--bits", "12" }, "unsupported bit depth" },
        { { input.getFullPathName(), "--frobnicate" }, "unknown option" },
    };

    const auto inputBytes = input.loadFileAsString();
    for (const auto& c : cases)
    {
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, 1) << c.message;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (out.exists()) << c.message;
    }
    EXPECT_EQ (input.loadFileAsString(), inputBytes);

    // No temporary file is left behind either.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0);
}

TEST_F (RenderCli, ProgressOnlyOnATerminal)
{
    // Over a pipe the renderer prints no progress bar, even for a long render.
    const auto input = writeInput ("long.wav", 2, 48000 * 20);
    const auto run = runRender ({ input.getFullPathName(), "-o", folder.getChildFile ("o.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.contains ("[#")) << run.output;
    EXPECT_TRUE (run.output.startsWith ("rendered: "));

    // On a terminal (a pseudo-terminal from script(1)) the bar appears once the render takes a second.
    if (! juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "script(1) is not installed";
    const auto longer = writeInput ("longer.wav", 2, 48000 * 60);
    const auto command = juce::String (KESTRIN_RENDER_PATH).quoted() + " " + longer.getFullPathName().quoted()
                         + " --block-size 1 -o " + folder.getChildFile ("t.wav").getFullPathName().quoted();
    const auto onTerminal = runRenderThrough ({ "/usr/bin/script", "-qec", command, "/dev/null" });
    EXPECT_TRUE (onTerminal.contains ("[#")) << onTerminal;

    const auto quiet = runRenderThrough ({ "/usr/bin/script", "-qec", command + " --quiet", "/dev/null" });
    EXPECT_FALSE (quiet.contains ("[#")) << quiet;
}

TEST_F (RenderCli, ResponseCsvShowsTheBand)
{
    const auto csv = folder.getChildFile ("r.csv");
    const auto run = runRender ({ "--response", csv.getFullPathName(), "--set", "EQ LM Freq=4", "--set", "EQ LM Gain=5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray lines;
    lines.addLines (csv.loadFileAsString().trim());
    ASSERT_GT (lines.size(), 100);
    EXPECT_EQ (lines[0], "frequency_hz,gain_db");

    double best = -100.0, bestFreq = 0.0;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto f = lines[i].upToFirstOccurrenceOf (",", false, false).getDoubleValue();
        const auto g = lines[i].fromFirstOccurrenceOf (",", false, false).getDoubleValue();
        if (g > best) { best = g; bestFreq = f; }
    }
    EXPECT_NEAR (best, 12.0, 1.5);
    EXPECT_NEAR (std::log2 (bestFreq / 500.0), 0.0, 0.5);
}
