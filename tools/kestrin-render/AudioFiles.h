#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reading and writing the audio files the renderer works on: WAV, AIFF and FLAC only.
namespace AudioFiles
{
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        juce::String formatName;   // "wav", "aiff" or "flac"
    };

    // Returns false with a one-line reason when the file cannot be read.
    bool read (const juce::File& file, Audio& audio, juce::String& error);

    // Writes into a temporary file beside the target and renames it into place only when every
    // sample was written, so a failed run never leaves a partial or clobbered file.
    bool writeAtomically (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                          const juce::String& formatName, int bitsPerSample, juce::String& error);

    juce::String formatNameForExtension (const juce::String& extension);
}
