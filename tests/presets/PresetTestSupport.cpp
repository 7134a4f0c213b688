/*
 * Implements the preset test helpers. TemporaryHome points HOME at a unique temporary folder and
 * unsets the XDG variables, saving both first so that its destructor can restore them. Small free
 * functions build minimal preset XML, write and read files, and collect EXTRA entries. A gtest
 * global environment keeps one TemporaryHome alive for the whole binary, and each PresetFolderTest
 * nests its own home on top of it.
 */
#include "PresetTestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace PresetTest
{
    namespace
    {
        // Saved and then unset, so none of them can redirect folder lookup away from the temporary
        // HOME.
        const char* const xdgVariables[] { "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME" };

        // Returns nullopt for an unset variable, so it can be told apart from one set to an empty
        // string; values are read as UTF-8.
        std::optional<juce::String> environmentValue (const char* name)
        {
            if (const char* value = std::getenv (name))
                return juce::String (juce::CharPointer_UTF8 (value));
            return std::nullopt;
        }
    }

    TemporaryHome::TemporaryHome()
    {
        // Unique per process and call: ctest may run many of these binaries side by side.
        const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // Draws names from the process id plus a random 64-bit hex number until one is not taken.
        do
            home = tmp.getChildFile ("kestrin-home-" + juce::String ((int) ::getpid()) + "-"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        while (home.exists());
        home.createDirectory();

        previousHome = environmentValue ("HOME");
        for (auto* name : xdgVariables)
            if (auto value = environmentValue (name))
                previousXdg.set (name, *value);

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        for (auto* name : xdgVariables)
            ::unsetenv (name);
    }

    TemporaryHome::~TemporaryHome()
    {
        if (previousHome)
            ::setenv ("HOME", previousHome->toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        // Only variables that were set before get set again; the rest stay unset, because the
        // constructor unset them all.
        for (auto& name : previousXdg.getAllKeys())
            ::setenv (name.toRawUTF8(), previousXdg[name].toRawUTF8(), 1);

        // Removes the home with everything written under it, including the preset folder.
        home.deleteRecursively();
    }

    std::unique_ptr<juce::XmlElement> makeState (float lowGain)
    {
        // A root tagged with the plugin's preset-file name and one PARAM for the low EQ gain; the
        // default lowGain of 0 matches that parameter's default.
        auto root = std::make_unique<juce::XmlElement> (Globals::PluginNameInPresetFile);
        auto* param = root->createNewChildElement ("PARAM");
        param->setAttribute ("id", "qx_k318_eq_lgain_sldr");
        param->setAttribute ("value", lowGain);
        return root;
    }

    juce::XmlElement* addExtra (juce::XmlElement& root, const juce::String& key, const juce::var& value)
    {
        auto* entry = root.createNewChildElement (Globals::pEXTRATree);
        entry->setAttribute ("id", key);
        // Stored through var::toString, so an int 7 is written as "7" and strings stay as they
        // are.
        entry->setAttribute ("value", value.toString());
        return entry;
    }

    void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // An empty block is not required to succeed here; the file is created empty afterwards, so
        // even a zero-byte preset exists on disk.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()) || bytes.isEmpty());
        if (bytes.isEmpty())
            ASSERT_TRUE (file.create() && file.existsAsFile());
    }

    void writeBlob (const juce::File& file, const juce::XmlElement& xml)
    {
        writeBytes (file, StateBlob::encode (xml));
    }

    juce::MemoryBlock readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    juce::Array<juce::XmlElement*> extrasWithId (juce::XmlElement& root, const juce::String& key)
    {
        juce::Array<juce::XmlElement*> found;
        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (Globals::pEXTRATree)
                 && child->getStringAttribute ("id").equalsIgnoreCase (key))
                found.add (child);
        return found;
    }

    juce::StringArray fileNames (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (auto& file : files)
            names.add (file.getFileName());
        return names;
    }

    // Processors built anywhere in this test binary resolve their preset folder through HOME:
    // keep the whole run away from the real documents folder.
    struct IsolatedHomeEnvironment : ::testing::Environment
    {
        // Created before any test runs; a test's own TemporaryHome later restores HOME to this
        // folder, not to the real one.
        void SetUp() override      { home = std::make_unique<TemporaryHome>(); }
        void TearDown() override   { home.reset(); }

        std::unique_ptr<TemporaryHome> home;
    };

    // Registered during static initialisation; gtest takes ownership of the environment.
    [[maybe_unused]] ::testing::Environment* const isolatedHome = ::testing::AddGlobalTestEnvironment (new IsolatedHomeEnvironment);
}
