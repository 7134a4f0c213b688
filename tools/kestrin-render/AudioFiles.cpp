/*
 * Reads a whole WAV, AIFF or FLAC file into memory, and writes a buffer through a temporary file
 * that replaces the target only after every sample is written. read tries each format's JUCE
 * reader in turn, each on a fresh stream, and fills an Audio from the first reader that accepts
 * the file. writeAtomically checks the format, the folder and the bit depth before it creates any
 * file. createFormat maps the short names that formatNameForExtension returns to JUCE formats, so
 * reading and writing share one naming.
 */
#include "AudioFiles.h"

namespace AudioFiles
{
    // Returns nullptr for any name but the three lower-case ones; writeAtomically reports that as
    // an unsupported format.
    static std::unique_ptr<juce::AudioFormat> createFormat (const juce::String& name)
    {
        if (name == "wav")  return std::make_unique<juce::WavAudioFormat>();
        if (name == "aiff") return std::make_unique<juce::AiffAudioFormat>();
        if (name == "flac") return std::make_unique<juce::FlacAudioFormat>();
        return nullptr;
    }

    juce::String formatNameForExtension (const juce::String& extension)
    {
        // Leading dots are stripped and case is ignored, so ".WAV" and "wav" both give "wav"; an
        // unknown extension gives an empty string.
        const auto ext = extension.toLowerCase().trimCharactersAtStart (".");
        if (ext == "wav" || ext == "wave")            return "wav";
        if (ext == "aif" || ext == "aiff" || ext == "aifc") return "aiff";
        if (ext == "flac")                            return "flac";
        return {};
    }

    bool read (const juce::File& file, Audio& audio, juce::String& error)
    {
        if (! file.existsAsFile())
        {
            error = "cannot read '" + file.getFullPathName() + "': no such file";
            return false;
        }

        for (const auto* name : { "wav", "aiff", "flac" })
        {
            auto format = createFormat (name);
            // Each pass needs a new stream because createReaderFor is told to delete the stream
            // when it rejects the file.
            auto stream = file.createInputStream();
            if (stream == nullptr)
            {
                error = "cannot read '" + file.getFullPathName() + "': permission denied or not a regular file";
                return false;
            }

            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));
            if (reader == nullptr)
                continue;

            if (reader->numChannels < 1 || reader->numChannels > 2)
            {
                error = "'" + file.getFileName() + "' has " + juce::String (reader->numChannels)
                        + " channels; Kestrin processes mono or stereo files";
                return false;
            }
            // The length is cast to int below, so a file whose frame count comes within a million
            // of the int limit is refused before the buffer is sized.
            if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() - 1000000)
            {
                error = "'" + file.getFileName() + "' is too long";
                return false;
            }

            audio.sampleRate = reader->sampleRate;
            audio.bitsPerSample = (int) reader->bitsPerSample;
            audio.formatName = name;
            audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            // Reads every frame from the start in one call, into a buffer sized to exactly the
            // file's channels and length.
            if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
            {
                error = "cannot decode '" + file.getFileName() + "'";
                return false;
            }
            return true;
        }

        error = "'" + file.getFileName() + "' is not a WAV, AIFF or FLAC file";
        return false;
    }

    bool writeAtomically (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                          const juce::String& formatName, int bitsPerSample, juce::String& error)
    {
        auto format = createFormat (formatName);
        if (format == nullptr)
        {
            error = "unsupported output format '" + formatName + "'";
            return false;
        }

        const auto folder = file.getParentDirectory();
        if (! folder.isDirectory())
        {
            error = "output folder '" + folder.getFullPathName() + "' does not exist";
            return false;
        }

        const auto possible = format->getPossibleBitDepths();
        if (! possible.contains (bitsPerSample))
        {
            error = formatName.toUpperCase() + " cannot hold " + juce::String (bitsPerSample) + "-bit samples";
            return false;
        }

        // The hidden ".name.part" file sits in the target's own folder, so the final move does not
        // cross folders; if that name is taken, JUCE picks an unused variant.
        const auto temp = folder.getNonexistentChildFile ("." + file.getFileName() + ".part", "", false);
        bool written = false;
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temp);
            if (stream->failedToOpen())
            {
                error = "cannot write into '" + folder.getFullPathName() + "'";
                return false;
            }

            // If no writer is made, the stream is still owned here and closes at the end of this
            // block, and written stays false.
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
            if (writer != nullptr)
            {
                stream.release();   // the writer owns it now
                written = writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
                writer.reset();     // flushes the header
            }
        }

        // By this point the writer is destroyed, so the temporary file is closed and complete
        // before it is moved; any failure deletes it.
        if (! written || ! temp.moveFileTo (file))
        {
            temp.deleteFile();
            error = "cannot write '" + file.getFullPathName() + "'";
            return false;
        }
        return true;
    }
}
