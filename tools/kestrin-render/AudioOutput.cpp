/*
 * Chooses an output sample format and streams rendered float blocks into a WAV, AIFF or FLAC file
 * that replaces the target only at the end. keeping and requested settle the format and bit depth;
 * AudioOutput::create opens a JUCE writer on a temporary file beside the target; write converts
 * and appends each block. commit closes the writer, patches the finished file where JUCE's writers
 * fall short, and renames it over the target. Calls must go create, then write as often as needed,
 * then commit; after a failed write, later writes do nothing and commit reports failure.
 */
#include "AudioOutput.h"

#include <FLAC/metadata.h>

#include <cmath>
#include <cstdio>

// For example, bits 24 with isFloat false gives "24-bit integer".
juce::String SampleFormat::describe() const
{
    return juce::String (bits) + "-bit " + (isFloat ? "float" : "integer");
}

namespace OutputFormats
{
    // Leading dots are stripped and case is ignored; anything other than the listed extensions
    // gives an empty string.
    juce::String forExtension (const juce::String& extension)
    {
        const auto ext = extension.toLowerCase().trimCharactersAtStart (".");
        if (ext == "wav" || ext == "wave")                    return "wav";
        if (ext == "aif" || ext == "aiff" || ext == "aifc")   return "aiff";
        if (ext == "flac")                                    return "flac";
        return {};
    }

    juce::String extensionFor (const juce::String& formatName)
    {
        return formatName == "aiff" ? ".aif" : "." + formatName;
    }

    static juce::String upper (const juce::String& formatName)   { return formatName.toUpperCase(); }

    // Keeps the input's depth where the format allows it, and otherwise picks what the format
    // holds. Float input or input over 24 bits becomes 24-bit integer for AIFF and FLAC, FLAC
    // raises 8-bit input to 16, and WAV is returned unchanged. A note is added only when the
    // result differs from the input.
    SampleFormat keeping (const juce::String& formatName, int inputBits, bool inputIsFloat, juce::StringArray& notes)
    {
        SampleFormat f { formatName, inputBits, inputIsFloat };
        if (formatName == "wav")
            return f;

        // AIFF (as written here) and FLAC hold integers only: AIFF up to 24 bits, FLAC 16 or 24.
        const auto from = SampleFormat { formatName, inputBits, inputIsFloat }.describe();
        if (inputIsFloat || inputBits > 24)
            f = { formatName, 24, false };
        else if (formatName == "flac" && inputBits < 16)
            f = { formatName, 16, false };

        if (f.bits != inputBits || f.isFloat != inputIsFloat)
            notes.add (upper (formatName) + " cannot hold the input's " + from + " samples; writing " + f.describe());
        return f;
    }

    bool requested (const juce::String& formatName, const juce::String& bitsText, SampleFormat& result, juce::String& error)
    {
        // Trimmed and lower-cased, so " Float " and "32F" both mean 32-bit float.
        const auto text = bitsText.trim().toLowerCase();
        SampleFormat f { formatName, 0, false };
        if (text == "float" || text == "32f")   f = { formatName, 32, true };
        else if (text == "8")                   f.bits = 8;
        else if (text == "16")                  f.bits = 16;
        else if (text == "24")                  f.bits = 24;
        else if (text == "32")                  f.bits = 32;
        else
        {
            error = "unsupported bit depth '" + bitsText + "' (8, 16, 24, 32 or float)";
            return false;
        }

        // WAV takes every parsed depth; AIFF rejects float and 32-bit integer, and FLAC rejects
        // anything but 16 or 24-bit integer, so "flac" with "8" fails.
        const bool ok = formatName == "wav" || (formatName == "aiff" && ! f.isFloat && f.bits <= 24)
                        || (formatName == "flac" && ! f.isFloat && (f.bits == 16 || f.bits == 24));
        if (! ok)
        {
            error = upper (formatName) + " cannot hold " + f.describe() + " samples ("
                    + (formatName == "flac" ? "16 or 24" : "8, 16 or 24") + ")";
            return false;
        }
        result = f;
        return true;
    }
}

namespace
{
    std::unique_ptr<juce::AudioFormat> createFormat (const juce::String& name)
    {
        if (name == "wav")  return std::make_unique<juce::WavAudioFormat>();
        if (name == "aiff") return std::make_unique<juce::AiffAudioFormat>();
        if (name == "flac") return std::make_unique<juce::FlacAudioFormat>();
        return nullptr;
    }

