/*
 * Each parameter's SnapWatch calls valueSnapped, which sets that parameter's bit in a 64-bit
 * atomic mask. On the home thread this also triggers an async update; on other threads the mark
 * waits for tick or flushInLv2Block. Flush takes the mask and resends each marked parameter's
 * current value through its listeners.
 */
#include "HostParameters.h"

// valueSnapped compares the calling thread against homeThread, which is the thread that
// constructed this object.
HostValueEcho::HostValueEcho (juce::AudioProcessor& owner)
    : processor (owner), homeThread (juce::Thread::getCurrentThreadId())
{
}

HostValueEcho::~HostValueEcho()
{
    // Cancelled so that a queued handleAsyncUpdate cannot call flush on a destroyed object.
    cancelPendingUpdate();
}

void HostValueEcho::valueSnapped (int parameterIndex) noexcept
{
    // The mask holds only 64 bits, so a parameter with an index above 63 is never echoed.
    if (parameterIndex < 0 || parameterIndex >= 64)
        return;

    const bool onHomeThread = juce::Thread::getCurrentThreadId() == homeThread;
    if (! onHomeThread && processor.wrapperType == juce::AudioProcessor::wrapperType_VST3)
        return;

    // The OR is lock-free, and repeated marks merge into one bit. For example, index 3 sets the
    // value 8.
    pending.fetch_or (juce::uint64 { 1 } << parameterIndex);
    if (onHomeThread)
        triggerAsyncUpdate();   // an LV2 host's marks go back with its next block
}

void HostValueEcho::announceAll() noexcept
{
    // Sets all 64 bits; flush only visits indices that have a parameter.
    pending.store (~juce::uint64 { 0 });
}

void HostValueEcho::tick()
{
    // The ticks counter makes every tenth tick announce all values, for LV2 only.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2 && ++ticks % 10 == 0)
        announceAll();
    flush();
}

void HostValueEcho::flush()
{
    // The exchange clears the mask atomically, so a mark made while the loop runs waits for the
    // next flush instead of being lost.
    const auto marked = pending.exchange (0);
    if (marked == 0)
        return;

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size() && i < 64; ++i)
        if ((marked >> i) & 1u)
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

//==============================================================================
HostFloatParameter::HostFloatParameter (HostValueEcho& e, const juce::ParameterID& id, const juce::String& parameterName,
                                        juce::NormalisableRange<float> steps, float defaultValue,
                                        const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (id, parameterName, steps, defaultValue, attributes),
      SnapWatch (e, *this),
      discrete (steps.interval >= 1.0f)
{
}

// A continuous range gives an empty list. With 11 steps, last is 10, and step 3 asks for the text
// of the normalised value 0.3.
juce::StringArray HostFloatParameter::getAllValueStrings() const
{
    juce::StringArray texts;
    if (! discrete)
        return texts;

    const auto& asParameter = static_cast<const juce::AudioProcessorParameter&> (*this);
    const auto last = getNumSteps() - 1;
    for (int step = 0; step <= last; ++step)
        texts.add (asParameter.getText ((float) step / (float) last, 1024));
    return texts;
}

//==============================================================================
HostBoolParameter::HostBoolParameter (HostValueEcho& e, const juce::ParameterID& id, const juce::String& parameterName, bool defaultValue)
    : juce::AudioParameterBool (id, parameterName, defaultValue), SnapWatch (e, *this)
{
}
