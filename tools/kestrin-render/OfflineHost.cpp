/*
 * Hosts the processor offline. prepare fixes the bus layout, precision, rate and block size; run
 * is the shared loop that pulls float frames, converts them to the chosen sample type, processes
 * them, drops the first `latency` frames of output and, once the input ends, feeds silence to
 * flush the same number of tail frames, passing the rest to a sink. The two render overloads
 * differ only in where frames come from and go: an AudioInput and the caller's sink, or an
 * in-memory buffer copied into an output buffer of the same size.
 */
#include "OfflineHost.h"
#include "AudioInput.h"

namespace OfflineHost
{
    void prepare (PluginProcessor& processor, int numChannels, double sampleRate, int blockSize, bool doublePrecision)
    {
        // Any count other than 1 gets stereo; callers keep the count at 1 or 2.
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                          : juce::AudioProcessor::singlePrecision);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        // Layout and precision are set before prepareToPlay so that preparation sees them.
        processor.prepareToPlay (sampleRate, blockSize);
    }

    namespace
    {
        // Reads from a source of frames, runs the processor, hands on what is past the latency.
        template <typename Sample, typename ReadFn>
        juce::int64 run (PluginProcessor& processor, int channels, juce::int64 expectedFrames, const RenderSettings& settings,
                         ReadFn&& readFrames, const Sink& sink)
        {
            prepare (processor, channels, settings.sampleRate, settings.blockSize, settings.doublePrecision);
            // Read after prepare, so a latency the processor sets while preparing is the one
            // compensated.
            const auto latency = settings.compensateLatency ? (juce::int64) processor.getLatencySamples() : 0;

            const auto blockSize = settings.blockSize;
            juce::AudioBuffer<float> io (channels, blockSize);
            juce::AudioBuffer<Sample> block (channels, blockSize);
            juce::MidiBuffer midi;

            // Example with latency 100, block 512 and 1000 input frames: block one drops 100 and
            // hands on 412; the second read returns 488, so 24 frames of silence fill it and 512
            // go out; the third block is 76 frames of silence, all handed on; the fourth has
            // length 0 and ends the loop, giving 1000 frames.
            juce::int64 toDrop = latency, tailLeft = latency, read = 0, handedOn = 0;
            bool inputEnded = false;

            for (;;)
            {
                int n = 0;
                if (! inputEnded)
                {
                    n = readFrames (io, blockSize);
                    read += n;
                    // A short read is taken as the end, so readFrames may return fewer than asked
                    // only when the input is exhausted.
                    inputEnded = n < blockSize;
                }

                // After the input, silence flushes the latency's worth of tail.
                const auto pad = inputEnded ? (int) juce::jmin ((juce::int64) (blockSize - n), tailLeft) : 0;
                tailLeft -= pad;
                const auto length = n + pad;
                if (length == 0)
                    break;

                // Shrinks the block for a short final block without reallocating, so processBlock
                // sees only real frames and padding.
                block.setSize (channels, length, false, false, true);
                for (int c = 0; c < channels; ++c)
                {
                    auto* dest = block.getWritePointer (c);
                    const auto* src = io.getReadPointer (c);
                    for (int i = 0; i < n; ++i)
                        dest[i] = (Sample) src[i];
                    for (int i = n; i < length; ++i)
                        dest[i] = Sample();
                }

                processor.processBlock (block, midi);

                // The frames before `skip` are the start of the latency and never reach the sink.
                const auto skip = (int) juce::jmin ((juce::int64) length, toDrop);
                toDrop -= skip;
                if (skip < length)
                {
                    for (int c = 0; c < channels; ++c)
                    {
                        auto* dest = io.getWritePointer (c);
                        const auto* src = block.getReadPointer (c);
                        for (int i = skip; i < length; ++i)
                            dest[i] = (float) src[i];
                    }
                    // io still holds input in frames 0 to skip-1; the sink is only told about the
                    // processed range from skip onwards.
                    if (! sink (io, skip, length - skip))
                        return -1;
                    handedOn += length - skip;
                }

                // Progress follows frames read rather than frames handed on, and is skipped when
                // the expected length is unknown (0 or -1).
                if (settings.progress && expectedFrames > 0)
                    settings.progress (juce::jlimit (0.0, 1.0, (double) read / (double) expectedFrames));
            }

            processor.releaseResources();
            return handedOn;
        }
    }

    juce::int64 render (PluginProcessor& processor, AudioInput& input, const RenderSettings& settings, const Sink& sink)
    {
        const auto readFrames = [&input] (juce::AudioBuffer<float>& dest, int n) { return input.read (dest, n); };
        return settings.doublePrecision
                   ? run<double> (processor, input.numChannels, input.announcedFrames, settings, readFrames, sink)
                   : run<float> (processor, input.numChannels, input.announcedFrames, settings, readFrames, sink);
    }

    // The output has exactly the input's length; the sink clamps against it, so without latency
    // compensation the shifted output is cut at that length.
    juce::AudioBuffer<float> render (PluginProcessor& processor, const juce::AudioBuffer<float>& input,
                                     const RenderSettings& settings)
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
        int position = 0, written = 0;

        const auto readFrames = [&] (juce::AudioBuffer<float>& dest, int n)
        {
            // Returns fewer frames only at the end of the buffer, which is what run takes as the
            // end of input.
            n = juce::jmin (n, input.getNumSamples() - position);
            for (int c = 0; c < input.getNumChannels(); ++c)
                dest.copyFrom (c, 0, input, c, position, n);
            position += n;
            return n;
        };
        const Sink sink = [&] (const juce::AudioBuffer<float>& block, int start, int n)
        {
            n = juce::jmin (n, output.getNumSamples() - written);
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom (c, written, block, c, start, n);
            written += n;
            return true;
        };

        // The frame count run returns is not needed here because `written` already tracks what
        // reached `output`.
        if (settings.doublePrecision)
            run<double> (processor, input.getNumChannels(), input.getNumSamples(), settings, readFrames, sink);
        else
            run<float> (processor, input.getNumChannels(), input.getNumSamples(), settings, readFrames, sink);
        return output;
    }
}