    // JUCE's WAV writer marks every 32-bit file as float. Kestrin writes 32-bit integers through
    // it as raw words and then turns the format tag (or the extensible sub-format) into PCM.
    bool markWavAsIntegerPcm (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return false;

        char riff[12] {};
        // Only the form type at bytes 8 to 11 is checked before the chunks after the 12-byte RIFF
        // header are walked.
        if (in.read (riff, 12) != 12 || std::memcmp (riff + 8, "WAVE", 4) != 0)
            return false;

        while (! in.isExhausted())
        {
            char id[4] {};
            if (in.read (id, 4) != 4)
                return false;
            const auto size = (juce::uint32) in.readInt();
            const auto body = in.getPosition();
            if (std::memcmp (id, "fmt ", 4) == 0)
            {
                const auto tag = (juce::uint16) in.readShort();
                // In an extensible fmt chunk, byte 24 of the body starts the sub-format GUID,
                // whose first four bytes hold the format code; for a plain chunk the value is read
                // but not used.
                in.setPosition (body + 24);   // the extensible format's sub-format GUID
                const auto subFormat = (juce::uint32) in.readInt();

                // The patch point is the tag itself when it is 3, the GUID's first word when the
                // tag is the extensible 0xfffe with sub-format 3, and none otherwise.
                const juce::int64 patchAt = tag == 3 ? body : (tag == 0xfffe && subFormat == 3 ? body + 24 : -1);
                // A header that already says something else needs no change and counts as success.
                if (patchAt < 0)
                    return true;

                // JUCE's FileOutputStream opens an existing file without truncating it, so only
                // the bytes written at patchAt change.
                juce::FileOutputStream out (file);
                if (out.failedToOpen() || ! out.setPosition (patchAt))
                    return false;
                if (tag == 3)
                    out.writeShort (1);
                else
                    out.writeInt (1);
                out.flush();
                return out.getStatus().wasOk();
            }
            // Chunks are padded to an even length, so a 7-byte chunk is skipped as 8.
            in.setPosition (body + size + (size & 1));
        }
        // Running out of chunks without finding a fmt chunk is a failure.
        return false;
    }

    // JUCE's FLAC writer has no tags; libFLAC's metadata editor adds the Vorbis comments to the
    // file's one comment block (the encoder writes one with its vendor string), or makes one.
    bool addFlacTags (const juce::File& file, const juce::StringArray& tags)
    {
        auto* chain = FLAC__metadata_chain_new();
        auto* iterator = FLAC__metadata_iterator_new();
        // Each libFLAC step below runs only while ok holds, and the cleanup at the end frees
        // whatever was allocated.
        bool ok = chain != nullptr && iterator != nullptr && FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8());

        FLAC__StreamMetadata* comments = nullptr;
        if (ok)
        {
            FLAC__metadata_iterator_init (iterator, chain);
            // Stops at the first Vorbis comment block, or when the iterator passes the last block.
            do
            {
                if (FLAC__metadata_iterator_get_block_type (iterator) == FLAC__METADATA_TYPE_VORBIS_COMMENT)
                    comments = FLAC__metadata_iterator_get_block (iterator);
            } while (comments == nullptr && FLAC__metadata_iterator_next (iterator));

            if (comments == nullptr)
            {
                FLAC__metadata_iterator_init (iterator, chain);   // back to STREAMINFO
                comments = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
                // Once inserted, the block belongs to the chain; only a block that failed to go in
                // is deleted here.
                ok = comments != nullptr && FLAC__metadata_iterator_insert_block_after (iterator, comments);
                if (! ok && comments != nullptr)
                    FLAC__metadata_object_delete (comments);
            }
        }

        for (const auto& tag : tags)
        {
            if (! ok)
                break;
            const auto utf8 = tag.toStdString();
            // The entry points into utf8's buffer, and append is told to copy it, so the chain
            // keeps no pointer to utf8 after this pass.
            FLAC__StreamMetadata_VorbisComment_Entry entry { (FLAC__uint32) utf8.size(), (FLAC__byte*) const_cast<char*> (utf8.c_str()) };
            if (FLAC__format_vorbiscomment_entry_is_legal (entry.entry, entry.length))   // anything else is skipped
                ok = FLAC__metadata_object_vorbiscomment_append_comment (comments, entry, true);   // copies the entry
        }

        // Written with padding allowed and without preserving file stats; any earlier failure
        // skips the write.
        ok = ok && FLAC__metadata_chain_write (chain, true, false);
        if (iterator != nullptr)
            FLAC__metadata_iterator_delete (iterator);
        if (chain != nullptr)
            FLAC__metadata_chain_delete (chain);
        return ok;
    }
}

