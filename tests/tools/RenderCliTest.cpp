/*
 * Runs the command-line renderer as a child process and checks what a user would see: the exit
 * code, the messages on its combined stdout and stderr, and the audio files it writes, read back
 * through JUCE's own readers. Input files are generated by testSignal and written through
 * AudioOutput. The fixture gives each test a fresh temporary folder and points HOME there, so the
 * renderer's preset lookups and every written file stay inside it. Some tests also drive the
 * processor in-process and compare results with the renderer's output. Other tests damage files
 * byte by byte, fork and signal the renderer, or pipe data through a shell.
 */
#include <gtest/gtest.h>

#include "AudioOutput.h"
#include "OfflineHost.h"
#include "RenderJob.h"
#include "StateBlob.h"

#include <FLAC/metadata.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// kestrin-render run as a user runs it, against the processor driven in-process.
namespace
{
    // exitCode stays -1 when the process could not be started; output holds stdout and stderr
    // interleaved, because both are requested on the same pipe.
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    // Prepends the renderer's build-time path to args. It reads all output before waiting, so a
    // child that fills the pipe cannot stall, and then waits up to 120 s. If the start fails, it
    // returns the default Run: exit code -1 and empty output.
    Run runRender (const juce::StringArray& args)
    {
        juce::StringArray command { KESTRIN_RENDER_PATH };
        command.addArray (args);
        juce::ChildProcess process;
        Run run;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    // Like runRender, but the caller gives the whole command, program included, and only the
    // output is returned (empty if the start fails); it is used to run the renderer under
    // script(1).
    juce::String runThrough (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        return output;
    }

    // Appends --json and parses only the last output line. If there is no output, lines[-1] is an
    // empty string in JUCE, parsing yields a void var, and callers catch that with isObject().
    juce::var renderJson (const juce::StringArray& args)
    {
        auto all = args;
        all.add ("--json");
        const auto run = runRender (all);
        // Warnings go to stderr, which shares the pipe: the JSON is the last line.
        juce::StringArray lines;
        lines.addLines (run.output.trim());
        return juce::JSON::parse (lines[lines.size() - 1]);
    }

    // Looks a parameter up by display name in the top-level "parameters" array. The "<missing>"
    // sentinel makes a failed EXPECT_EQ print a readable value instead of an empty string.
    juce::String currentText (const juce::var& json, const juce::String& name)
    {
        if (auto* parameters = json["parameters"].getArray())
            for (const auto& p : *parameters)
                if (p["name"].toString() == name)
                    return p["current"].toString();
        return "<missing>";
    }

    // Tests brace-initialise this by position (format, bits, isFloat, channels, length, rate,
    // level). For example, { "wav", 32, true, 2, 96000 } is 96000 frames at the default 48 kHz,
    // which is two seconds of 32-bit float stereo.
    struct Sound
    {
        juce::String format = "wav";
        int bits = 24;
        bool isFloat = false;
        int channels = 2;
        int length = 20000;
        double rate = 48000.0;
        float level = 0.3f;
    };

    // Each channel gets a sine of its own frequency (0.01 rad/sample on channel 0, 0.03 on channel
    // 1) plus uniform noise of ±0.025. With the default level the peak stays at or below 0.325,
    // well under full scale. The fixed seed 5 makes the same Sound always give the same buffer,
    // which LengthIsTheAudioInTheFile relies on to rebuild clean copies.
    juce::AudioBuffer<float> testSignal (const Sound& s)
    {
        juce::AudioBuffer<float> audio (s.channels, s.length);
        juce::Random random (5);
        for (int c = 0; c < s.channels; ++c)
            for (int i = 0; i < s.length; ++i)
                audio.setSample (c, i, s.level * std::sin ((float) i * (0.01f + 0.02f * (float) c)) + 0.05f * (random.nextFloat() - 0.5f));
        return audio;
    }

    // When no reader accepts the file, the defaults remain: format "", zero bits and rate, and an
    // empty buffer. That is how an unreadable output shows up in a later expectation.
    struct Opened
    {
        juce::String format;
        int bits = 0;
        bool isFloat = false;
        double rate = 0.0;
        juce::StringPairArray metadata;
        juce::AudioBuffer<float> samples;
    };

    // Reads a file back through JUCE's own readers (not the renderer's).
    Opened openWithJuce (const juce::File& file)
    {
        Opened o;
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        juce::FlacAudioFormat flac;
        // Formats are tried in this order and the first reader that accepts the file wins.
        const std::pair<juce::AudioFormat*, const char*> formats[] { { &wav, "wav" }, { &aiff, "aiff" }, { &flac, "flac" } };
        for (const auto& [format, name] : formats)
        {
            // Each attempt opens a fresh stream, because the reader takes the stream over and the
            // true argument has a failed attempt delete it.
            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file.createInputStream().release(), true));
            if (reader == nullptr)
                continue;
            o.format = name;
            o.bits = (int) reader->bitsPerSample;
            o.isFloat = reader->usesFloatingPointData;
            o.rate = reader->sampleRate;
            o.metadata = reader->metadataValues;
            o.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            // The whole file is read into a buffer sized to the reader's channel count and length,
            // so a later sample count is the length the reader reports.
            reader->read (&o.samples, 0, (int) reader->lengthInSamples, 0, true, true);
            return o;
        }
        return o;
    }

    // setenv changes this process's environment, which the renderer children inherit. With
    // XDG_DOCUMENTS_DIR removed, a Documents folder is looked for under the temporary HOME, as
    // FactoryDefaultsAndAReadOnlyPresetLibrary expects.
    struct RenderCli : ::testing::Test
    {
        juce::TemporaryFile folderHolder;
        juce::File folder;

        void SetUp() override
        {
            folder = folderHolder.getFile();
            // getFile only gives a unique path; the directory is made here and removed with
            // everything in it by TearDown.
            folder.createDirectory();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            unsetenv ("XDG_DOCUMENTS_DIR");
        }

        void TearDown() override { folder.deleteRecursively(); }

        // Written through the renderer's own writer, which also makes 32-bit integer WAVs.
        juce::File write (const juce::String& name, const Sound& s = {}, const juce::StringPairArray& metadata = {})
        {
            return write (name, testSignal (s), s, metadata);
        }

        // Failures of create, write or commit are non-fatal expectations, and the path is still
        // returned. A test then goes on and sees an empty Opened when it reads the file back.
        juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, const Sound& s, const juce::StringPairArray& metadata = {})
        {
            const auto file = folder.getChildFile (name);
            juce::String error;
            auto out = AudioOutput::create (file, { s.format, s.bits, s.isFloat }, s.rate, audio.getNumChannels(), metadata, error);
            EXPECT_NE (out, nullptr) << error;
            if (out != nullptr)
            {
                EXPECT_TRUE (out->write (audio, 0, audio.getNumSamples()));
                EXPECT_TRUE (out->commit (error)) << error;
            }
            return file;
        }

        // Lists files and folders recursively, relative to the test folder, sorted
        // case-sensitively. Comparing two such lists shows any file a killed render left behind.
        juce::StringArray filesLeft() const
        {
            juce::StringArray names;
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
                names.add (f.getRelativePathFrom (folder));
            names.sort (false);
            return names;
        }
    };

    // Samples must match exactly, with no tolerance, over the first length frames only, so a
    // longer buffer passes if its prefix matches. An ASSERT failure here returns only from this
    // helper, not from the calling test.
    void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
    {
        ASSERT_GE (a.getNumSamples(), length);
        ASSERT_GE (b.getNumSamples(), length);
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;
    }
}

