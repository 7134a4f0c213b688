#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

// Every embedded image and the font, with the geometry the drawing code relies on. The artwork
// generator draws from this table and the controls load from it.
namespace Resources
{
    enum class Id
    {
        panelNewTheme, panelOldTheme,
        knobRed, knobOrange, knobLightBlue, knobDarkBlue,
        leverLowShape, leverHighShape, leverGainRange,
        buttonLowPass800, buttonLowPass3k, buttonLowPass8k, buttonLowPass15k,
        buttonHighPass30, buttonHighPass50, buttonHighPass80, buttonHighPass120,
        lampYellow, lampGreen,
        keyOversampling, keyBoostEngine, keyCompare, keyCopy, keyTheme,
        labelMeterIn, labelMeterOut, tagSize, keyMenu,
        iconSave, iconSaveAs, arrowLeft, arrowRight,
        logo,
        numImages
    };

    struct ImageInfo
    {
        Id id;
        const char* fileName;   // under source/gui/resources
        int width, height;      // whole strip in pixels
        int frames;             // stacked vertically, frame 0 at the top
        const char* role;
    };

    constexpr int numImages = (int) Id::numImages;

    constexpr std::array<ImageInfo, (size_t) numImages> images {{
        { Id::panelNewTheme,     "panel_new_theme.png",     531, 1373,  1,   "panel background, new theme" },
        { Id::panelOldTheme,     "panel_old_theme.png",     531, 1373,  1,   "panel background, old theme (worn plate)" },
        { Id::knobRed,           "knob_red.png",            111, 15651, 141, "bias knob, minimum to maximum" },
        { Id::knobOrange,        "knob_orange.png",         111, 15651, 141, "output knob, minimum to maximum" },
        { Id::knobLightBlue,     "knob_light_blue.png",     111, 777,   7,   "band frequency knob, one frame per step" },
        { Id::knobDarkBlue,      "knob_dark_blue.png",      111, 1221,  11,  "band gain knob, one frame per step" },
        { Id::leverLowShape,     "lever_low_shape.png",     94,  308,   2,   "low band shape: shelf (down), bell (up)" },
        { Id::leverHighShape,    "lever_high_shape.png",    94,  308,   2,   "high band shape: shelf (down), bell (up)" },
        { Id::leverGainRange,    "lever_gain_range.png",    120, 471,   3,   "EQ gain multiplier: x .25, x .5, x 1" },
        { Id::buttonLowPass800,  "button_lpf_800.png",      95,  200,   2,   "low-pass 800, unlit and lit" },
        { Id::buttonLowPass3k,   "button_lpf_3k.png",       76,  200,   2,   "low-pass 3K, unlit and lit" },
        { Id::buttonLowPass8k,   "button_lpf_8k.png",       95,  200,   2,   "low-pass 8K, unlit and lit" },
        { Id::buttonLowPass15k,  "button_lpf_15k.png",      76,  200,   2,   "low-pass 15K, unlit and lit" },
        { Id::buttonHighPass30,  "button_hpf_30.png",       95,  200,   2,   "high-pass 30, unlit and lit" },
        { Id::buttonHighPass50,  "button_hpf_50.png",       76,  200,   2,   "high-pass 50, unlit and lit" },
        { Id::buttonHighPass80,  "button_hpf_80.png",       95,  200,   2,   "high-pass 80, unlit and lit" },
        { Id::buttonHighPass120, "button_hpf_120.png",      76,  200,   2,   "high-pass 120, unlit and lit" },
        { Id::lampYellow,        "lamp_yellow.png",         82,  192,   2,   "IN/OUT lamp, dark and lit" },
        { Id::lampGreen,         "lamp_green.png",          82,  192,   2,   "polarity lamp, dark and lit" },
        { Id::keyOversampling,   "key_os.png",              60,  76,    2,   "OS key, grey and gold" },
        { Id::keyBoostEngine,    "key_boost_engine.png",    48,  76,    2,   "boost engine (drift): STEP, SMOOTH" },
        { Id::keyCompare,        "key_compare_ab.png",      96,  76,    2,   "A B key: A lit, B lit" },
        { Id::keyCopy,           "key_copy.png",            64,  152,   4,   "copy key: to B grey, to B gold, to A grey, to A gold" },
        { Id::keyTheme,          "key_theme.png",           96,  76,    2,   "theme key: UI OLD, UI NEW" },
        { Id::labelMeterIn,      "label_meter_in.png",      75,  120,   2,   "input meter mode: RMS IN, PEAK IN" },
        { Id::labelMeterOut,     "label_meter_out.png",     75,  120,   2,   "output meter mode: RMS OUT, PEAK OUT" },
        { Id::tagSize,           "tag_size.png",            50,  48,    2,   "size tag, grey and white" },
        { Id::keyMenu,           "key_menu.png",            46,  76,    2,   "menu symbol, grey and gold" },
        { Id::iconSave,          "icon_save.png",           70,  76,    2,   "preset save, grey and gold" },
        { Id::iconSaveAs,        "icon_save_as.png",        70,  76,    2,   "preset save-as, grey and gold" },
        { Id::arrowLeft,         "arrow_left.png",          22,  76,    2,   "previous preset, grey and gold" },
        { Id::arrowRight,        "arrow_right.png",         22,  76,    2,   "next preset, grey and gold" },
        { Id::logo,              "logo.png",                512, 512,   1,   "maker's logo, transparent background" },
    }};

    constexpr const char* fontFileName = "Roboto-Medium.ttf";

    const ImageInfo& info (Id id);

    // The embedded bytes of a resource; null and 0 when the build has no such resource.
    const void* data (Id id, int& sizeInBytes);
    const void* fontData (int& sizeInBytes);

    // Decoded through the framework's image cache, so every control that loads a strip shares one
    // decoded image. A missing resource gives a null image.
    juce::Image loadImage (Id id);

    // The strip cut into `frameCount` frames of equal height, frame 0 at the top; the frames share
    // the strip's pixels.
    juce::Array<juce::Image> cutFrames (const juce::Image& strip, int frameCount);

    // The embedded font as a typeface (null when the build has no font).
    juce::Typeface::Ptr createTypeface();

    // Makes the embedded font the default sans-serif face of the given look-and-feel.
    void installDefaultTypeface (juce::LookAndFeel& lookAndFeel);
}
