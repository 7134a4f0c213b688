// Feeds arbitrary bytes to the processor's state restore, as a corrupt host chunk or preset would.
#include "PluginProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool initialised = [] { juce::initialiseJuce_GUI(); return true; }();
    static PluginProcessor processor;
    juce::ignoreUnused (initialised);

    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    return 0;
}
