// Loads LV2 equalisers through lilv, feeds each the same pink noise (48 kHz stereo, 512-sample
// blocks unless told otherwise) with four active bands (100 Hz +6 dB, 500 Hz -4, 2 kHz +3, 8 kHz -6), and measures the
// thread CPU time of run() only, after a warm-up, interleaving the plug-ins over several rounds.
// Prints each one's CPU seconds per second of stereo audio (median of the rounds) and its ratio to
// x42-eq (fil4).
//
// Usage: kestrin_lv2_compare [--rounds N] [--seconds S] [--rate HZ] [--block N] [--kestrin-only]
// Kestrin's bundle is found through LV2_PATH (the CMake target's run line sets it to the build tree).

#include "../PinkNoise.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Set once by main from --rate and --block before any Instance exists; Instance sizes its audio
// buffers and every run from these, so they must not change afterwards.
double sampleRate = 48000.0;
int blockSize = 512;
// Byte size of each atom port buffer, also advertised to plug-ins as the sequence size option.
constexpr int atomCapacity = 16384;

//==============================================================================
// URID map shared by every instance.
struct UridMap
{
    // IDs are indexes into names; names starts with one empty entry, so the first URI mapped gets
    // 1 and no URI is ever given 0.
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names { "" };
    // Holds this as its handle, so the UridMap must stay where it was built; main keeps it on its
    // stack for the whole run.
    LV2_URID_Map mapFeature { this, &UridMap::map };   // for the atom forge

    // Returns the existing ID for a URI seen before; otherwise the next free index, e.g. the third
    // new URI gets 3.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const auto it = self.ids.find (uri);
        if (it != self.ids.end())
            return it->second;
        const auto id = (LV2_URID) self.names.size();
        self.names.emplace_back (uri);
        self.ids.emplace (uri, id);
        return id;
    }

    // Unknown IDs give nullptr; ID 0 gives the empty placeholder string.
    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        auto& self = *static_cast<UridMap*> (handle);
        return id < self.names.size() ? self.names[id].c_str() : nullptr;
    }

    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

// Thread CPU time, so time the thread spends descheduled or in other threads is not counted.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

//==============================================================================
struct AtomBuffer
{
    // Aligned so the sequence header read through seq() sits at the start of an aligned block.
    alignas (16) std::uint8_t bytes[atomCapacity] {};
    LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*> (bytes); }
};

// A plain parameter for a Kestrin patch:Set message.
struct PatchValue
{
    std::string propertyUri;
    float value;
};

struct PluginSetup
{
    std::string label;
    std::string uri;
    int instances = 1;                           // mono plug-ins run twice for stereo
    std::map<std::string, float> controls;       // control-port symbol -> value
    std::vector<PatchValue> patches;             // sent through the atom input before the warm-up
};

