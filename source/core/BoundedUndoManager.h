#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The processor's undo manager. Every parameter value the parameter tree writes into its nodes is
// recorded, and without a transaction boundary all of them pile up in one transaction, which the
// manager never trims: hours of automation would grow it without end. A new transaction begins
// after each batch of changes (the manager's own change message, on the message thread), so the
// manager's size limit applies and the history stays bounded.
class BoundedUndoManager : public juce::UndoManager,
                           private juce::ChangeListener
{
public:
    BoundedUndoManager() : juce::UndoManager (30000, 30)   { addChangeListener (this); }
    ~BoundedUndoManager() override                          { removeChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { beginNewTransaction(); }

    JUCE_DECLARE_NON_COPYABLE (BoundedUndoManager)
};