TEST_F (RenderCli, DefaultRenderEqualsTheProcessorInProcess)
{
    // 32-bit float input means the in-process render below sees exactly the samples the renderer
    // read.
    const auto input = write ("in.wav", { "wav", 32, true });
    const auto output = folder.getChildFile ("out.wav");
    // "+6 dB" typed here and "#3" used below must resolve to the same step. The gain steps run #-5
    // to #5 over -12, -9, -6, -4, -2, 0, 2, 4, 6, 9, 12, so #3 is 6.00.
    const auto run = runRender ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "EQ L Gain=+6 dB", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The bands' wet gain drifts at random by design; with drift depth the only difference, two
    // renders agree to within a fraction of the drift bound, far below what any wrong setting gives.
    PluginProcessor processor (PluginProcessor::PresetLibrary::leaveAlone);
    RenderOptions options;
    options.settings.push_back ({ "EQ L Gain", "#3" });
    std::vector<ParameterSettings::Resolved> resolved;
    juce::String presetName, error;
    // The processor is configured through the same configureProcessor the renderer is driven with,
    // so only the drift differs between the two renders.
    ASSERT_TRUE (configureProcessor (processor, options, resolved, presetName, error)) << error;
    OfflineHost::RenderSettings settings;
    // Matches the 48 kHz default rate of the input written above.
    settings.sampleRate = 48000.0;
    const auto expected = OfflineHost::render (processor, openWithJuce (input).samples, settings);

    const auto rendered = openWithJuce (output).samples;
    ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
    ASSERT_EQ (rendered.getNumChannels(), 2);
    double diff = 0.0, energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            diff += std::pow (rendered.getSample (c, i) - expected.getSample (c, i), 2.0);
            energy += std::pow (expected.getSample (c, i), 2.0);
        }
    // This is the error energy relative to signal energy, in dB. For example, diff/energy = 1e-5
    // gives -50 dB and passes, while 1e-3 gives -30 dB and fails.
    EXPECT_LT (10.0 * std::log10 (diff / energy), -40.0);
}

TEST_F (RenderCli, ASeedGivesTheSameBytesEveryTime)
{
    // Two seconds of a +12 dB band: the drift renews its gain every 30 to 120 ms of audio.
    const auto input = write ("in.wav", { "wav", 32, true, 2, 96000 });
    // Names starting with "b" render with 64-sample blocks and all others with 512.
    // hasIdenticalContentTo compares whole files byte for byte, header included.
    const auto renderWithSeed = [&] (const juce::String& seed, const juce::String& name)
    {
        const auto out = folder.getChildFile (name);
        const auto run = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--seed", seed,
                                      "--set", "EQ LM Gain=+12 dB", "--block-size", name.startsWith ("b") ? "64" : "512", "-q" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return out;
    };

    const auto first = renderWithSeed ("7", "a7.wav");
    EXPECT_TRUE (first.hasIdenticalContentTo (renderWithSeed ("7", "a7-again.wav")));
    EXPECT_TRUE (first.hasIdenticalContentTo (renderWithSeed ("7", "b7-short-blocks.wav"))) << "drift runs in audio time, whatever the block size";
    // A different seed must change the drift and so the bytes; otherwise the first three checks
    // could pass with the drift simply off.
    EXPECT_FALSE (first.hasIdenticalContentTo (renderWithSeed ("8", "a8.wav")));
}

TEST_F (RenderCli, LatencyCompensationIsSampleExact)
{
    // Bypassed, the output is the input delayed by the latency; compensated, it is the input itself.
    const auto input = write ("in.wav", { "wav", 32, true, 2, 5000, 44100.0 });
    const auto aligned = folder.getChildFile ("aligned.wav");
    const auto raw = folder.getChildFile ("raw.wav");
    // The aligned render uses odd blocks of 100 and --double, so compensation must hold at any
    // block size and precision.
    ASSERT_EQ (runRender ({ input.getFullPathName(), "-o", aligned.getFullPathName(), "--bypass", "--block-size", "100", "--double" }).exitCode, 0);
    ASSERT_EQ (runRender ({ input.getFullPathName(), "-o", raw.getFullPathName(), "--bypass", "--no-latency-compensation" }).exitCode, 0);

    const auto in = openWithJuce (input).samples;
    const auto a = openWithJuce (aligned).samples;
    const auto r = openWithJuce (raw).samples;
    ASSERT_EQ (a.getNumSamples(), in.getNumSamples());
    ASSERT_EQ (r.getNumSamples(), in.getNumSamples());
    expectSameSamples (a, in, in.getNumSamples());
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_EQ (r.getSample (1, i), i < 49 ? 0.0f : in.getSample (1, i - 49)) << i;
}

