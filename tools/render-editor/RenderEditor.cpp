// Renders the editor into PNG files as users see it, with a signal playing through the processor so
// that the meters show real levels: both themes at the default size (1x) and at twice it (2x), a
// bypassed unit, the about window, the value read-outs, the invisible click targets over the
// printed scales, and a 1x crop of each knob's area (knobs/).
// Usage: kestrin-render-editor <output folder>
//
// The processor reads and writes its preset folder under HOME, so the tool points HOME at a
// temporary folder first and never touches the user's presets.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cmath>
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

    // A small groove (kick, bass, hats) at a mixing level: RMS around -16 dBFS, peaks near -5 dBFS.
    class Groove
    {
    public:
        explicit Groove (double rate) : sampleRate (rate) {}

        void fill (juce::AudioBuffer<float>& buffer)
        {
            const auto twoPi = juce::MathConstants<double>::twoPi;
            for (int i = 0; i < buffer.getNumSamples(); ++i, ++n)
            {
                const double t = (double) n / sampleRate, beat = 0.6;
                const double inBeat = std::fmod (t, beat), inEighth = std::fmod (t, beat * 0.5);
                kickPhase += twoPi * (45.0 + 110.0 * std::exp (-inBeat * 30.0)) / sampleRate;
                bassPhase += twoPi * ((int) (t / (4 * beat)) % 2 == 0 ? 55.0 : 41.2) / sampleRate;
                const double kick = 0.45 * std::sin (kickPhase) * std::exp (-inBeat * 7.0);
                const double bass = 0.16 * std::sin (bassPhase) * (0.6 + 0.4 * std::exp (-inEighth * 4.0));
                const double hat = 0.05 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-inEighth * 40.0);
                const double pad = 0.04 * std::sin (twoPi * 220.0 * t) + 0.03 * std::sin (twoPi * 277.2 * t);
                const auto left = (float) (kick + bass + hat + pad), right = (float) (kick + bass - hat + pad);
                buffer.setSample (0, i, left);
                if (buffer.getNumChannels() > 1)
                    buffer.setSample (1, i, right);
            }
        }

    private:
        double sampleRate;
        juce::int64 n = 0;
        double kickPhase = 0.0, bassPhase = 0.0;
        juce::Random random { 318 };
    };

    // Plays the groove through the processor in real time's rhythm: every 50 ms of audio, the
    // message loop runs for 50 ms, so the processor's meter timer and the editor's meters move as
    // they do in a host.
    void play (PluginProcessor& p, Groove& groove, double sampleRate, int milliseconds)
    {
        constexpr int blockSize = 480;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 50)
        {
            const int blocks = (int) (sampleRate * 0.05 / blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                groove.fill (buffer);
                p.processBlock (buffer, midi);
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
    }

    // The area of a knob with its printed scale and title, in design units.
    juce::Rectangle<float> knobArea (PanelLayout::Rect knob, bool stepped, PanelLayout::StepKind kind)
    {
        juce::Rectangle<float> area (knob.x, knob.y, knob.w, knob.h);
        if (stepped)
        {
            const int steps = kind == PanelLayout::StepKind::frequency ? PanelLayout::numFrequencySteps : PanelLayout::numGainSteps;
            for (int i = 0; i < steps; ++i)
            {
                const auto r = PanelLayout::stepButtonRect (knob, kind, i);
                area = area.getUnion ({ r.x, r.y, r.w, r.h });
            }
        }
        else
        {
            area = area.withTop (knob.y - 30.0f).expanded (12.0f, 0.0f);
        }
        return area.expanded (3.0f);
    }

    juce::Image crop (const juce::Image& editorImage, juce::Rectangle<float> designArea)
    {
        const float scale = (float) editorImage.getWidth() / PanelLayout::designWidth;
        const auto area = (designArea * scale).getSmallestIntegerContainer().getIntersection (editorImage.getBounds());
        return editorImage.getClippedImage (area).createCopy();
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
            constexpr double rate = 96000.0;   // the OS key shows from 88.2 kHz up
            PluginProcessor p;
            p.setRateAndBufferSizeDetails (rate, 480);
            p.prepareToPlay (rate, 480);
            Groove groove (rate);
            const auto write = [&] (const juce::Image& image, const juce::String& name)
            {
                ok &= writePng (image, outFolder.getChildFile (name));
            };

            // A fresh state with a signal playing, at the default size: the about window over it.
            auto editor = openEditor (p, 686);
            editor->timerCallback (PluginEditor::aboutTimer);
            editor->gui.timerCallback (PluginGUI::refreshTimer);
            play (p, groove, rate, 1500);
            snapshot (*editor);

            editor->handleMenuResult (PluginEditor::aboutItem);
            editor->timerCallback (PluginEditor::aboutTimer);
            write (snapshot (*editor), "editor-about.png");
            closeEditor (p, editor);

            // A characteristic setting in both themes, at 1x and 2x.
            dialIn (p);
            for (const bool oldTheme : { false, true })
            {
                p.setEXTRAState (oldTheme ? Globals::pOldThemeValue : Globals::pNewThemeValue, Globals::pThemeBtn, Globals::pEXTRATree);
                const juce::String theme (oldTheme ? "old" : "new");
                for (const int height : { 686, 1373 })
                {
                    editor = openEditor (p, height);
                    play (p, groove, rate, 1000);
                    const auto image = snapshot (*editor);
                    write (image, "editor-" + theme + "-theme" + (height > 686 ? "-2x" : "") + ".png");

                    if (height == 686)
                    {
                        // What a buyer sees of each knob at the default size, pixel for pixel.
                        const auto knobs = outFolder.getChildFile ("knobs");
                        knobs.createDirectory();
                        const char* bandNames[4] = { "low", "low-mid", "mid-high", "high" };
                        write (crop (image, knobArea (PanelLayout::biasSlider, false, {})), "knobs/" + theme + "-bias.png");
                        write (crop (image, knobArea (PanelLayout::outputSlider, false, {})), "knobs/" + theme + "-output.png");
                        for (int band = 0; band < 4; ++band)
                        {
                            write (crop (image, knobArea (PanelLayout::frequencyKnobs[(size_t) band], true, PanelLayout::StepKind::frequency)),
                                   "knobs/" + theme + "-" + bandNames[band] + "-frequency.png");
                            write (crop (image, knobArea (PanelLayout::gainKnobs[(size_t) band], true, PanelLayout::StepKind::gain)),
                                   "knobs/" + theme + "-" + bandNames[band] + "-gain.png");
                        }
                    }
                    closeEditor (p, editor);
                }
            }

            // Value read-outs shown (as while pointing at the bias knob and turning a gain knob),
            // and the click targets over the print, at 2x where the outlines can be told apart.
            p.setEXTRAState (Globals::pNewThemeValue, Globals::pThemeBtn, Globals::pEXTRATree);
            editor = openEditor (p, 686);
            play (p, groove, rate, 500);
            snapshot (*editor);
            for (auto* slider : { &editor->gui.biasSlider, &editor->gui.outputSlider, &editor->gui.highGainSlider, &editor->gui.lowMidGainSlider })
                for (auto* child : slider->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (child))
                    {
                        label->setAlpha (1.0f);
                        // A value being typed into the output's read-out.
                        if (slider == &editor->gui.outputSlider)
                        {
                            label->showEditor();
                            if (auto* entry = label->getCurrentTextEditor())
                                entry->setText ("-3.5", false);
                        }
                    }
            write (snapshot (*editor), "editor-readouts.png");
            closeEditor (p, editor);

            // The tooltip of the low band's frequency knob, as it shows under the pointer.
            editor = openEditor (p, 686);
            play (p, groove, rate, 300);
            {
                auto& knob = editor->gui.lowFreqSlider;
                const auto at = knob.getScreenPosition() + juce::Point<int> (knob.getWidth() / 2, knob.getHeight() / 2);
                snapshot (*editor);
                // Taken at once: with no real pointer over the knob, the window's timer would hide the tip.
                editor->tooltipWindow.displayTip (at, editor->tooltipWindow.getTipFor (knob));
                write (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), "editor-tooltip.png");
                editor->tooltipWindow.hideTip();
            }
            closeEditor (p, editor);

            editor = openEditor (p, 1373);
            play (p, groove, rate, 300);
            write (clickTargets (*editor), "editor-click-targets.png");
            closeEditor (p, editor);

            setParameter (p, PluginProcessor::pBypassBtn, 1.0f);
            editor = openEditor (p, 686);
            play (p, groove, rate, 1500);
            write (snapshot (*editor), "editor-bypassed.png");
            closeEditor (p, editor);
        }
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