class Instance
{
public:
    // Returns early with no ports connected if instantiation fails; ok() then reports false and
    // the destructor does nothing.
    Instance (LilvWorld* world, const LilvPlugin* plugin, const LV2_Feature* const* features,
              const PluginSetup& setup, UridMap& urids, int channelOffset)
        : channel (channelOffset)
    {
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> mins (numPorts), maxs (numPorts), defaults (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());
        // Sized to every port and never resized later, so each &controls[i] passed to the plug-in
        // stays valid for the instance's life.
        controls.resize (numPorts, 0.0f);
        atoms.resize (numPorts);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio.push_back ({ i, isInput, std::vector<float> (blockSize, 0.0f) });
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                // lilv reports NaN for a port with no default; such ports start at 0.
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                const auto it = setup.controls.find (symbol);
                // Only input controls take the setup's values; output controls keep their default.
                // Setup symbols that match no port are ignored.
                if (isInput && it != setup.controls.end())
                    controls[i] = it->second;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atoms[i] = std::make_unique<AtomBuffer>();
                if (isInput)
                    atomInputs.push_back (i);
                else
                    atomOutputs.push_back (i);
                lilv_instance_connect_port (instance, i, atoms[i]->bytes);
            }
            else
            {
                // Ports of any other class get no buffer.
                lilv_instance_connect_port (instance, i, nullptr);
            }
        }

        // Audio buffers are connected once audio holds every audio port.
        for (auto& a : audio)
            lilv_instance_connect_port (instance, a.index, a.data.data());

        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);
        lilv_node_free (atomClass);

        // Only chunkType is used, to mark output atom buffers.
        sequenceType = urids (LV2_ATOM__Sequence);
        chunkType = urids (LV2_ATOM__Chunk);
        patches = setup.patches;
        // Activated only after every port is connected.
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool ok() const { return instance != nullptr; }

    // One block: copies the input in, runs, copies the output back. Returns the CPU time of run().
    double process (const float* const* input, float* const* output, UridMap& urids)
    {
        prepareAtoms (urids);

        // Input k reads host channel channel + k, capped at 1: a stereo plug-in at offset 0 reads
        // 0 and 1, the second mono instance reads 1, and any third input repeats channel 1.
        int inIndex = 0, outIndex = 0;
        for (auto& a : audio)
            if (a.isInput)
                std::memcpy (a.data.data(), input[std::min (1, channel + inIndex++)], sizeof (float) * blockSize);

        // Only run() is timed; the copies and atom preparation stay outside the measurement.
        const double start = threadCpuSeconds();
        lilv_instance_run (instance, blockSize);
        const double elapsed = threadCpuSeconds() - start;

        for (auto& a : audio)
            if (! a.isInput && outIndex < 2)
                std::memcpy (output[std::min (1, channel + outIndex++)], a.data.data(), sizeof (float) * blockSize);

        return elapsed;
    }

private:
    // Runs before every block. Each atom output is reset to a Chunk spanning the whole buffer
    // after the header, the space the plug-in may write into. Each atom input gets a fresh
    // sequence, holding the patch:Set messages only until patches is emptied.
    void prepareAtoms (UridMap& urids)
    {
        for (auto index : atomOutputs)
        {
            auto* seq = atoms[index]->seq();
            seq->atom.type = chunkType;
            seq->atom.size = atomCapacity - sizeof (LV2_Atom);
        }

        // With several atom inputs, every one of them receives the same messages in the first
        // block.
        for (auto index : atomInputs)
        {
            auto* buffer = atoms[index].get();
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, buffer->bytes, atomCapacity);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

            // Parameters go out with the first block only.
            for (const auto& p : patches)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids (p.propertyUri.c_str()));
                lv2_atom_forge_key (&forge, urids (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, p.value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }

            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }

        // Later blocks send an empty sequence, so parameters are set once and then left alone.
        patches.clear();
        (void) sequenceType;
    }

    struct AudioPort
    {
        uint32_t index;
        bool isInput;
        std::vector<float> data;
    };

    LilvInstance* instance = nullptr;
    // First host channel this instance reads and writes: 0 for a stereo plug-in or the first mono
    // one, 1 for the second mono one.
    int channel = 0;
    std::vector<float> controls;
    std::vector<AudioPort> audio;
    std::vector<std::unique_ptr<AtomBuffer>> atoms;
    std::vector<uint32_t> atomInputs, atomOutputs;
    std::vector<PatchValue> patches;
    LV2_URID sequenceType = 0, chunkType = 0;
};