TEST_F (RenderCli, LengthIsTheAudioInTheFile)
{
    // Each case damages a well-formed file; bypassed and latency-compensated, the output must be
    // exactly the audio still in the file: no silence appended, nothing invented, and a warning.
    constexpr int frames = 48000;
    // expectedFrames -1 means an inexact count for FLAC; warning nullptr means the output must
    // contain no "warning: " at all.
    struct Case
    {
        const char* name;
        Sound sound;
        std::function<void (juce::MemoryBlock&)> damage;
        int expectedFrames;   // -1: fewer than all, whole FLAC frames, not checked exactly
        const char* warning;   // nullptr: none expected
    };

    // Scans byte by byte from offset 12, past the RIFF header, for the first 4-byte id that still
    // has room for a size field after it, and returns its offset or -1.
    const auto findChunk = [] (const juce::MemoryBlock& b, const char* id)
    {
        const auto* d = static_cast<const char*> (b.getData());
        for (size_t i = 12; i + 8 <= b.getSize(); ++i)
            if (std::memcmp (d + i, id, 4) == 0)
                return (int) i;
        return -1;
    };
    // Writes v little-endian, the byte order RIFF sizes use.
    const auto setUint32 = [] (juce::MemoryBlock& b, int offset, juce::uint32 v)
    {
        const juce::uint8 bytes[] { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16), (juce::uint8) (v >> 24) };
        b.copyFrom (bytes, offset, 4);
    };

    const auto intact = [] (juce::MemoryBlock&) {};
    const Case cases[] {
        { "intact.wav", { "wav", 16, false, 2, frames }, intact, frames, nullptr },
        { "intact.flac", { "flac", 24, false, 2, frames }, intact, frames, nullptr },
        { "streamed.wav", { "wav", 16, false, 2, frames }, [&] (juce::MemoryBlock& b)
          {
              // Both the RIFF size and the data chunk size become 0xffffffff, the unknown-length
              // marker a streaming writer leaves. The renderer must still take all 48000 frames
              // and warn.
              setUint32 (b, 4, 0xffffffffu);
              setUint32 (b, findChunk (b, "data") + 4, 0xffffffffu);
          }, frames, "gives no real length" },
        { "short.wav", { "wav", 24, false, 2, frames }, [] (juce::MemoryBlock& b)
          { b.setSize (b.getSize() - 6 * 20000 - 4); }, frames - 20001, "cut short" },
        { "oversize.wav", { "wav", 16, false, 1, frames }, [&] (juce::MemoryBlock& b)
          { setUint32 (b, findChunk (b, "data") + 4, 10u * frames * 2u); }, frames, "cut short" },
        { "short.aif", { "aiff", 16, false, 2, frames }, [] (juce::MemoryBlock& b)
          { b.setSize (b.getSize() - 4 * 10000); }, frames - 10000, "cut short" },
        { "short.flac", { "flac", 16, false, 2, frames }, [] (juce::MemoryBlock& b)
          { b.setSize (b.getSize() * 6 / 10); }, -1, "cut short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto original = testSignal (c.sound);
        // The file is written intact, loaded, damaged in memory and written back over itself.
        const auto file = write (c.name, original, c.sound);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        c.damage (bytes);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto out = folder.getChildFile (juce::String ("out-") + c.name);
        // Bypass makes the output equal the input, so any difference is in how much of the file
        // was read.
        const auto run = runRender ({ file.getFullPathName(), "-o", out.getFullPathName(), "--bypass", "-q" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        if (c.warning == nullptr)
            EXPECT_FALSE (run.output.contains ("warning: ")) << run.output;
        else
            EXPECT_TRUE (run.output.contains ("warning: ") && run.output.contains (c.warning)) << run.output;

        const auto rendered = openWithJuce (out).samples;
        if (c.expectedFrames >= 0)
            EXPECT_EQ (rendered.getNumSamples(), c.expectedFrames);
        else
            EXPECT_TRUE (rendered.getNumSamples() > frames / 4 && rendered.getNumSamples() < frames) << rendered.getNumSamples();

        // What is rendered is the original audio, to its last sample.
        const auto expected = openWithJuce (write (juce::String ("clean-") + c.name, original, c.sound)).samples;
        expectSameSamples (rendered, expected, rendered.getNumSamples());
    }
}

TEST_F (RenderCli, OutputFormatFollowsTheNameAndKeepsTheSampleFormat)
{
    struct Case
    {
        Sound input;
        const char* outputName;
        juce::StringArray extra;
        // A null format means the renderer must refuse: exit code 1 and no output file.
        const char* format;   // expected, or nullptr for a refusal
        int bits;
        bool isFloat;
        // The empty string is contained in any output, so "" cases check nothing about the
        // message.
        const char* message;  // expected in the output ("" for none)
    };
    // The rows show the rules. The extension picks the format (case-insensitively), --format
    // overrides it, and the input's sample format is kept. FLAC or AIFF output of float input
    // falls back to 24-bit with a note, while asking for a depth the format cannot hold is
    // refused.
    const Case cases[] {
        { { "wav", 32, false }, "int32.wav",   {},                      "wav",  32, false, "" },
        { { "wav", 32, true },  "float.wav",   {},                      "wav",  32, true,  "" },
        { { "wav", 16, false }, "x.flac",      {},                      "flac", 16, false, "" },
        { { "wav", 24, false }, "x.aif",       {},                      "aiff", 24, false, "" },
        { { "wav", 24, false }, "x.AIFF",      {},                      "aiff", 24, false, "" },
        { { "aiff", 16, false, 1, 4000, 96000.0 }, "mono96.aif", { "--double" }, "aiff", 16, false, "" },
        { { "flac", 24, false }, "fromflac.wav", {},                    "wav",  24, false, "" },
        { { "wav", 32, true },  "float.flac",  {},                      "flac", 24, false, "FLAC cannot hold the input's 32-bit float" },
        { { "wav", 32, true },  "float.aif",   {},                      "aiff", 24, false, "AIFF cannot hold" },
        { { "wav", 24, false }, "tofloat.wav", { "--bits", "float" },   "wav",  32, true,  "" },
        { { "wav", 32, true },  "to16.wav",    { "--bits", "16" },      "wav",  16, false, "" },
        { { "wav", 16, false }, "forced.flac", { "--format", "wav" },   "wav",  16, false, "" },
        { { "wav", 16, false }, "x.mp3",       {},                      nullptr, 0, false, "cannot tell the output format" },
        { { "wav", 16, false }, "f.aif",       { "--bits", "float" },   nullptr, 0, false, "AIFF cannot hold 32-bit float" },
        { { "wav", 16, false }, "b.flac",      { "--bits", "32" },      nullptr, 0, false, "FLAC cannot hold 32-bit integer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputName);
        // The name comes from the input's bits, float flag and format, so {wav, 32, true} becomes
        // "in-32f.wav" and AIFF inputs get ".aif". Cases with equal inputs rewrite the same file.
        const auto input = write (juce::String ("in-") + juce::String (c.input.bits) + (c.input.isFloat ? "f" : "") + "."
                                  + (c.input.format == "aiff" ? juce::String ("aif") : c.input.format), c.input);
        const auto out = folder.getChildFile (c.outputName);
        auto args = juce::StringArray { input.getFullPathName(), "-o", out.getFullPathName(), "-q" };
        args.addArray (c.extra);
        const auto run = runRender (args);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;

        if (c.format == nullptr)
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_FALSE (out.exists());
            continue;
        }
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto opened = openWithJuce (out);
        EXPECT_EQ (opened.format, c.format);
        EXPECT_EQ (opened.bits, c.bits);
        EXPECT_EQ (opened.isFloat, c.isFloat);
        EXPECT_EQ (opened.samples.getNumSamples(), c.input.length);
        EXPECT_EQ (opened.samples.getNumChannels(), c.input.channels);
        // The rate must pass through unchanged, for example 96 kHz for the mono AIFF case.
        EXPECT_EQ (opened.rate, c.input.rate);
    }
    // No temporary .part file may remain after any case, refusals included.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0);
}

TEST_F (RenderCli, IntegerOutputCountsClippedSamplesAndKeepsMetadata)
{
    // 150 samples per channel above full scale.
    Sound loud { "wav", 32, true, 2, 4000 };
    auto audio = testSignal (loud);
    // Frames 1000 to 1149 on both channels give 150 * 2 = 300 samples out of range. Everything
    // else peaks near 0.325, which is where the count of 300 below comes from.
    for (int c = 0; c < 2; ++c)
        for (int i = 1000; i < 1150; ++i)
            audio.setSample (c, i, c == 0 ? 1.5f : -1.25f);

    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "Kick, room mic");
    metadata.set (juce::WavAudioFormat::bwavOriginator, "Studio B");
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Take 7");
    const auto input = write ("loud.wav", audio, loud, metadata);

    const auto clipped = runRender ({ input.getFullPathName(), "-o", folder.getChildFile ("i16.wav").getFullPathName(), "--bits", "16", "--bypass" });
    EXPECT_EQ (clipped.exitCode, 0);
    EXPECT_TRUE (clipped.output.contains ("warning: 300 samples clipped")) << clipped.output;

    const auto floatOut = folder.getChildFile ("f.wav");
    // Float output holds 1.5 as is, so there must be no clipping message; this is also the render
    // whose metadata is checked.
    const auto unclipped = runRender ({ input.getFullPathName(), "-o", floatOut.getFullPathName(), "--bypass" });
    EXPECT_EQ (unclipped.exitCode, 0);
    EXPECT_FALSE (unclipped.output.contains ("clipped")) << unclipped.output;

    const auto copied = openWithJuce (floatOut).metadata;
    EXPECT_EQ (copied[juce::WavAudioFormat::bwavDescription], "Kick, room mic");
    EXPECT_EQ (copied[juce::WavAudioFormat::bwavOriginator], "Studio B");
    EXPECT_EQ (copied[juce::WavAudioFormat::riffInfoTitle], "Take 7");

    // FLAC's Vorbis comments, read back with libFLAC.
    const juce::StringArray tags { "TITLE=Take 7", "ARTIST=Band", "ARTIST=Guest" };
    const auto flacIn = folder.getChildFile ("tagged.flac");
    {
        juce::String error;
        auto out = AudioOutput::create (flacIn, { "flac", 16, false }, 48000.0, 2, {}, error, tags);
        ASSERT_NE (out, nullptr) << error;
        ASSERT_TRUE (out->write (audio, 0, 4000) && out->commit (error)) << error;
    }
    const auto flacOut = folder.getChildFile ("tagged-out.flac");
    ASSERT_EQ (runRender ({ flacIn.getFullPathName(), "-o", flacOut.getFullPathName(), "-q" }).exitCode, 0);
    FLAC__StreamMetadata* block = nullptr;
    // libFLAC returns an allocated copy of the Vorbis comment block, which must be freed with
    // FLAC__metadata_object_delete.
    ASSERT_TRUE (FLAC__metadata_get_tags (flacOut.getFullPathName().toRawUTF8(), &block));
    juce::StringArray readBack;
    for (FLAC__uint32 i = 0; i < block->data.vorbis_comment.num_comments; ++i)
        readBack.add (juce::String::fromUTF8 ((const char*) block->data.vorbis_comment.comments[i].entry,
                                              (int) block->data.vorbis_comment.comments[i].length));
    FLAC__metadata_object_delete (block);
    // StringArray equality is in order, so reordered comments fail.
    EXPECT_EQ (readBack, tags);
}

TEST_F (RenderCli, SetTakesTheTextAStepShows)
{
    // Every stepped parameter, by the text it shows, with and without its unit, and by step.
    const struct { const char* name; const char* typed; const char* shows; } cases[] {
        { "InfoDump", "#1", " " },
        { "Bypass", "On", "On" },
        { "Polarity Flip", "ON", "ON" },
        { "OS SW", "off", "OFF" },
        { "HPF", "80", "80" },
        { "HPF", "30 Hz", "30.0" },
        { "HPF", "50.0", "50.0" },
        { "HPF", "OFF", "OFF" },
        { "LPF", "15K", "15K" },
        { "LPF", "3 kHz", "3K" },
        { "LPF", "800", "800" },
        { "LPF", "OFF", "OFF" },
        { "EQ Mult.", "0.5", "0.50" },
        { "EQ Mult", "x0.25", "0.25" },
        { "EQ L Band", "Lowshelf", "Lowshelf" },
        { "EQ H Band", "Highshelf", "Highshelf" },
        { "EQ H Band", "peak", "Peak" },
        { "EQ L Freq", "100", "100" },
        { "EQ L Freq", "100 Hz", "100" },
        { "EQ LM Freq", "1000Hz", "1000" },
        { "EQ MH Freq", "12.5k", "12500" },
        { "EQ H Freq", "20 kHz", "20000" },
        { "EQ L Gain", "+6 dB", "6.00" },
        { "EQ LM Gain", "-9", "-9.00" },
        { "EQ MH Gain", "0", "0.00" },
        { "EQ H Gain", "12.00", "12.00" },
        { "M. Out", "-4.5", "-4.50 dB" },
        { "m. out", "+3 dB", "3.00 dB" },
        { "BIAS", "-4.5", "-4.50" },
        { "BIAS", "#12", "12.00" },
        { "Smooth", "ON", "ON" },
        { "EQ L Gain", "#-4", "-9.00" },
        { "qx_k318_eq_lfreq_sldr", "#6", "400" },
    };

    for (const auto& c : cases)
    {
        // Each case sets one parameter and only lists, without rendering. settings.parameters[0]
        // is that resolved setting, and its text must match the parameter list's current text.
        const auto json = renderJson ({ "--list-params", "--set", juce::String (c.name) + "=" + c.typed });
        ASSERT_TRUE (json.isObject()) << c.name << "=" << c.typed;
        const auto parameter = json["settings"]["parameters"][0];
        // For example, "12.5k" for EQ MH Freq must show "12500", and "#-4" for EQ L Gain must show
        // the fifth step from the bottom, "-9.00".
        EXPECT_EQ (currentText (json, parameter["name"].toString()), c.shows) << c.name << "=" << c.typed;
        EXPECT_EQ (parameter["text"].toString(), c.shows) << c.name << "=" << c.typed;
    }

    // A gain's text is read against the final multiplier, whichever order they come in.
    const auto json = renderJson ({ "--list-params", "--set", "EQ L Gain=+3 dB", "--set", "EQ Mult.=0.25" });
    // The gain keeps its typed 3.00 even though the multiplier is set afterwards on the command
    // line.
    EXPECT_EQ (currentText (json, "EQ L Gain"), "3.00");
    EXPECT_EQ (currentText (json, "EQ Mult."), "0.25");
}

TEST_F (RenderCli, ValueNoStepShowsIsRefusedWithTheValidTexts)
{
    const auto input = write ("in.wav");
    const auto out = folder.getChildFile ("out.wav");
    // Each refusal lists what can be typed. For EQ L Freq, steps #0 to #6 are 30 to 400, matching
    // the "#6" shows "400" case in SetTakesTheTextAStepShows.
    const struct { const char* setting; const char* message; } cases[] {
        { "EQ L Freq=110", "valid: 30, 40, 50, 100, 200, 300, 400 (or a step #0 to #6)" },
        { "LPF=16K", "valid: 800, 3K, 8K, 15K, OFF" },
        { "EQ L Gain=+7 dB", "valid: -12.00, -9.00, -6.00, -4.00, -2.00, 0.00, 2.00, 4.00, 6.00, 9.00, 12.00" },
        { "HPF=80 dB", "valid: OFF, 30.0, 50.0, 80, 120" },
        { "EQ H Band=Lowshelf", "valid: Highshelf, Peak" },
        { "Smooth=1", "valid: OFF, ON" },
        { "M. Out=3.456", "valid: -12.00 dB to 12.00 dB in 2401 steps" },
        { "EQ L Gain=#9", "has no step #9; its steps run from #-5 to #5" },
        { "Loudness=3", "unknown parameter 'Loudness'" },
    };

    for (const auto& c : cases)
    {
        const auto run = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--set", c.setting });
        EXPECT_EQ (run.exitCode, 1) << c.setting;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // After trimming, the output must have no newline, so the refusal is exactly one line.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (out.exists()) << c.setting;
    }
}

TEST_F (RenderCli, ResolvedSettingsAndEveryStepAreShown)
{
    const auto input = write ("in.wav");
    const auto out = folder.getChildFile ("out.wav");
    const auto shown = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--set", "HPF=80 Hz", "--set", "EQ L Gain=+6" });
    ASSERT_EQ (shown.exitCode, 0) << shown.output;
    // Without -q, the resolved settings come first, before any other output.
    EXPECT_TRUE (shown.output.startsWith ("settings: factory defaults, then\n")) << shown.output;
    // The column spacing is matched exactly, so changing the table layout breaks these checks.
    EXPECT_TRUE (shown.output.contains ("HPF            80         (step #3, from \"80 Hz\")")) << shown.output;
    EXPECT_TRUE (shown.output.contains ("EQ L Gain      6.00       (step #3, from \"+6\")")) << shown.output;

    const auto quiet = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--set", "HPF=80", "-q" });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.output, "");

    const auto list = runRender ({ "--list-params" });
    // Short stepped parameters list every step's text inline; fine-grained ones, as in the next
    // check, give a range and a count instead.
    EXPECT_TRUE (list.output.contains ("#0 \"OFF\"  #1 \"30.0\"  #2 \"50.0\"  #3 \"80\"  #4 \"120\"")) << list.output;
    EXPECT_TRUE (list.output.contains ("#-12 \"-12.00 dB\" to #12 \"12.00 dB\" in steps of 0.01 (2401 steps)")) << list.output;

    // The JSON carries every step's text, also of the fine-grained parameters.
    const auto json = renderJson ({ "--list-params" });
    // Exactly 20 parameters are listed.
    ASSERT_EQ (json["parameters"].size(), 20);
    for (const auto& p : *json["parameters"].getArray())
        if (p["name"] == "BIAS")
        {
            // 7201 steps with "0.00" at index 3600, the middle, with 3600 steps on each side.
            EXPECT_EQ (p["steps"].size(), 7201);
            EXPECT_EQ (p["steps"][3600]["text"].toString(), "0.00");
        }
}

TEST_F (RenderCli, BatchRendersTheGoodFilesAndReportsTheBadOne)
{
    const auto in = folder.getChildFile ("in");
    in.createDirectory();
    write ("in/a.wav");
    write ("in/b.flac", { "flac", 16 });
    write ("in/c.aif", { "aiff", 24, false, 1 });
    // broken.wav has RIFF and WAVE markers but no valid chunks, so it is picked up as audio and
    // then fails.
    in.getChildFile ("broken.wav").replaceWithText ("RIFF....WAVEnot really");
    in.getChildFile ("notes.txt").replaceWithText ("not audio, not listed");

    const auto out = folder.getChildFile ("out");
    // A folder as input, two jobs, into a folder that does not exist yet.
    const auto json = renderJson ({ in.getFullPathName(), "-o", out.getFullPathName(), "-j", "2" });
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ ((int) json["rendered"], 3);
    // rendered plus failed is 4, not 5, so notes.txt is not counted as an input at all.
    EXPECT_EQ ((int) json["failed"], 1);
    for (const auto& f : *json["files"].getArray())
        EXPECT_EQ ((bool) f["ok"], ! f["input"].toString().endsWith ("broken.wav")) << f["input"].toString();

    juce::StringArray written;
    for (const auto& f : out.findChildFiles (juce::File::findFiles, false, "*"))
        written.add (f.getFileName());
    written.sort (false);
    // Output names and extensions follow the inputs, and the failed file leaves nothing behind.
    EXPECT_EQ (written.joinIntoString (" "), "a.wav b.flac c.aif");
    EXPECT_EQ (openWithJuce (out.getChildFile ("b.flac")).format, "flac");
    EXPECT_EQ (openWithJuce (out.getChildFile ("c.aif")).samples.getNumChannels(), 1);

    // Plain text: the failure named, the exit code says not all succeeded; a suffix beside the inputs.
    const auto run = runRender ({ in.getChildFile ("a.wav").getFullPathName(), in.getChildFile ("broken.wav").getFullPathName(), "--suffix", "_eq" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("broken.wav: ")) << run.output;
    EXPECT_TRUE (run.output.contains ("1 of 2 files rendered, 1 failed")) << run.output;
    EXPECT_TRUE (in.getChildFile ("a_eq.wav").existsAsFile());

    // Several inputs into an already existing output folder must succeed.
    const auto good = runRender ({ in.getChildFile ("a.wav").getFullPathName(), in.getChildFile ("b.flac").getFullPathName(), "-o", out.getFullPathName(), "-q" });
    EXPECT_EQ (good.exitCode, 0) << good.output;
}

TEST_F (RenderCli, AnInterruptedRenderLeavesNothing)
{
    // Thirty seconds of audio, rendered below in 8-sample blocks, keeps the render running long
    // enough to be caught mid-write.
    const auto input = write ("long.wav", { "wav", 16, false, 2, 48000 * 30 });
    for (int signalNumber : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signalNumber);
        const auto out = folder.getChildFile ("out.wav");
        const auto before = filesLeft();

        const auto pid = fork();
        ASSERT_GE (pid, 0);
        // The child silences its output and execs the renderer. _exit(127) ends it if exec fails,
        // so the child never returns into the test's code.
        if (pid == 0)
        {
            const auto devNull = open ("/dev/null", O_WRONLY);
            dup2 (devNull, 1);
            dup2 (devNull, 2);
            execl (KESTRIN_RENDER_PATH, KESTRIN_RENDER_PATH, input.getFullPathName().toRawUTF8(), "-o", out.getFullPathName().toRawUTF8(),
                   "--block-size", "8", (char*) nullptr);
            _exit (127);
        }

        // Wait until the render is writing its temporary output.
        bool writing = false;
        // Polls every 25 ms for up to 10 s until a hidden temporary file named after the output
        // has data in it.
        for (int i = 0; i < 400 && ! writing; ++i)
        {
            juce::Thread::sleep (25);
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".out.wav*.part"))
                writing = writing || f.getSize() > 0;
        }
        EXPECT_TRUE (writing);

        kill (pid, signalNumber);
        int status = 0;
        waitpid (pid, &status, 0);
        // The renderer must end by the same signal it was sent, not by a normal exit code.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << status;
        // No file may be added by the interrupted render, neither the output nor its temporary
        // file.
        EXPECT_EQ (filesLeft(), before);
    }
}

