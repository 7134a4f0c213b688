#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The processor's undo manager. Every parameter value the parameter tree writes into its nodes is
// recorded, and without a transaction boundary all of them pile up in one transaction, which the
// manager never trims: hours of automation would grow it without end. Each change to the watched
// tree asks for a new transaction while the manager records it, so every write is a transaction of
// its own and the manager's size limit applies. The boundary is set synchronously on the thread
// that writes: a change message would be delivered on the framework's message thread, which a
// host may leave running while it frees the instance from another thread.
class BoundedUndoManager : public juce::UndoManager,
                           private juce::ValueTree::Listener
{
public:
    BoundedUndoManager() : juce::UndoManager (30000, 30) {}

    // The tree whose writes are recorded (its listeners follow the variable when it is replaced).
    void watch (juce::ValueTree& tree)   { tree.addListener (this); }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override   { beginNewTransaction(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { beginNewTransaction(); }

    JUCE_DECLARE_NON_COPYABLE (BoundedUndoManager)
};
