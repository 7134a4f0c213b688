// Reading hostile state and starting an instance next to a large preset library. Speed is
// measured here, never asserted in the tests.
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "StateBlob.h"

#include <string>

namespace
{
    std::string repeat (const std::string& piece, size_t bytes)
    {
        std::string out;
        out.reserve (bytes + piece.size());
        while (out.size() + piece.size() <= bytes)
            out += piece;
        return out;
    }

    juce::MemoryBlock blobOf (const std::string& xml)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) StateBlob::magic);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // The shapes of hostile input that cost the most: one attribute of entities, one long plain
    // attribute, elements with the most attributes, and as many elements as allowed.
    juce::MemoryBlock hostileBlob (int shape, size_t bytes)
    {
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <K318>";
        switch (shape)
        {
            case 0:  return blobOf (head + "<EXTRA id=\"a\" value=\"" + repeat ("&amp;&#x20AC;", bytes - 80) + "\"/></K318>");
            case 1:  return blobOf (head + "<EXTRA id=\"a\" value=\"" + repeat ("abcdefgh", bytes - 80) + "\"/></K318>");
            case 2:
            {
                std::string attributes;
                for (int i = 0; i < 64; ++i)
                    attributes += " a" + std::to_string (i) + "=\"" + std::string (24, 'v') + "\"";
                return blobOf (head + repeat ("<PARAM" + attributes + "/>", bytes - 80) + "</K318>");
            }
            default:
                return blobOf (head + repeat ("<PARAM id=\"qx_k318_bias_sldr\" value=\"0.5\"/>", bytes - 80) + "</K318>");
        }
    }

    const char* const shapeNames[] { "entities", "long attribute", "many attributes", "many elements" };

    void StateDecode (benchmark::State& state)
    {
        const auto shape = (int) state.range (0);
        const auto bytes = (size_t) state.range (1) * 1024 * 1024;
        const auto blob = hostileBlob (shape, bytes);
        bool accepted = false;
        for (auto _ : state)
        {
            auto xml = StateBlob::decode (blob);
            accepted = xml != nullptr;
            benchmark::DoNotOptimize (xml);
        }
        state.SetLabel (std::string (shapeNames[shape]) + (accepted ? ", decoded" : ", refused"));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) blob.getSize());
    }
    BENCHMARK (StateDecode)->ArgsProduct ({ { 0, 1, 2, 3 }, { 4, 16 } })->Unit (benchmark::kMillisecond);

    // The same blobs through the processor, as a host chunk: decoding, limiting and replacing the
    // parameter tree.
    void HostChunkRestore (benchmark::State& state)
    {
        const auto shape = (int) state.range (0);
        const auto blob = hostileBlob (shape, 16 * 1024 * 1024);
        PluginProcessor processor;
        for (auto _ : state)
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        state.SetLabel (shapeNames[shape]);
    }
    BENCHMARK (HostChunkRestore)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

    // A new instance next to 300 presets that need no change: the construction scans the folder.
    // Counters: files replaced (each one flush to disk and one rename) per construction.
    void StartupWith300Presets (benchmark::State& state)
    {
        const auto home = juce::File::createTempFile ("kestrin-bench-home");
        home.createDirectory();
        const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_DOCUMENTS_DIR");

        {
            PluginProcessor first;   // creates the folder and the Default preset
            juce::MemoryBlock blob;
            first.getStateInformation (blob);
            for (int i = 1; i < 300; ++i)
                PresetFiles::writePresetFile (PresetFiles::presetFolder().getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 3)
                                                                                        + ".K318Preset"), blob);
        }
        { PluginProcessor settle; }   // the first scan gives every file its index and name

        juce::int64 replaced = 0, constructions = 0;
        for (auto _ : state)
        {
            const auto before = PresetFiles::replacementCount();
            PluginProcessor instance;
            replaced += PresetFiles::replacementCount() - before;
            ++constructions;
        }
        state.counters["files_replaced_per_start"] = (double) replaced / (double) (constructions > 0 ? constructions : 1);

        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }
    BENCHMARK (StartupWith300Presets)->Unit (benchmark::kMillisecond)->Iterations (5);
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