TEST_F (RenderCli, FactoryDefaultsAndAReadOnlyPresetLibrary)
{
    // No library yet: a render does not create one.
    const auto input = write ("in.wav");
    const auto library = folder.getChildFile ("Documents/Orvane/Kestrin/Presets");
    EXPECT_EQ (runRender ({ input.getFullPathName(), "-o", folder.getChildFile ("o.wav").getFullPathName() }).exitCode, 0);
    // Not even the folder above the library may be created by a plain render.
    EXPECT_FALSE (library.getParentDirectory().exists());

    // A library whose Default preset changes a gain: the renderer still starts from the factory.
    library.createDirectory();
    // The values saved are step numbers. #2 reads back as "4.00" and #-4 as "-9.00", as in the
    // gain steps of SetTakesTheTextAStepShows.
    const auto save = [&] (const juce::String& name, float mhGain)
    {
        PluginProcessor source (PluginProcessor::PresetLibrary::leaveAlone);
        auto* gain = source.apvts.getParameter (PluginProcessor::pEqMHGainSlider);
        gain->setValueNotifyingHost (gain->convertTo0to1 (mhGain));
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        const auto file = library.getChildFile (name + ".K318Preset");
        EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        // A fixed earlier time makes any rewrite of the file show up as a changed timestamp in the
        // snapshot.
        file.setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));
    };
    save ("Default", 2.0f);
    save ("Dark", -4.0f);
    // Records each file's name, modification time and content hash, sorted, so any rewrite or
    // added file changes the list.
    const auto snapshot = [&]
    {
        juce::StringArray state;
        for (const auto& f : library.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            state.add (f.getFileName() + " " + juce::String (f.getLastModificationTime().toMilliseconds()) + " "
                       + juce::String::toHexString (f.loadFileAsString().hashCode64()));
        state.sort (false);
        return state;
    };
    const auto libraryBefore = snapshot();

    // With no --preset the renderer uses factory defaults (0.00) and ignores the library's
    // Default. A bare name is looked up in the library, and a full path is read directly.
    const struct { juce::StringArray args; const char* expected; } cases[] {
        { {}, "0.00" },
        { { "--preset", "Dark" }, "-9.00" },
        { { "--preset", library.getChildFile ("Default.K318Preset").getFullPathName() }, "4.00" },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.add ("--list-params");
        EXPECT_EQ (currentText (renderJson (args), "EQ MH Gain"), c.expected) << args.joinIntoString (" ");
    }

    const auto missing = runRender ({ "--list-params", "--preset", "Bright" });
    EXPECT_EQ (missing.exitCode, 1);
    // The refusal names the presets found, sorted.
    EXPECT_TRUE (missing.output.contains ("no preset named 'Bright'") && missing.output.contains ("presets there: Dark, Default")) << missing.output;
    // Neither the lookups nor the failed one may touch the library.
    EXPECT_EQ (snapshot(), libraryBefore);
}

