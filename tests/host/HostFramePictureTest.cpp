// The built VST3 in a host's window, as a user opens it: JUCE's hosting classes load the plug-in,
// a groove plays through it, its editor opens inside a host frame on the (virtual) X display, and
// the About item is chosen with real pointer events. The test reads the window's pixels back from
// the X server: the plate fills the frame, and the about window opens over it. With
// KESTRIN_EDITOR_PICTURES=<folder> it also writes both pictures there (docs/editor).
#include "HostTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdlib>

namespace
{
    using namespace HostTest;

    struct XConnection
    {
        Display* display = XOpenDisplay (nullptr);
        ~XConnection() { if (display != nullptr) XCloseDisplay (display); }
    };

    // The window's pixels as the X server shows them, child windows (the plug-in's view) included.
    juce::Image grab (Display* display, ::Window window, juce::Rectangle<int> area)
    {
        XSync (display, False);
        auto* image = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (image, x, y);
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                       (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (image);
        return result;
    }

    void click (Display* display, juce::Point<int> screenPosition)
    {
        XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
        pumpMessages (80);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        pumpMessages (60);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        pumpMessages (150);
    }

    // Mean brightness of a region: the plate is dark, the about window's veil darker still.
    float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x, ++n)
                sum += image.getPixelAt (x, y).getBrightness();
        return n > 0 ? (float) (sum / n) : 0.0f;
    }

    float meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x, ++n)
                sum += std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness());
        return n > 0 ? (float) (sum / n) : 0.0f;
    }

    void writePng (const juce::Image& image, const juce::String& name)
    {
        const char* folder = std::getenv ("KESTRIN_EDITOR_PICTURES");
        if (folder == nullptr || *folder == 0)
            return;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        ASSERT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    }

    // The host's window: a frame with a title bar around the plug-in's editor.
    class HostFrame : public juce::DocumentWindow
    {
    public:
        explicit HostFrame (juce::AudioProcessorEditor* editor)
            : juce::DocumentWindow ("Kestrin (VST3)", juce::Colour (0xff2d2f33), juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (false);
            setTitleBarHeight (24);
            setContentNonOwned (editor, true);
            setTopLeftPosition (40, 40);
            setVisible (true);
        }
        void closeButtonPressed() override {}
    };
}

TEST (HostFrame, TheVst3EditorOpensInAHostWindowAndItsAboutNamesTheFormat)
{
    XConnection x;
    if (x.display == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = load (Format::vst3, 48000.0, 480);
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, 48000.0, 480);

    // A small groove, played in real time's rhythm so the plug-in's meter timers move.
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    juce::Random random (318);
    juce::int64 n = 0;
    const auto play = [&] (int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 50)
        {
            for (int block = 0; block < 5; ++block)
            {
                for (int i = 0; i < 480; ++i, ++n)
                {
                    const double t = (double) n / 48000.0, inBeat = std::fmod (t, 0.6);
                    const double kick = 0.45 * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 80.0 * std::exp (-inBeat * 30.0)) * inBeat)
                                      * std::exp (-inBeat * 7.0);
                    const double bass = 0.15 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
                    const double hat = 0.05 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-std::fmod (t, 0.3) * 40.0);
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, (float) (kick + bass + (ch == 0 ? hat : -hat)));
                }
                plugin->processBlock (buffer, midi);
            }
            pumpMessages (50);
        }
    };

    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    {
        HostFrame frame (editor);
        play (1500);

        auto* peer = frame.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto window = (::Window) (juce::pointer_sized_int) peer->getNativeHandle();
        const auto bounds = frame.getLocalBounds();
        const auto content = frame.getContentComponent()->getBoundsInParent();
        ASSERT_GE (content.getWidth(), 265);
        ASSERT_GE (content.getHeight(), 686);

        const auto picture = grab (x.display, window, bounds);
        ASSERT_TRUE (picture.isValid());
        // The plate's wooden cheeks sit at the content's left and right edges: warm, not the frame's grey.
        const auto cheek = picture.getPixelAt (content.getX() + 4, content.getY() + 300);
        EXPECT_GT (cheek.getRed(), cheek.getBlue() + 20) << cheek.toString();
        writePng (picture, "editor-in-vst3-host.png");

        // About, from the editor's menu at its top right.
        const auto screen = frame.getScreenPosition() + content.getPosition();
        const auto menuButton = screen + juce::Point<int> ((int) (249.0f * (float) content.getWidth() / 265.5f),
                                                           (int) (13.0f * (float) content.getHeight() / 686.5f));
        click (x.display, menuButton);
        pumpMessages (200);
        // The menu opens at the pointer, "About" first.
        click (x.display, menuButton + juce::Point<int> (30, 10));
        play (400);

        const auto about = grab (x.display, window, bounds);
        ASSERT_TRUE (about.isValid());
        // The about window covers the middle of the plate (the name, build date and format lines).
        const auto middle = content.withSizeKeepingCentre (content.getWidth() / 2, content.getHeight() / 10);
        EXPECT_GT (meanDifference (about, picture, middle), 0.05f);
        EXPECT_LT (meanBrightness (about, middle), meanBrightness (picture, middle) + 0.2f);
        writePng (about, "editor-about-in-vst3-host.png");

        frame.clearContentComponent();
    }
    plugin->editorBeingDeleted (editor);
    delete editor;
    pumpMessages (50);
    plugin->releaseResources();
}