//==============================================================================
std::vector<PluginSetup> comparisonSetups()
{
    // Decibels to linear gain, for plug-ins whose gain ports take a factor: db (6) is about 1.995,
    // db (-6) about 0.501.
    const auto db = [] (float d) { return std::pow (10.0f, 0.05f * d); };
    std::vector<PluginSetup> setups;

    // Kestrin: nearest steps at EQ Mult. x1 (L 100 Hz step 3 (+6 dB), LM 500 Hz step -2 (-4 dB),
    // MH 1.5 kHz step 2 (+4 dB), H 7 kHz step -3 (-6 dB)), all bells, "OS SW" on (the default).
    {
        // One instance, no control-port values: Kestrin's settings travel as patch messages.
        PluginSetup s { "Kestrin (OS on)", "urn:orvane:kestrin" };
        const std::string p = "urn:orvane:kestrin:";
        s.patches = {
            { p + "qx_k318_eq_gainx_sldr", 2.0f },
            { p + "qx_k318_eq_peaklowshelf_sldr", 1.0f }, { p + "qx_k318_eq_peakhighshelf_sldr", 1.0f },
            { p + "qx_k318_eq_lfreq_sldr", 3.0f },  { p + "qx_k318_eq_lgain_sldr", 3.0f },
            { p + "qx_k318_eq_lmfreq_sldr", 4.0f }, { p + "qx_k318_eq_lmgain_sldr", -2.0f },
            { p + "qx_k318_eq_mhfreq_sldr", 1.0f }, { p + "qx_k318_eq_mhgain_sldr", 2.0f },
            { p + "qx_k318_eq_hfreq_sldr", 2.0f },  { p + "qx_k318_eq_hgain_sldr", -3.0f },
            { p + "qx_w627_os_btn", 1.0f },
        };
        setups.push_back (s);

        // The OS off setup differs only in its last patch, so the OS button must stay the final
        // entry of s.patches.
        PluginSetup off = s;
        off.label = "Kestrin (OS off)";
        off.patches.back().value = 0.0f;
        setups.push_back (off);
    }

    // Gains in dB and Q 0.7 on four bell sections, with high- and low-pass off.
    setups.push_back ({ "x42-eq (fil4)", "http://gareus.org/oss/lv2/fil4#stereo", 1,
                        { { "enable", 1 }, { "HighPass", 0 }, { "LowPass", 0 }, { "LSsec", 0 }, { "HSsec", 0 },
                          { "sec1", 1 }, { "freq1", 100 },  { "gain1", 6 },  { "q1", 0.7f },
                          { "sec2", 1 }, { "freq2", 500 },  { "gain2", -4 }, { "q2", 0.7f },
                          { "sec3", 1 }, { "freq3", 2000 }, { "gain3", 3 },  { "q3", 0.7f },
                          { "sec4", 1 }, { "freq4", 8000 }, { "gain4", -6 }, { "q4", 0.7f } } });

    setups.push_back ({ "LSP Parametric EQ x16 (IIR)", "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo", 1,
                        { { "enabled", 1 }, { "mode", 0 }, { "fft", 0 },
                          { "ft_0", 1 }, { "f_0", 100 },  { "g_0", db (6) },  { "q_0", 0.7f },
                          { "ft_1", 1 }, { "f_1", 500 },  { "g_1", db (-4) }, { "q_1", 0.7f },
                          { "ft_2", 1 }, { "f_2", 2000 }, { "g_2", db (3) },  { "q_2", 0.7f },
                          { "ft_3", 1 }, { "f_3", 8000 }, { "g_3", db (-6) }, { "q_3", 0.7f } } });

    // The low shelf is off and the high shelf carries the 8 kHz -6 dB band; the three peaks take
    // the others.
    setups.push_back ({ "Calf Equalizer 5 Band", "http://calf.sourceforge.net/plugins/Equalizer5Band", 1,
                        { { "bypass", 0 }, { "analyzer", 0 },
                          { "ls_active", 0 }, { "hs_active", 1 }, { "hs_freq", 8000 }, { "hs_level", db (-6) },
                          { "p1_active", 1 }, { "p1_freq", 100 },  { "p1_level", db (6) },  { "p1_q", 0.7f },
                          { "p2_active", 1 }, { "p2_freq", 500 },  { "p2_level", db (-4) }, { "p2_q", 0.7f },
                          { "p3_active", 1 }, { "p3_freq", 2000 }, { "p3_level", db (3) },  { "p3_q", 0.7f } } });

    // Mono: two instances make the stereo pair. Its four sections: low shelf, two bells, high shelf.
    setups.push_back ({ "ZamEQ2 (2 x mono)", "urn:zamaudio:ZamEQ2", 2,
                        { { "fl", 100 }, { "boostl", 6 },
                          { "f1", 500 }, { "boost1", -4 }, { "bw1", 1 },
                          { "f2", 2000 }, { "boost2", 3 }, { "bw2", 1 },
                          { "fh", 8000 }, { "boosth", -6 } } });
    return setups;
}
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    int rounds = 7;
    double secondsPerRound = 2.0;
    bool kestrinOnly = false;

    // Unknown arguments, and flags given without a value, are ignored. Bad numbers parse as 0 and
    // are then clamped: --rounds 0 gives 1, --block 4 gives 16.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--seconds" && i + 1 < argc)
            secondsPerRound = std::max (0.1, std::atof (argv[++i]));
        else if (arg == "--rate" && i + 1 < argc)
            sampleRate = std::clamp (std::atof (argv[++i]), 8000.0, 384000.0);
        else if (arg == "--block" && i + 1 < argc)
            blockSize = std::clamp (std::atoi (argv[++i]), 16, 8192);
        else if (arg == "--kestrin-only")
            kestrinOnly = true;
    }

    // Must outlive every instance; entries are cleared before main returns.
    UridMap urids;
    // Same map as urids.mapFeature, built again for the feature list.
    LV2_URID_Map mapData { &urids, &UridMap::map };
    LV2_URID_Unmap unmapData { &urids, &UridMap::unmap };

    // The options point at these variables, so they must stay alive while plug-ins run. The
    // nominal length reuses maxBlock, and every run uses exactly blockSize, matching the bounded
    // and fixed block features below.
    int32_t maxBlock = blockSize, minBlock = blockSize, seqSize = atomCapacity;
    float rate = (float) sampleRate;
    // The list ends with an all-zero entry.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids (LV2_ATOM__Int), &seqSize },
        { LV2_OPTIONS_INSTANCE, 0, urids ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), urids (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    LV2_Feature mapFeature { LV2_URID__map, &mapData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmapData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature fixedFeature { LV2_BUF_SIZE__fixedBlockLength, nullptr };
    // The feature list ends with nullptr.
    const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, &fixedFeature, nullptr };

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);

    struct Entry
    {
        PluginSetup setup;
        std::vector<std::unique_ptr<Instance>> instances;
        std::vector<double> perRound;
        double inEnergy = 0.0, outEnergy = 0.0;   // over the timed rounds: a check that the settings took
    };
    std::vector<Entry> entries;

    for (auto& setup : comparisonSetups())
    {
        // With --kestrin-only, both Kestrin setups and the fil4 reference run; all others are
        // skipped.
        if (kestrinOnly && setup.uri != "urn:orvane:kestrin" && setup.uri.find ("fil4") == std::string::npos)
            continue;

        LilvNode* uri = lilv_new_uri (world, setup.uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (plugins, uri);
        lilv_node_free (uri);

        if (plugin == nullptr)
        {
            std::fprintf (stderr, "not found, skipped: %s (%s)\n", setup.label.c_str(), setup.uri.c_str());
            continue;
        }

        // Instances sit behind unique_ptr, so moving the entry into entries or growing entries
        // never moves an Instance whose buffers the plug-in holds.
        Entry entry { setup, {}, {} };
        bool ok = true;
        // One instance per channel offset n; if any one fails, the whole entry is dropped and its
        // instances freed.
        for (int n = 0; n < setup.instances; ++n)
        {
            entry.instances.push_back (std::make_unique<Instance> (world, plugin, features, setup, urids, n));
            ok = ok && entry.instances.back()->ok();
        }

        if (! ok)
        {
            std::fprintf (stderr, "could not instantiate, skipped: %s\n", setup.label.c_str());
            continue;
        }
        entries.push_back (std::move (entry));
    }

    // The same pink noise for everyone: ten seconds, replayed.
    const int noiseLength = (int) sampleRate * 10;
    std::vector<float> noiseL (noiseLength), noiseR (noiseLength);
    // Different seeds, so left and right carry different noise.
    kestrin::bench::PinkNoise pinkL (0x1234567u), pinkR (0x7654321u);
    for (int i = 0; i < noiseLength; ++i)
    {
        noiseL[i] = pinkL.next();
        noiseR[i] = pinkR.next();
    }

    // One output pair is shared by every entry, and each block overwrites it.
    std::vector<float> outL (blockSize), outR (blockSize);
    float* outputs[] { outL.data(), outR.data() };

    bool measuring = false;
    // When a block would run past the noise, playback restarts at 0 and drops the tail: at 48 kHz
    // with 512-sample blocks, 937 blocks reach 479744, and 479744 + 512 > 480000 wraps. CPU time
    // sums every instance, so a mono pair counts both halves.
    const auto runBlocks = [&] (Entry& e, int blocks, int& position)
    {
        double cpu = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            if (position + blockSize > noiseLength)
                position = 0;
            const float* inputs[] { noiseL.data() + position, noiseR.data() + position };
            for (auto& instance : e.instances)
                cpu += instance->process (inputs, outputs, urids);
            // Energy is summed only in timed rounds; with two mono instances, the output is read
            // after both have written.
            if (measuring)
                for (int i = 0; i < blockSize; ++i)
                {
                    e.inEnergy += (double) inputs[0][i] * inputs[0][i] + (double) inputs[1][i] * inputs[1][i];
                    e.outEnergy += (double) outL[(size_t) i] * outL[(size_t) i] + (double) outR[(size_t) i] * outR[(size_t) i];
                }
            position += blockSize;
        }
        return cpu;
    };

    // Truncated: 2 s × 48000 / 512 = 187.5 gives 187. The normalisation below uses these 187
    // blocks, not the requested seconds.
    const int blocksPerRound = (int) (secondsPerRound * sampleRate / blockSize);
    // Each entry keeps its own read position, carried from warm-up into the rounds.
    std::vector<int> positions (entries.size(), 0);

    // Warm-up: one second each (parameters arrive with the first block).
    for (size_t e = 0; e < entries.size(); ++e)
        runBlocks (entries[e], (int) (sampleRate / blockSize), positions[e]);

    measuring = true;
    // Rounds interleave the entries, so a change in machine speed over the run touches every
    // plug-in alike.
    for (int r = 0; r < rounds; ++r)
        for (size_t e = 0; e < entries.size(); ++e)
        {
            const double cpu = runBlocks (entries[e], blocksPerRound, positions[e]);
            // CPU seconds per second of audio: at the defaults each round covers 187 × 512 / 48000
            // ≈ 1.995 s.
            entries[e].perRound.push_back (cpu / ((double) blocksPerRound * blockSize / sampleRate));
        }

    // For an even count, the mean of the middle two: {1, 2, 3, 4} gives 2.5.
    const auto median = [] (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        const auto n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    };

    // Stays 0 when fil4 did not load, and the ratio column then prints 0.00; with several fil4
    // entries the last one counts.
    double reference = 0.0;
    for (auto& e : entries)
        if (e.setup.uri.find ("fil4") != std::string::npos)
            reference = median (e.perRound);

    std::printf ("%g kHz stereo, %d-sample blocks, %d rounds of %.1f s, CPU time of run() only\n", sampleRate / 1000.0, blockSize,
                 rounds, secondsPerRound);
    std::printf ("%-30s %14s %14s %12s %14s\n", "plug-in", "CPU s / s", "min", "vs x42-eq", "out/in dB");
    for (auto& e : entries)
    {
        const double m = median (e.perRound);
        const double lo = *std::min_element (e.perRound.begin(), e.perRound.end());
        // -999 marks a run where either energy is zero.
        const double gainDb = e.inEnergy > 0.0 && e.outEnergy > 0.0 ? 10.0 * std::log10 (e.outEnergy / e.inEnergy) : -999.0;
        std::printf ("%-30s %14.5f %14.5f %12.2f %14.2f\n", e.setup.label.c_str(), m, lo, reference > 0.0 ? m / reference : 0.0, gainDb);
    }

    // Instances are deactivated and freed here, while the world that loaded them still exists.
    entries.clear();
    lilv_world_free (world);
    return 0;
}