TEST_F (RenderCli, StandardInputAndOutputWorkAsPipes)
{
    const auto input = write ("in.wav", { "wav", 24 });
    const auto piped = folder.getChildFile ("piped.wav");
    // "-" reads the input from stdin and "-o -" writes the output to stdout.
    const auto command = "cat " + input.getFullPathName().quoted() + " | " + juce::String (KESTRIN_RENDER_PATH).quoted()
                         + " - -q -o - --bypass > " + piped.getFullPathName().quoted();
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);
    const auto in = openWithJuce (input);
    const auto out = openWithJuce (piped);
    EXPECT_EQ (out.bits, 24);
    ASSERT_EQ (out.samples.getNumSamples(), in.samples.getNumSamples());
    expectSameSamples (out.samples, in.samples, in.samples.getNumSamples());

    // "-" must not be taken as a file name in the current folder.
    EXPECT_FALSE (folder.getChildFile ("-").exists());
    // Input from stdin, output to a named FLAC file, with the format taken from its name.
    const auto toFlac = "cat " + input.getFullPathName().quoted() + " | " + juce::String (KESTRIN_RENDER_PATH).quoted()
                        + " - -q -o " + folder.getChildFile ("p.flac").getFullPathName().quoted();
    ASSERT_EQ (std::system (toFlac.toRawUTF8()), 0);
    EXPECT_EQ (openWithJuce (folder.getChildFile ("p.flac")).format, "flac");

    // A WAV streamed into a pipe has no length in its header; sox marks it so.
    const auto streamed = folder.getChildFile ("streamed.wav");
    const auto fromSox = "sox -n -r 48000 -b 16 -c 2 -t wav - synth 1 sine 440 gain -6 | " + juce::String (KESTRIN_RENDER_PATH).quoted()
                         + " - -q -o " + streamed.getFullPathName().quoted() + " 2> " + folder.getChildFile ("err.txt").getFullPathName().quoted();
    // A one-second 440 Hz tone at 48 kHz, so exactly 48000 frames are expected.
    ASSERT_EQ (std::system (fromSox.toRawUTF8()), 0);
    EXPECT_EQ (openWithJuce (streamed).samples.getNumSamples(), 48000);
    EXPECT_TRUE (folder.getChildFile ("err.txt").loadFileAsString().contains ("standard input gives no real length")) << folder.getChildFile ("err.txt").loadFileAsString();

    // From stdin alone there is no name to derive an output from, so it is refused.
    const auto noName = runRender ({ "-" });
    EXPECT_EQ (noName.exitCode, 1);
}

