#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// An audio file opened for reading in blocks. Its length is the audio that is really in the file:
// a header that claims more (a streamed WAV's 0xFFFFFFFF, a file cut short) is capped by what the
// file holds, and the shortfall is reported as a warning.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    // WAV, AIFF or FLAC, mono or stereo. On failure returns nullptr and one line in `error`.
    static std::unique_ptr<AudioInput> open (const juce::File& file, juce::String& error);

    // Reads up to `numFrames` frames into `destination` (which has numChannels channels and room
    // for them) from where the last read stopped. Returns the number read: fewer than asked only
    // at the end of the audio.
    virtual int read (juce::AudioBuffer<float>& destination, int numFrames) = 0;

    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::String formatName;              // "wav", "aiff" or "flac"
    juce::int64 lengthInFrames = -1;      // what will be read; -1 while unknown (FLAC: until its stream ends)
    juce::int64 announcedFrames = -1;     // for progress only: what the header says, -1 when it says nothing
    juce::StringPairArray metadata;       // as the format's JUCE reader gives it (WAV, AIFF)
    juce::StringArray flacTags;           // a FLAC file's Vorbis comments, "NAME=value" each
    juce::StringArray warnings;           // filled at open and, for a stream cut short, at its end
};
