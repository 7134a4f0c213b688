#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// The parameters as hosts see them.
//
// Stepped controls are discrete, with their step count and one text per step, so that a VST3 host
// shows a stepped automation lane and an LV2 host labelled scale points. A host may still set a
// value between two steps (random automation, a generic slider); the parameter takes the nearest
// step, and HostValueEcho tells the host the value it really took, so that the host holds exactly
// what a saved state brings back.

// Tells the host each parameter's real value, on the message thread.
class HostValueEcho : private juce::AsyncUpdater
{
public:
    explicit HostValueEcho (juce::AudioProcessor& owner);
    ~HostValueEcho() override;

    // A host set the parameter at this index to a value it did not keep. Any thread; lock-free.
    // A VST3 host's automation arrives on the audio thread while it plays; the host owns that
    // curve, so only its edits from the message thread are answered.
    void valueSnapped (int parameterIndex) noexcept;

    // Marks every parameter: an LV2 host's generic controls read the plug-in's values only from the
    // values the plug-in announces (JUCE's LV2 wrapper does not answer a host's patch:Get).
    void announceAll() noexcept;

    // Message thread, at each meter tick while an editor reads the meters: flushes, and for an LV2 host
    // announces every value at every tenth tick (twice a second). JUCE's LV2 wrapper takes a host's value to the nearest
    // step before the parameter sees it (and drops it when that step is the current one), so the
    // plug-in cannot tell when an LV2 host holds a value between steps; the announcement corrects it.
    void tick();

    // Message thread (or, for LV2, a host thread that is not the audio thread): sends the marked
    // parameters' values to the host through the wrapper's listeners.
    void flush();

    // Start of a block, audio thread. JUCE's LV2 wrapper hands the host's values to the parameters
    // before the block and sends the values marked during the block back at the end of the same
    // run(), so an LV2 host hears the step a parameter took without a timer or a message. (The
    // listeners' lock is the one the wrapper takes for the bypass port on every block.)
    // Every value also goes back twice a second, whether or not an editor is open: the wrapper
    // takes a host's value between two steps to the nearer step without telling the plug-in. The
    // clock is read here rather than a timer run, so nothing fires while a host frees the instance.
    void flushInLv2Block()
    {
        if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastAnnouncementMs >= 500.0)
        {
            lastAnnouncementMs = now;
            announceAll();
        }
        if (pending.load (std::memory_order_relaxed) != 0)
            flush();
    }

    // Preparation (audio stopped).
    void prepare() noexcept { lastAnnouncementMs = juce::Time::getMillisecondCounterHiRes(); }

private:
    void handleAsyncUpdate() override { flush(); }

    juce::AudioProcessor& processor;
    const juce::Thread::ThreadID homeThread;
    std::atomic<juce::uint64> pending { 0 };
    int ticks = 0;
    double lastAnnouncementMs = 0.0;   // audio thread
};

// A host's raw value reaches a parameter through setValueNotifyingHost, which hands it to the
// parameter's listeners after the parameter kept its nearest step: the parameter listens to itself
// and marks a value it did not keep for HostValueEcho.
class SnapWatch : private juce::AudioProcessorParameter::Listener
{
protected:
    SnapWatch (HostValueEcho& e, juce::AudioProcessorParameter& p) : echo (e), parameter (p) { parameter.addListener (this); }
    ~SnapWatch() override { parameter.removeListener (this); }

private:
    void parameterValueChanged (int, float newValue) override
    {
        // Only a value between two steps is answered. A host's value on a step may come back a
        // rounding away from the step's own value; answering that would only send the host a
        // second edit that can arrive after its next one.
        const auto intervals = (float) juce::jmax (1, parameter.getNumSteps() - 1);
        if (std::abs (newValue - parameter.getValue()) * intervals > 1.0e-3f)
            echo.valueSnapped (parameter.getParameterIndex());
    }
    void parameterGestureChanged (int, bool) override {}

    HostValueEcho& echo;
    juce::AudioProcessorParameter& parameter;
};

// A float parameter whose range steps by whole numbers is discrete to hosts.
class HostFloatParameter : public juce::AudioParameterFloat, private SnapWatch
{
public:
    HostFloatParameter (HostValueEcho& echo, const juce::ParameterID& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue,
                        const juce::AudioParameterFloatAttributes& attributes);

    bool isDiscrete() const override { return discrete; }
    int getNumSteps() const override { return juce::RangedAudioParameter::getNumSteps(); }

    // Computed on each call: the gain texts follow "EQ Mult.", so a cached list would go stale.
    juce::StringArray getAllValueStrings() const override;

private:
    const bool discrete;
};

// The bypass switch: a host's value between off and on reads as off or on, as the saved state has it.
class HostBoolParameter : public juce::AudioParameterBool, private SnapWatch
{
public:
    HostBoolParameter (HostValueEcho& echo, const juce::ParameterID& id, const juce::String& name, bool defaultValue);

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