TEST_F (RenderCli, CommandLineForms)
{
    // A file whose name starts with '-' needs "--"; the renderer runs in the test's folder.
    write ("-odd name.wav");
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Relative output names below land in the test folder. The loop uses only EXPECTs, so the
    // folder is always restored at the end.
    folder.setAsCurrentWorkingDirectory();

    const struct { juce::StringArray args; int exitCode; const char* output; const char* file; } cases[] {
        { { "--version" }, 0, "kestrin-render ", nullptr },
        { { "--output=eq.wav", "--", "-odd name.wav" }, 0, "rendered: ", "eq.wav" },
        { { "--seed", "7", "-j", "2", "-o", "s.flac", "--", "-odd name.wav" }, 0, "rendered: ", "s.flac" },
        { { "-odd name.wav" }, 1, "unknown option -odd name.wav", nullptr },
        { { "--seed=x", "--", "-odd name.wav" }, 1, "--seed must be a whole number", nullptr },
        { { "--jobs=0", "--", "-odd name.wav" }, 1, "--jobs must be a whole number from 1 to 64", nullptr },
        { { "--bypass=yes", "--", "-odd name.wav" }, 1, "takes no value", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.output)) << run.output;
        if (c.file != nullptr)
            EXPECT_TRUE (folder.getChildFile (c.file).existsAsFile()) << c.file;
    }
    previous.setAsCurrentWorkingDirectory();
}

