/*
 * Opens a mono or stereo WAV, AIFF or FLAC file for reading in blocks, trying the WAV and AIFF
 * JUCE readers through openPcm and then FlacInput::open. A shared `recognised` flag stops the
 * search once a format claims the file, so that format's specific error is kept rather than
 * replaced by a later attempt. For WAV and AIFF, PositionWatchingStream records where the reader
 * seeks for its sample data, and the file size past that point caps the frame count the header
 * declares. PcmInput then hands out frames in order from its own position.
 */
#include "AudioInput.h"
#include "FlacInput.h"

#include <sys/stat.h>

namespace
{
    // A file stream that remembers where its reader last positioned it. JUCE's WAV and AIFF
    // readers seek to the start of the sample data for every read, so after one read the last
    // seek is where the samples begin; with the file's real size that gives the frames present.
    class PositionWatchingStream : public juce::FileInputStream
    {
    public:
        using juce::FileInputStream::FileInputStream;

        bool setPosition (juce::int64 position) override
        {
            // Records every seek, including those the reader makes while parsing the header; only
            // the value left after the probe read in openPcm is used.
            lastSeek = position;
            return juce::FileInputStream::setPosition (position);
        }

        juce::int64 lastSeek = -1;
    };

    // Formats a frame count as seconds with two decimals: 96000 frames at 48000 Hz gives "2.00 s".
    juce::String seconds (juce::int64 frames, double rate)
    {
        return juce::String ((double) frames / rate, 2) + " s";
    }

    class PcmInput : public AudioInput
    {
    public:
        PcmInput (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

        int read (juce::AudioBuffer<float>& destination, int numFrames) override
        {
            // Clamped to what is left: with lengthInFrames 1000, position 900 and numFrames 512, n
            // is 100, and the next call returns 0.
            const auto n = (int) juce::jmin ((juce::int64) numFrames, lengthInFrames - position);
            if (n <= 0)
                return 0;
            reader->read (&destination, 0, n, position, true, numChannels > 1);
            position += n;
            return n;
        }

        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::int64 position = 0;
    };

    // The frames a WAV or AIFF file really holds, given where its samples start.
    std::unique_ptr<AudioInput> openPcm (const juce::File& file, juce::AudioFormat& format, const juce::String& name,
                                         juce::String& error, bool& recognised)
    {
        auto stream = std::make_unique<PositionWatchingStream> (file);
        // Setting recognised here keeps open from trying the next format and overwriting this
        // error.
        if (stream->failedToOpen())
        {
            error = "cannot read '" + file.getFullPathName() + "': " + stream->getStatus().getErrorMessage();
            recognised = true;
            return nullptr;
        }

        // The raw pointer stays usable while the reader, which takes ownership of the stream, is
        // alive.
        auto* watch = stream.get();
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
        // A reader that rejects the file has already deleted the stream; recognised stays false so
        // the next format is tried.
        if (reader == nullptr)
            return nullptr;
        recognised = true;

        const auto channels = (int) reader->numChannels;
        const auto bits = (int) reader->bitsPerSample;
        if (channels < 1 || channels > 2)
        {
            error = "'" + file.getFileName() + "' has " + juce::String (channels) + " channels; Kestrin processes mono or stereo files";
            return nullptr;
        }
        if (! (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        {
            error = "'" + file.getFileName() + "' has " + juce::String (bits) + "-bit samples, which cannot be read";
            return nullptr;
        }

        auto input = std::make_unique<PcmInput> (std::move (reader));
        auto& r = *input->reader;
        input->numChannels = channels;
        input->sampleRate = r.sampleRate;
        input->bitsPerSample = bits;
        input->isFloat = r.usesFloatingPointData;
        input->formatName = name;
        input->metadata = r.metadataValues;

        // One frame read makes the reader seek to its sample data.
        const auto declared = r.lengthInSamples;
        juce::int64 present = declared;
        if (declared > 0)
        {
            juce::AudioBuffer<float> probe (channels, 1);
            // Reading frame 0 leaves lastSeek at the byte offset where the sample data begins.
            r.read (&probe, 0, 1, 0, true, channels > 1);
            const auto bytesPerFrame = (juce::int64) channels * bits / 8;
            // Example: a 16-bit stereo file (4 bytes a frame) of 1,000,044 bytes with its data at
            // byte 44 holds 250,000 frames, so a header declaring 300,000 is capped to 250,000.
            if (watch->lastSeek >= 0 && bytesPerFrame > 0)
                present = juce::jmin (declared, juce::jmax ((juce::int64) 0, file.getSize() - watch->lastSeek) / bytesPerFrame);
        }

        // A shortfall is reported as a missing length when the declared count reaches the sox
        // placeholder size converted to frames of this width, and as a cut-short file otherwise.
        if (present < declared)
        {
            // Writers that cannot seek back put a huge size in: 0xFFFFFFFF, or 0x7FFFF000 (sox).
            if (declared >= (juce::int64) 0x7ffff000 / (channels * bits / 8) - 1)
                input->warnings.add ("'" + file.getFileName() + "' gives no real length in its header (a streamed or unfinished recording); rendering the "
                                     + seconds (present, r.sampleRate) + " it holds");
            else
                input->warnings.add ("'" + file.getFileName() + "' is cut short: its header promises " + seconds (declared, r.sampleRate)
                                     + " but it holds " + seconds (present, r.sampleRate) + "; rendering what is there");
        }
        // Both counts take the capped value, so progress reporting matches what read will deliver.
        input->lengthInFrames = present;
        input->announcedFrames = present;
        return input;
    }
}

std::unique_ptr<AudioInput> AudioInput::open (const juce::File& file, juce::String& error)
{
    if (! file.exists())
    {
        error = "cannot read '" + file.getFullPathName() + "': no such file";
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = "'" + file.getFullPathName() + "' is a folder";
        return nullptr;
    }

    // The length is checked against the file's size, which only a regular file has.
    struct stat info {};
    // stat turns away pipes, devices and anything else that is not a regular file, since their
    // size cannot bound the length.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "'" + file.getFullPathName() + "' is not a regular file (give - to read a pipe on standard input)";
        return nullptr;
    }

    std::unique_ptr<AudioInput> input;
    bool recognised = false;

    juce::WavAudioFormat wav;
    input = openPcm (file, wav, "wav", error, recognised);
    if (input == nullptr && ! recognised)
    {
        juce::AiffAudioFormat aiff;
        input = openPcm (file, aiff, "aiff", error, recognised);
    }
    if (input == nullptr && ! recognised)
        input = FlacInput::open (file, error, recognised);

    if (input == nullptr)
    {
        // The generic message is used only when no format claimed the file; otherwise the claiming
        // format's error stands.
        if (! recognised)
            error = "'" + file.getFileName() + "' is not a WAV, AIFF or FLAC file";
        return nullptr;
    }

    // Written as a negated range so that a NaN rate also fails; 4000 Hz or 1,000,000 Hz is
    // refused.
    if (! (input->sampleRate >= 8000.0 && input->sampleRate <= 768000.0))
    {
        error = "'" + file.getFileName() + "' has a sample rate of " + juce::String (input->sampleRate) + " Hz; Kestrin renders 8 kHz to 768 kHz";
        return nullptr;
    }
    return input;
}