std::unique_ptr<AudioOutput> AudioOutput::create (const juce::File& target, const SampleFormat& format, double sampleRate,
                                                  int numChannels, const juce::StringPairArray& metadata, juce::String& error,
                                                  const juce::StringArray& flacTags)
{
    // These checks run before the temporary file is chosen, so a bad format, a missing folder or a
    // target that is a folder leaves nothing behind.
    auto audioFormat = createFormat (format.formatName);
    if (audioFormat == nullptr)
    {
        error = "unsupported output format '" + format.formatName + "'";
        return nullptr;
    }

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        error = "output folder '" + folder.getFullPathName() + "' does not exist";
        return nullptr;
    }
    if (target.isDirectory())
    {
        error = "the output '" + target.getFullPathName() + "' is a folder";
        return nullptr;
    }

    std::unique_ptr<AudioOutput> output (new AudioOutput());
    output->target = target;
    output->format = format;
    output->flacTags = flacTags;
    // The temporary sits beside the target so that commit can rename it within one folder.
    output->temporary = TemporaryFiles::Guard (TemporaryFiles::besideTarget (target));

    auto stream = std::make_unique<juce::FileOutputStream> (output->temporary.getFile());
    if (stream->failedToOpen())
    {
        error = "cannot write into '" + folder.getFullPathName() + "': " + stream->getStatus().getErrorMessage();
        return nullptr;
    }

    const int quality = format.formatName == "flac" ? 5 : 0;
    output->writer.reset (audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                        format.bits, metadata, quality));
    // On failure the stream is still owned by the local unique_ptr and is closed when create
    // returns.
    if (output->writer == nullptr)
    {
        error = format.formatName.toUpperCase() + " cannot be written with " + format.describe() + " samples at "
                + juce::String (sampleRate) + " Hz";
        return nullptr;
    }
    stream.release();   // the writer owns it now
    return output;
}

bool AudioOutput::write (const juce::AudioBuffer<float>& block, int startFrame, int numFrames)
{
    // Once a write has failed, every later call returns false without writing; an empty block
    // returns true.
    if (failed || numFrames <= 0)
        return ! failed;

    if (format.isFloat)
    {
        failed = ! writer->writeFromAudioSampleBuffer (block, startFrame, numFrames);
    }
    else
    {
        // Integers rounded from the full scale of the output's depth (so integer input at that
        // depth comes back as the same integers), left-justified as JUCE's writers take them.
        const auto channels = block.getNumChannels();
        // The integer block only grows; channel c starts at c * intBlockFrames, so a smaller block
        // reuses the same storage.
        if (intBlockFrames < numFrames)
        {
            intBlock.malloc ((size_t) (channels * numFrames));
            intBlockFrames = numFrames;
        }

        // For 16 bits: scale 32768, range -32768 to 32767, shift 16; a sample of 0.5 becomes
        // 16384, stored as 0x40000000. For 32 bits the shift is 0.
        const double scale = std::ldexp (1.0, format.bits - 1);
        const double lowest = -scale, highest = scale - 1.0;
        const int shift = 32 - format.bits;
        // Room for two channel pointers and a null after them, the terminator JUCE's write looks
        // for.
        const int* channelData[3] {};

        for (int c = 0; c < channels; ++c)
        {
            auto* out = intBlock.get() + c * intBlockFrames;
            const auto* in = block.getReadPointer (c, startFrame);
            for (int i = 0; i < numFrames; ++i)
            {
                // Full scale itself (+1.0) is the largest integer, not a clip.
                const auto x = in[i];
                // The negated test also counts NaN as a clip.
                if (! (x >= -1.0f && x <= 1.0f))
                    ++clipped;
                // NaN is written as 0; every other value is rounded and held within the depth's
                // integer range, so 1.0 at 16 bits gives 32767.
                const auto v = std::isnan (x) ? 0.0 : juce::jlimit (lowest, highest, std::nearbyint ((double) x * scale));
                // The shift is done on the unsigned value, so negative samples shift without
                // signed overflow.
                out[i] = (int) ((juce::uint32) (juce::int32) v << shift);
            }
            channelData[c] = out;
        }
        failed = ! writer->write (channelData, numFrames);
    }

    if (! failed)
        frames += numFrames;
    return ! failed;
}

bool AudioOutput::commit (juce::String& error)
{
    // This must come first: the header patch and the FLAC tag editing below work on the closed,
    // complete file.
    writer.reset();   // writes the final header and closes the stream

    const auto& temp = temporary.getFile();
    // Only this case is patched; 8, 16 and 24-bit integer WAV and float WAV headers are left as
    // JUCE wrote them.
    if (! failed && format.formatName == "wav" && format.bits == 32 && ! format.isFloat)
        failed = ! markWavAsIntegerPcm (temp);
    if (! failed && format.formatName == "flac" && ! flacTags.isEmpty())
        failed = ! addFlacTags (temp, flacTags);

    // rename(2) replaces an existing target in one step; there is never a moment without it.
    if (failed || std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        error = "cannot write '" + target.getFullPathName() + "' (disk full or no permission?)";
        return false;
    }
    // Released only after the rename succeeds, so the guard no longer holds a file that now lives
    // at the target.
    temporary.release();
    return true;
}
