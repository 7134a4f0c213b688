#include "PluginEditor.h"
#include "PluginProcessor.h"

PluginEditor::PluginEditor (PluginProcessor& p)
    : AudioProcessorEditor (p), generic (p)
{
    addAndMakeVisible (generic);
    setSize (531, 686);
}

PluginEditor::~PluginEditor() = default;

void PluginEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
