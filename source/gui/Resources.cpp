/*
 * Finds the bytes of each embedded image and of the font by scanning the generated resource list
 * for an entry whose original file name matches the table in the header. Builds without binary
 * data get null and size 0. data() resolves every image once, into a static table, on its first
 * call. loadImage, cutFrames, createTypeface and installDefaultTypeface build on data() and
 * fontData().
 */
#include "Resources.h"

#if KESTRIN_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

namespace Resources
{
    namespace
    {
        // The generated arrays carry mangled names; the original file name ties them to the table.
        const void* findEmbedded (const char* fileName, int& sizeInBytes)
        {
            // Zeroed first, so a failed search or a build without embedded data reports size 0
            // alongside nullptr.
            sizeInBytes = 0;
           #if KESTRIN_HAS_BINARY_DATA
            for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            {
                const char* name = BinaryData::namedResourceList[i];
                if (juce::String (BinaryData::getNamedResourceOriginalFilename (name)) == fileName)
                    return BinaryData::getNamedResource (name, sizeInBytes);
            }
           #else
            juce::ignoreUnused (fileName);
           #endif
            return nullptr;
        }
    }

    const ImageInfo& info (Id id)
    {
        // Out-of-range ids are clamped to the first or last entry, so a cast value never indexes
        // past the table; (Id) 40, for example, gives the logo's entry.
        return images[(size_t) juce::jlimit (0, numImages - 1, (int) id)];
    }

    const void* data (Id id, int& sizeInBytes)
    {
        // Looked up once per resource: the table of pointers never changes during a run.
        struct Entry { const void* data = nullptr; int size = 0; };
        // The lambda runs only on the first call, doing one linear scan per image; every later
        // call just indexes the array.
        static const auto entries = []
        {
            std::array<Entry, (size_t) numImages> e {};
            for (size_t i = 0; i < e.size(); ++i)
                e[i].data = findEmbedded (images[i].fileName, e[i].size);
            return e;
        }();

        const auto& entry = entries[(size_t) juce::jlimit (0, numImages - 1, (int) id)];
        sizeInBytes = entry.size;
        return entry.data;
    }

    const void* fontData (int& sizeInBytes)
    {
        // Unlike data(), the font is not cached, so each call scans the resource list again.
        return findEmbedded (fontFileName, sizeInBytes);
    }

    juce::Image loadImage (Id id)
    {
        int size = 0;
        if (const void* bytes = data (id, size))
            return juce::ImageCache::getFromMemory (bytes, size);
        return {};
    }

    juce::Array<juce::Image> cutFrames (const juce::Image& strip, int frameCount)
    {
        juce::Array<juce::Image> frames;
        if (! strip.isValid() || frameCount <= 0)
            return frames;

        const int frameHeight = strip.getHeight() / frameCount;
        for (int i = 0; i < frameCount; ++i)
            frames.add (strip.getClippedImage ({ 0, i * frameHeight, strip.getWidth(), frameHeight }));
        return frames;
    }

    juce::Typeface::Ptr createTypeface()
    {
        int size = 0;
        if (const void* bytes = fontData (size))
            return juce::Typeface::createSystemTypefaceFor (bytes, (size_t) size);
        return {};
    }

    void installDefaultTypeface (juce::LookAndFeel& lookAndFeel)
    {
        if (auto typeface = createTypeface())
            lookAndFeel.setDefaultSansSerifTypeface (typeface);
    }
}
