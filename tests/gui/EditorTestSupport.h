#pragma once

#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "../presets/PresetTestSupport.h"

// A processor in its own temporary home (so its own preset folder) and an editor on it.
namespace EditorTest
{
    inline void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    inline void setParameter (PluginProcessor& p, const juce::String& id, float value)
    {
        auto* parameter = p.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float parameterValue (PluginProcessor& p, const juce::String& id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    // Whether any window on the desktop is of type T and has the given name.
    template <typename T>
    T* findDesktopWindow (const juce::String& name)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<T*> (desktop.getComponent (i)))
                if (window->getName() == name)
                    return window;
        return nullptr;
    }

    // Dismisses a window opened modally with deletion on dismissal, and lets it go.
    inline void dismiss (juce::Component* window)
    {
        if (window != nullptr)
            window->exitModalState (0);
        pump (50);
    }

    class Fixture : public ::testing::Test
    {
    protected:
        PresetTest::TemporaryHome home;
        juce::File presetFolder = PresetFiles::presetFolder();
        std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
        std::unique_ptr<PluginEditor> editor;

        PluginEditor& openEditor()
        {
            closeEditor();
            editor = std::make_unique<PluginEditor> (*processor);
            pump (20);
            GuiTest::paint (*editor);   // the first paint binds every companion to its control
            return *editor;
        }

        void closeEditor()
        {
            if (editor != nullptr)
            {
                processor->editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        PluginGUI& gui()                 { return editor->gui; }
        PresetManagerGui& presetBar()    { return editor->gui.presetBar; }

        juce::File preset (const juce::String& name) const { return presetFolder.getChildFile (name + Globals::PresetExtention); }

        // A preset file made from the processor's current state, with a low band gain.
        void writePreset (const juce::String& name, float lowGain)
        {
            const auto before = parameterValue (*processor, PluginProcessor::pEqLGainSlider);
            setParameter (*processor, PluginProcessor::pEqLGainSlider, lowGain);
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            ASSERT_TRUE (PresetFiles::writePresetFile (preset (name), state));
            setParameter (*processor, PluginProcessor::pEqLGainSlider, before);
        }

        void TearDown() override
        {
            closeEditor();
            pump (10);
            processor.reset();
        }
    };
}
