/*
 * Adapts libFLAC's callback-driven stream decoder to the pull-style AudioInput interface. open
 * checks the first bytes for the FLAC magic or an ID3 tag, rewinds, and has FlacStream::start
 * decode only the metadata, whose callback records channels, rate, bit depth, the header's total
 * and any Vorbis comments. After that each read call drains the one decoded frame held in
 * `pending` and asks the decoder for another only once it is empty; the write callback converts
 * that frame's integers to floats in `pending`. When decoding stops yielding audio, finish
 * compares the decoded count with the header's total and leaves a warning.
 */
#include "FlacInput.h"

#include <FLAC/stream_decoder.h>

namespace
{
    // Owns the input stream and the decoder. The decoder's callbacks get `this` as client data and
    // write straight into its fields, so the object must stay at one address while the decoder
    // lives.
    class FlacStream : public AudioInput
    {
    public:
        explicit FlacStream (std::unique_ptr<juce::InputStream> s, const juce::String& name)
            : stream (std::move (s)), fileName (name) {}

        // start can fail before or after FLAC__stream_decoder_new succeeds, so the decoder pointer
        // may still be null here.
        ~FlacStream() override
        {
            if (decoder != nullptr)
                FLAC__stream_decoder_delete (decoder);
        }

        bool start (juce::String& error)
        {
            decoder = FLAC__stream_decoder_new();
            // STREAMINFO is delivered by default; Vorbis comments only on request, and libFLAC
            // takes such settings only before init.
            if (decoder != nullptr)
                FLAC__stream_decoder_set_metadata_respond (decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
            // Only a read callback is given, with no seek, tell, length or eof callbacks, so the
            // decoder can only go forward through the stream.
            if (decoder == nullptr
                || FLAC__stream_decoder_init_stream (decoder, readCallback, nullptr, nullptr, nullptr, nullptr,
                                                     writeCallback, metadataCallback, errorCallback, this)
                       != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            {
                error = "cannot start the FLAC decoder";
                return false;
            }

            // haveStreamInfo is set only by the STREAMINFO metadata callback, so a stream that
            // parses without that block is still refused.
            if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveStreamInfo)
            {
                error = "'" + fileName + "' has no readable FLAC stream header";
                return false;
            }
            return true;
        }

        // Returns fewer than numFrames only once the stream has ended. Example: with 300 frames
        // left in `pending` and 1000 asked, it copies 300, decodes the next frame and copies 700
        // more from it; the rest waits for the next call.
        int read (juce::AudioBuffer<float>& destination, int numFrames) override
        {
            int done = 0;
            while (done < numFrames)
            {
                if (pendingFrames > pendingRead)
                {
                    const auto n = juce::jmin (numFrames - done, pendingFrames - pendingRead);
                    // destination must have at least numChannels channels and room for numFrames
                    // frames; frames land from `done` onwards.
                    for (int c = 0; c < numChannels; ++c)
                        destination.copyFrom (c, done, pending, c, pendingRead, n);
                    pendingRead += n;
                    done += n;
                    continue;
                }
                if (ended || ! decodeNextFrame())
                    break;
            }
            return done;
        }

    private:
        bool decodeNextFrame()
        {
            // writeCallback leaves these at zero when it drops a frame, so zero after the loop
            // means no audio at all came out.
            pendingFrames = pendingRead = 0;

            // A bad frame is skipped by the decoder (it searches for the next sync), so a few
            // rounds without audio are normal; a stream that yields nothing for long has ended.
            for (int attempt = 0; attempt < 64 && pendingFrames == 0; ++attempt)
            {
                const auto state = FLAC__stream_decoder_get_state (decoder);
                // The states after END_OF_STREAM in libFLAC's enumeration are error states, so any
                // of them ends decoding like the end of the stream does.
                if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
                    || state > FLAC__STREAM_DECODER_END_OF_STREAM
                    || ! FLAC__stream_decoder_process_single (decoder))
                    break;
            }

            // 64 rounds without a usable frame, or a decoder that stops, count as the end; from
            // then on read returns only what is already pending.
            if (pendingFrames == 0)
            {
                finish();
                return false;
            }
            return true;
        }

        void finish()
        {
            ended = true;
            // A declared total of 0 means unknown and never warns. Example: header 441000 frames
            // at 44100 Hz but 220500 decoded gives "promises 10.00 s but 5.00 s decode".
            if (declaredTotal > 0 && decoded < declaredTotal)
                warnings.add ("'" + fileName + "' is cut short or damaged: its header promises "
                              + juce::String ((double) declaredTotal / sampleRate, 2) + " s but "
                              + juce::String ((double) decoded / sampleRate, 2) + " s decode; rendering what is there");
            else if (sawErrors)
                warnings.add ("'" + fileName + "' has damaged frames, which were skipped");
        }

