/*
 * Builds and draws the about panel. The constructor fixes the link, version text and build date
 * and loads the logo. resized places the link near the bottom edge. paint fills a translucent
 * rounded panel, stretches the logo into a square near the top and fits the about text into the
 * lower part. Text size scales with panel height through getTextHeight.
 */
#include "VersionWindowGui.h"
#include "PluginProcessor.h"
#include "Resources.h"

namespace
{
    // "Mmm dd yyyy" from the compiler, with the day's padding space removed.
    juce::String compiledDate()
    {
        return juce::StringArray::fromTokens (juce::String (__DATE__), " ", {}).joinIntoString (" ").trim()
                   .replace ("  ", " ");
    }

    // Keeps what follows "://" and drops trailing slashes, giving the link's visible label; an
    // address without "://" gives an empty label.
    juce::String addressWithoutScheme (const juce::String& url)
    {
        return url.fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
    }
}

VersionWindowGui::VersionWindowGui (PluginProcessor& p)
    : AudioProcessorEditor (p),
      // The address is given at construction: assigning a URL later copies its empty post data
      // through a null pointer inside the framework (undefined behaviour the sanitizers stop at).
      webLink (addressWithoutScheme (Globals::MakerWebAddress), juce::URL (Globals::MakerWebAddress)),
      versionText (Globals::VersionString),
      buildDate (compiledDate()),
      processor (p)
{
    // setSize also lays out the link through resized.
    setSize (designWidth, designHeight);
    logoImage = Resources::loadImage (Resources::Id::logo);
    addAndMakeVisible (webLink);
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = (int) (0.6f * (float) W), h = (int) (0.07f * (float) H);
    // The link is 60% of the width and 7% of the height, centred at 95% of the height; at 500 ×
    // 250 that is 300 × 17 at (100, 229).
    webLink.setBounds ((int) (0.5f * (float) W) - w / 2, (int) (0.95f * (float) H) - h / 2, w, h);
}

juce::String VersionWindowGui::getAboutText() const
{
    // The system name is cut to its first seven characters.
    return Globals::ProjectName + " v" + versionText + "\n\n"
         + "Build date: " + buildDate + "\n\n"
         + juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType) + " plug-in for "
         + juce::SystemStats::getOperatingSystemName().substring (0, 7);
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();

    g.setColour (juce::Colours::black);
    g.setOpacity (0.8f);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.02f * W);
    g.setOpacity (1.0f);

    g.setFont (juce::Font (getTextHeight(), juce::Font::plain));
    g.setColour (juce::Colours::white);

    if (logoImage.isValid() && ! logoImage.getBounds().isEmpty())
    {
        // Square side is 30% of the width, centred at 15% of the height.
        const float L = 0.3f * W;
        g.drawImage (logoImage, { 0.5f * W - L / 2.0f, 0.15f * H - L / 2.0f, L, L },
                     juce::RectanglePlacement::stretchToFit);
    }

    const int textHeight = juce::jmin (getHeight(), (int) (0.8f * H));
    // At most 10 lines, and no horizontal squeezing (minimum scale 1.0).
    g.drawFittedText (getAboutText(), 0, getHeight() - textHeight, getWidth(), textHeight,
                      juce::Justification::centred, 10, 1.0f);
}