// Each case must fail with one message line, leave no output, leave the input unchanged and leave
// no temporary file.
TEST_F (RenderCli, BadInputFailsCleanlyAndWritesNothing)
{
    const auto input = write ("in.wav");
    const auto notAudio = folder.getChildFile ("notes.txt");
    notAudio.replaceWithText ("hello");
    const auto badPreset = folder.getChildFile ("bad.K318Preset");
    badPreset.replaceWithText ("VC2!garbage");
    const auto out = folder.getChildFile ("out.wav");

    const struct { juce::StringArray args; const char* message; } cases[] {
        { { folder.getChildFile ("missing.wav").getFullPathName(), "-o", out.getFullPathName() }, "no such file" },
        { { notAudio.getFullPathName(), "-o", out.getFullPathName() }, "not a WAV, AIFF or FLAC file" },
        { { input.getFullPathName(), "-o", out.getFullPathName(), "--preset", badPreset.getFullPathName() }, "is not a Kestrin preset" },
        { { input.getFullPathName(), "-o", input.getFullPathName() }, "would overwrite the input" },
        { { input.getFullPathName(), "-o", folder.getChildFile ("nowhere/out.wav").getFullPathName() }, "does not exist" },
        { { input.getFullPathName(), "--bits", "12" }, "unsupported bit depth" },
        { { input.getFullPathName(), "--format", "mp3" }, "unknown format" },
        { { input.getFullPathName(), "--frobnicate" }, "unknown option" },
        { { input.getFullPathName(), input.getFullPathName(), "-o", "-" }, "-o - takes a single input" },
    };

    const auto inputBytes = input.loadFileAsString();
    for (const auto& c : cases)
    {
        const auto run = runRender (c.args);
        EXPECT_EQ (run.exitCode, 1) << c.message;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Only the text after the program-name prefix must be one line.
        EXPECT_EQ (run.output.trim().fromFirstOccurrenceOf ("kestrin-render: ", false, false).indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (out.exists()) << c.message;
    }
    EXPECT_EQ (input.loadFileAsString(), inputBytes);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0);
}

