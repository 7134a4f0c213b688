// Renders the editor into PNG files: both themes at the default size, a large window, a bypassed
// unit, the about window and a picture of the invisible click targets over the printed scales.
// Usage: kestrin-render-editor <output folder>
//
// The processor reads and writes its preset folder under HOME, so the tool points HOME at a
// temporary folder first and never touches the user's presets.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        const bool ok = out.openedOk() && png.writeImageToStream (image, out);
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
                  << image.getHeight() << ")\n";
        return ok;
    }

    void setParameter (PluginProcessor& p, const juce::String& id, float value)
    {
        if (auto* parameter = p.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Lets the attachments' and sliders' asynchronous updates arrive, then paints twice: the first
    // paint binds every companion to its control (and sizes the knobs' read-outs).
    juce::Image snapshot (PluginEditor& editor)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    std::unique_ptr<PluginEditor> openEditor (PluginProcessor& p, int height = 0)
    {
        if (height > 0)
            p.setEXTRAState (height, Globals::pWindowHeight, Globals::pEXTRATree);
        return std::make_unique<PluginEditor> (p);
    }

    void closeEditor (PluginProcessor& p, std::unique_ptr<PluginEditor>& editor)
    {
        p.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // A characteristic setting: every band off its default step, filters and levers in use.
    void dialIn (PluginProcessor& p)
    {
        setParameter (p, PluginProcessor::pEqLFreqSlider, 4.0f);
        setParameter (p, PluginProcessor::pEqLMFreqSlider, 2.0f);
        setParameter (p, PluginProcessor::pEqMHFreqSlider, 5.0f);
        setParameter (p, PluginProcessor::pEqHFreqSlider, 6.0f);
        setParameter (p, PluginProcessor::pEqLGainSlider, 3.0f);
        setParameter (p, PluginProcessor::pEqLMGainSlider, -2.0f);
        setParameter (p, PluginProcessor::pEqMHGainSlider, 5.0f);
        setParameter (p, PluginProcessor::pEqHGainSlider, -5.0f);
        setParameter (p, PluginProcessor::pHpfSlider, 2.0f);
        setParameter (p, PluginProcessor::pLpfSlider, 1.0f);
        setParameter (p, PluginProcessor::pPeakLowShelfSlider, 0.0f);
        setParameter (p, PluginProcessor::pEqGainXSlider, 1.0f);
        setParameter (p, PluginProcessor::pBiasSlider, 12.0f);
        setParameter (p, PluginProcessor::pOutputSlider, -6.0f);
        setParameter (p, PluginProcessor::pPhaseBtn, 1.0f);
    }

    // Outlines of every invisible click target (scale marks, lever labels) and the lever masks'
    // openings over the panel.
    juce::Image clickTargets (PluginEditor& editor)
    {
        auto image = snapshot (editor);
        juce::Graphics g (image);
        auto& gui = editor.gui;

        g.setColour (juce::Colours::cyan.withAlpha (0.9f));
        for (auto* steps : { &gui.lowFreqSteps, &gui.lowMidFreqSteps, &gui.midHighFreqSteps, &gui.highFreqSteps })
            for (auto* b : *steps)
                g.drawRect (b->getBounds(), 1);

        g.setColour (juce::Colours::magenta.withAlpha (0.9f));
        for (auto* steps : { &gui.lowGainSteps, &gui.lowMidGainSteps, &gui.midHighGainSteps, &gui.highGainSteps })
            for (auto* b : *steps)
                g.drawRect (b->getBounds(), 1);

        g.setColour (juce::Colours::yellow);
        for (auto* b : { &gui.lowShapePeakButton, &gui.lowShapeShelfButton, &gui.highShapePeakButton,
                         &gui.highShapeShelfButton, &gui.gainRangeTopButton, &gui.gainRangeLeftButton,
                         &gui.gainRangeBottomButton })
            g.drawRect (b->getBounds(), 1);

        g.setColour (juce::Colours::lime);
        for (auto* mask : { &gui.lowShapeMask, &gui.highShapeMask, &gui.gainRangeMask })
            g.drawRect (mask->getOpening() + mask->getPosition(), 1);
        return image;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kestrin-render-editor <output folder>\n";
        return 2;
    }

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("kestrin-render-editor-" + juce::String ((int) ::getpid()));
    home.deleteRecursively();
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    for (auto* name : { "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME" })
        ::unsetenv (name);

    const juce::File outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    outFolder.createDirectory();

    bool ok = true;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        {
            PluginProcessor p;
            p.prepareToPlay (96000.0, 512);   // the OS key shows from 88.2 kHz up

            auto editor = openEditor (p);
            editor->timerCallback (PluginEditor::aboutTimer);
            editor->gui.timerCallback (PluginGUI::refreshTimer);
            ok &= writePng (snapshot (*editor), outFolder.getChildFile ("editor-new-theme.png"));
            ok &= writePng (clickTargets (*editor), outFolder.getChildFile ("editor-click-targets.png"));

            editor->handleMenuResult (PluginEditor::aboutItem);
            editor->timerCallback (PluginEditor::aboutTimer);
            ok &= writePng (snapshot (*editor), outFolder.getChildFile ("editor-about.png"));
            closeEditor (p, editor);

            p.setEXTRAState (Globals::pOldThemeValue, Globals::pThemeBtn, Globals::pEXTRATree);
            dialIn (p);
            editor = openEditor (p);
            ok &= writePng (snapshot (*editor), outFolder.getChildFile ("editor-old-theme.png"));
            closeEditor (p, editor);

            p.setEXTRAState (Globals::pNewThemeValue, Globals::pThemeBtn, Globals::pEXTRATree);
            editor = openEditor (p, 1373);
            ok &= writePng (snapshot (*editor), outFolder.getChildFile ("editor-large.png"));
            closeEditor (p, editor);

            setParameter (p, PluginProcessor::pBypassBtn, 1.0f);
            editor = openEditor (p, 686);
            ok &= writePng (snapshot (*editor), outFolder.getChildFile ("editor-bypassed.png"));
            closeEditor (p, editor);
        }
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
