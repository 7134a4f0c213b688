#pragma once

#include "TemporaryFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The sample format of an output file.
struct SampleFormat
{
    juce::String formatName;   // "wav", "aiff" or "flac"
    int bits = 24;
    bool isFloat = false;      // 32-bit float (WAV only)

    juce::String describe() const;   // "24-bit integer", "32-bit float"
};

namespace OutputFormats
{
    // "wav", "aiff", "flac" for .wav/.wave, .aif/.aiff/.aifc, .flac (any case); "" otherwise.
    juce::String forExtension (const juce::String& extension);
    juce::String extensionFor (const juce::String& formatName);   // ".wav", ".aif", ".flac"

    // What the output format holds closest to the input's samples: integer stays integer at its
    // depth, float stays float where the format has float. Adds a note to `notes` whenever the
    // input's format cannot be kept.
    SampleFormat keeping (const juce::String& formatName, int inputBits, bool inputIsFloat, juce::StringArray& notes);

    // An explicit --bits request ("16", "24", "32", "float"); false with a reason when the format
    // cannot hold it.
    bool requested (const juce::String& formatName, const juce::String& bitsText, SampleFormat& result, juce::String& error);
}

// Writes an audio file in blocks into a temporary file beside the target, which it renames into
// place only when everything was written. Until then the temporary is removed on failure, on
// destruction and on SIGINT/SIGTERM.
class AudioOutput
{
public:
    // `metadata` goes to JUCE's WAV or AIFF writer; `flacTags` ("NAME=value") into a FLAC file's
    // Vorbis comment block.
    static std::unique_ptr<AudioOutput> create (const juce::File& target, const SampleFormat& format, double sampleRate,
                                                int numChannels, const juce::StringPairArray& metadata, juce::String& error,
                                                const juce::StringArray& flacTags = {});

    bool write (const juce::AudioBuffer<float>& block, int startFrame, int numFrames);

    // Finishes the file and renames it over the target. False with one line in `error`.
    bool commit (juce::String& error);

    juce::int64 clippedSamples() const noexcept   { return clipped; }
    juce::int64 framesWritten() const noexcept    { return frames; }

private:
    AudioOutput() = default;

    juce::File target;
    TemporaryFiles::Guard temporary;
    SampleFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::StringArray flacTags;
    juce::HeapBlock<int> intBlock;
    int intBlockFrames = 0;
    juce::int64 clipped = 0, frames = 0;
    bool failed = false;
};