TEST_F (RenderCli, ProgressOnlyOnATerminal)
{
    // Over a pipe the renderer prints no progress bar, even for a long render.
    const auto input = write ("long.wav", { "wav", 24, false, 2, 48000 * 20 });
    const auto run = runRender ({ input.getFullPathName(), "-o", folder.getChildFile ("o.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // "[#" marks the progress bar, which must not appear over a pipe.
    EXPECT_FALSE (run.output.contains ("[#")) << run.output;
    // "rendered: " follows at least one earlier line, the printed settings.
    EXPECT_TRUE (run.output.contains ("\nrendered: ")) << run.output;

    // On a terminal (a pseudo-terminal from script(1)) the bar appears once the render takes a second.
    if (! juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "script(1) is not installed";
    const auto longer = write ("longer.wav", { "wav", 24, false, 2, 48000 * 60 });
    // One-sample blocks make a sixty-second file take long enough for the bar to appear.
    const auto command = juce::String (KESTRIN_RENDER_PATH).quoted() + " " + longer.getFullPathName().quoted()
                         + " --block-size 1 -o " + folder.getChildFile ("t.wav").getFullPathName().quoted();
    // script -q -e -c runs the command on a pseudo-terminal, discards the typescript to /dev/null,
    // and relays what the terminal showed.
    const auto onTerminal = runThrough ({ "/usr/bin/script", "-qec", command, "/dev/null" });
    EXPECT_TRUE (onTerminal.contains ("[#")) << onTerminal;

    // --quiet must suppress the bar even on a terminal.
    const auto quiet = runThrough ({ "/usr/bin/script", "-qec", command + " --quiet", "/dev/null" });
    EXPECT_FALSE (quiet.contains ("[#")) << quiet;
}

TEST_F (RenderCli, ResponseCsvShowsTheBand)
{
    const auto csv = folder.getChildFile ("r.csv");
    // Only writes a frequency response; no input file is needed.
    const auto run = runRender ({ "--response", csv.getFullPathName(), "--set", "EQ LM Freq=500 Hz", "--set", "EQ LM Gain=+12 dB" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray lines;
    lines.addLines (csv.loadFileAsString().trim());
    // More than 100 rows besides the header.
    ASSERT_GT (lines.size(), 100);
    EXPECT_EQ (lines[0], "frequency_hz,gain_db");

    double best = -100.0, bestFreq = 0.0;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto f = lines[i].upToFirstOccurrenceOf (",", false, false).getDoubleValue();
        const auto g = lines[i].fromFirstOccurrenceOf (",", false, false).getDoubleValue();
        if (g > best) { best = g; bestFreq = f; }
    }
    // The highest gain must be within 1.5 dB of the +12 dB that was set.
    EXPECT_NEAR (best, 12.0, 1.5);
    // The peak must be within half an octave of 500 Hz. For example, 700 Hz gives log2(1.4), about
    // 0.49, and passes, while 720 Hz gives about 0.53 and fails.
    EXPECT_NEAR (std::log2 (bestFreq / 500.0), 0.0, 0.5);
}
