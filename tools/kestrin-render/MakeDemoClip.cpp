// Writes Kestrin's demo input: eight seconds of a small groove (kick, snare, hats, bass, pad and a
// little noise), the same bytes on every run.
#include "AudioOutput.h"
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kestrin-make-demo OUTPUT.wav" << std::endl;
        return 1;
    }

    constexpr double rate = 44100.0;
    constexpr double bpm = 100.0;
    constexpr int seconds = 8;
    const auto beat = 60.0 / bpm;
    const auto total = (int) (rate * seconds);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    juce::AudioBuffer<float> out (2, total);
    out.clear();
    juce::Random random (318);

    const double bassNotes[] { 41.2, 41.2, 49.0, 36.7 };   // E1, E1, G1, D1
    double bassPhase = 0.0, kickPhase = 0.0;

    for (int i = 0; i < total; ++i)
    {
        const auto t = i / rate;
        const auto beatPos = std::fmod (t, beat);
        const auto bar = (int) (t / (4.0 * beat));
        const auto beatIndex = (int) (t / beat) % 4;
        const auto eighthPos = std::fmod (t, beat * 0.5);

        // Kick on every beat: a falling sine with a click.
        const auto kickFreq = 45.0 + 110.0 * std::exp (-beatPos * 30.0);
        kickPhase += twoPi * kickFreq / rate;
        const auto kick = 0.8 * std::sin (kickPhase) * std::exp (-beatPos * 7.0);

        // Snare on two and four: noise and a tone.
        const auto noise = random.nextDouble() * 2.0 - 1.0;
        const auto snare = (beatIndex % 2 == 1) ? (0.35 * noise + 0.25 * std::sin (twoPi * 185.0 * beatPos)) * std::exp (-beatPos * 18.0) : 0.0;

        // Closed hats on every eighth: bright noise.
        const auto hat = 0.12 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-eighthPos * 60.0);

        // Bass: a saw-ish tone on the root of each bar.
        const auto bassFreq = bassNotes[bar % 4];
        bassPhase += bassFreq / rate;
        const auto saw = 2.0 * (bassPhase - std::floor (bassPhase)) - 1.0;
        const auto bass = 0.3 * (0.6 * saw + 0.4 * std::sin (twoPi * bassPhase)) * (0.6 + 0.4 * std::exp (-beatPos * 4.0));

        // A quiet pad and a noise floor.
        const auto pad = 0.05 * (std::sin (twoPi * 329.6 * t) + std::sin (twoPi * 493.9 * t + 0.3) + 0.7 * std::sin (twoPi * 659.3 * t));
        const auto floorNoise = 0.004 * (random.nextDouble() * 2.0 - 1.0);

        const auto centre = kick + bass + snare;
        out.setSample (0, i, (float) juce::jlimit (-1.0, 1.0, 0.7 * (centre + hat * 0.8 + pad * 1.1 + floorNoise)));
        out.setSample (1, i, (float) juce::jlimit (-1.0, 1.0, 0.7 * (centre + hat * 1.2 + pad * 0.9 - floorNoise)));
    }

    juce::String error;
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    auto output = AudioOutput::create (target, { "wav", 24, false }, rate, out.getNumChannels(), {}, error);
    if (output == nullptr || ! output->write (out, 0, total) || ! output->commit (error))
    {
        std::cerr << "kestrin-make-demo: " << (error.isNotEmpty() ? error : "cannot write " + target.getFullPathName()) << std::endl;
        return 1;
    }
    return 0;
}
