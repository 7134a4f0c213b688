#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "Globals.h"
#include "PresetFiles.h"
#include "StateBlob.h"

#include <optional>

namespace PresetTest
{
    // Points HOME at a fresh temporary folder (and drops the XDG overrides), so that the documents
    // folder, and with it the preset folder, resolves inside it; restores everything afterwards.
    class TemporaryHome
    {
    public:
        TemporaryHome();
        ~TemporaryHome();

        const juce::File& folder() const noexcept   { return home; }

    private:
        juce::File home;
        std::optional<juce::String> previousHome;
        juce::StringPairArray previousXdg;

        JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
    };

    // A minimal preset state: a K318 root with one parameter node and the given extra entries.
    std::unique_ptr<juce::XmlElement> makeState (float lowGain = 0.0f);
    juce::XmlElement* addExtra (juce::XmlElement& root, const juce::String& key, const juce::var& value);

    void writeBlob (const juce::File& file, const juce::XmlElement& xml);
    void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);
    juce::MemoryBlock readBytes (const juce::File& file);

    // Every EXTRA child whose id is key (ignoring case), in document order.
    juce::Array<juce::XmlElement*> extrasWithId (juce::XmlElement& root, const juce::String& key);

    juce::StringArray fileNames (const juce::Array<juce::File>& files);

    // Each test gets its own home, hence its own, initially missing, preset folder.
    class PresetFolderTest : public ::testing::Test
    {
    protected:
        TemporaryHome home;
        juce::File folder = PresetFiles::presetFolder();

        juce::File preset (const juce::String& name) const   { return folder.getChildFile (name + Globals::PresetExtention); }

        void SetUp() override
        {
            ASSERT_TRUE (folder.isAChildOf (home.folder())) << folder.getFullPathName();
        }
    };
}
