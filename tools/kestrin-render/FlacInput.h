#pragma once

#include "AudioInput.h"

// FLAC read with libFLAC's stream decoder, frame by frame: the samples rendered are the frames
// that decode, whatever the header's total says (0 for "unknown", or more than a cut-short file
// holds), and nothing is ever padded with silence.
namespace FlacInput
{
    // `recognised` is set when the file is a FLAC stream (even one that then fails to open).
    std::unique_ptr<AudioInput> open (const juce::File& file, juce::String& error, bool& recognised);
}