        static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
        {
            auto& me = *static_cast<FlacStream*> (self);
            // Each request is capped at 1 MiB so the count fits the int that InputStream::read
            // takes.
            const auto wanted = (int) juce::jmin (*bytes, (size_t) (1 << 20));
            const auto got = me.stream->read (buffer, wanted);
            // Zero or a read error both end the stream; a short read that still returns bytes
            // continues.
            if (got <= 0)
            {
                *bytes = 0;
                return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
            }
            *bytes = (size_t) got;
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        }

        static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                             const FLAC__int32* const buffer[], void* self)
        {
            auto& me = *static_cast<FlacStream*> (self);
            const auto n = (int) frame->header.blocksize;
            const auto bits = (int) frame->header.bits_per_sample;
            // The upper bound of 32 also keeps the shift below valid; a dropped frame adds nothing
            // to `decoded`, which later shows up as a cut-short warning.
            if ((int) frame->header.channels != me.numChannels || bits < 4 || bits > 32)
            {
                me.sawErrors = true;
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;   // a frame that contradicts the header is dropped
            }

            me.pending.setSize (me.numChannels, n, false, false, true);
            // Maps full scale to ±1: for 24 bits the scale is 1/8388608, so -8388608 becomes -1.0
            // and 8388607 just under 1.0; for 16 bits it is 1/32768.
            const auto scale = 1.0 / (double) (1LL << (bits - 1));
            for (int c = 0; c < me.numChannels; ++c)
            {
                auto* out = me.pending.getWritePointer (c);
                for (int i = 0; i < n; ++i)
                    out[i] = (float) ((double) buffer[c][i] * scale);
            }
            // Each frame replaces `pending`; that loses nothing because read asks for a new frame
            // only after the previous one was fully copied out.
            me.pendingFrames = n;
            me.pendingRead = 0;
            me.decoded += n;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
        {
            auto& me = *static_cast<FlacStream*> (self);
            if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
            {
                const auto& comments = metadata->data.vorbis_comment;
                // Entries carry their own length and need no terminator; at most 4096 are taken.
                for (FLAC__uint32 i = 0; i < comments.num_comments && i < 4096; ++i)
                    me.flacTags.add (juce::String::fromUTF8 ((const char*) comments.comments[i].entry, (int) comments.comments[i].length));
                return;
            }
            if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
                return;
            const auto& info = metadata->data.stream_info;
            me.haveStreamInfo = true;
            me.numChannels = (int) info.channels;
            me.sampleRate = (double) info.sample_rate;
            me.bitsPerSample = (int) info.bits_per_sample;
            // total_samples counts frames per channel; 0 means the encoder did not know the
            // length.
            me.declaredTotal = (juce::int64) info.total_samples;
        }

        // The decoder reports lost sync or a bad frame here and carries on; the flag only changes
        // which warning finish leaves.
        static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
        {
            static_cast<FlacStream*> (self)->sawErrors = true;
        }

        std::unique_ptr<juce::InputStream> stream;
        juce::String fileName;
        FLAC__StreamDecoder* decoder = nullptr;
        juce::AudioBuffer<float> pending;
        int pendingFrames = 0, pendingRead = 0;
        bool haveStreamInfo = false, ended = false, sawErrors = false;

    public:
        // Public so that open can turn the header's total into announcedFrames.
        juce::int64 declaredTotal = 0, decoded = 0;
    };
}

namespace FlacInput
{
    // `recognised` is left untouched when the file cannot be opened or starts with neither magic,
    // so the caller has to initialise it.
    std::unique_ptr<AudioInput> open (const juce::File& file, juce::String& error, bool& recognised)
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;

        char magic[4] {};
        if (stream->read (magic, 4) != 4 || (std::memcmp (magic, "fLaC", 4) != 0 && std::memcmp (magic, "ID3", 3) != 0))
            return nullptr;
        // Rewound so that the decoder reads the stream from its first byte, magic included.
        stream->setPosition (0);
        const bool flacMagic = std::memcmp (magic, "fLaC", 4) == 0;
        recognised = flacMagic;

        auto input = std::make_unique<FlacStream> (std::move (stream), file.getFileName());
        if (! input->start (error))
            return nullptr;   // an ID3 tag before something that is not FLAC stays unrecognised
        recognised = true;

        // recognised is already true here, so the caller gets this error rather than trying other
        // readers.
        if (input->numChannels < 1 || input->numChannels > 2)
        {
            error = "'" + file.getFileName() + "' has " + juce::String (input->numChannels) + " channels; Kestrin processes mono or stereo files";
            return nullptr;
        }

        input->formatName = "flac";
        input->isFloat = false;
        // The header's total is a promise, not a fact; the length is known once the stream ends.
        input->lengthInFrames = -1;
        // announcedFrames only feeds progress reporting in OfflineHost; -1 there means no progress
        // can be shown.
        input->announcedFrames = input->declaredTotal > 0 ? input->declaredTotal : -1;
        return input;
    }
}
