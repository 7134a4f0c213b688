#include "LayoutCheck.h"
#include "PanelLayout.h"
#include "PlatePrint.h"

#include <cmath>
#include <tuple>

using namespace juce;
namespace L = PanelLayout;

namespace Art
{
    namespace
    {
        constexpr float u = (float) L::pixelsPerUnit;
        Rectangle<float> px (L::Rect r) { return { r.x * u, r.y * u, r.w * u, r.h * u }; }

        enum class Kind { text, readout, meterWindow, gridFrame, knobTicks, knobSkirt, artwork, clickTarget, resizeGrip };

        const char* nameOf (Kind k)
        {
            switch (k)
            {
                case Kind::text:        return "printed text";
                case Kind::readout:     return "read-out";
                case Kind::meterWindow: return "meter window";
                case Kind::gridFrame:   return "grid frame";
                case Kind::knobTicks:   return "knob ticks";
                case Kind::knobSkirt:   return "knob";
                case Kind::artwork:     return "control artwork";
                case Kind::clickTarget: return "click target";
                case Kind::resizeGrip:  return "resize grip";
            }
            return "";
        }

        // A rectangle, or a circle when radius > 0 (centre at the rectangle's centre).
        struct Item
        {
            Kind kind;
            String what, owner;
            Rectangle<float> area;
            float radius = 0.0f;
        };

        // Which kinds must keep clear of which. Text and click targets may overlap: every target
        // lies on its own label. Knobs count by their skirt (which takes the clicks) and their ticks
        // (which text keeps clear of), not by their control rectangles. The fixed rectangles of the
        // controls themselves (grids, lamps, keys) meet only in their images' transparent margins
        // and are not checked against each other.
        bool mustKeepClear (const Item& x, const Item& y)
        {
            const auto a = x.kind, b = y.kind;
            if (a == Kind::clickTarget && b == Kind::clickTarget && x.what == "control" && y.what == "control")
                return false;
            auto pair = [a, b] (Kind x, Kind y) { return (a == x && b == y) || (a == y && b == x); };
            return pair (Kind::text, Kind::text) || pair (Kind::text, Kind::readout) || pair (Kind::text, Kind::meterWindow)
                || pair (Kind::text, Kind::gridFrame) || pair (Kind::text, Kind::knobTicks) || pair (Kind::text, Kind::artwork)
                || pair (Kind::readout, Kind::gridFrame) || pair (Kind::readout, Kind::meterWindow)
                || pair (Kind::readout, Kind::clickTarget) || pair (Kind::readout, Kind::artwork) || pair (Kind::readout, Kind::readout)
                || pair (Kind::meterWindow, Kind::gridFrame) || pair (Kind::meterWindow, Kind::artwork)
                || pair (Kind::clickTarget, Kind::clickTarget) || pair (Kind::clickTarget, Kind::knobSkirt)
                || pair (Kind::readout, Kind::knobSkirt)
                || pair (Kind::resizeGrip, Kind::text) || pair (Kind::resizeGrip, Kind::artwork) || pair (Kind::resizeGrip, Kind::clickTarget);
        }

        bool circleHitsRect (Point<float> c, float r, Rectangle<float> rect)
        {
            const float nx = jlimit (rect.getX(), rect.getRight(), c.x), ny = jlimit (rect.getY(), rect.getBottom(), c.y);
            return std::hypot (c.x - nx, c.y - ny) < r;
        }

        bool collide (const Item& a, const Item& b)
        {
            if (a.radius > 0.0f && b.radius > 0.0f)
                return a.area.getCentre().getDistanceFrom (b.area.getCentre()) < a.radius + b.radius;
            if (a.radius > 0.0f) return circleHitsRect (a.area.getCentre(), a.radius, b.area);
            if (b.radius > 0.0f) return circleHitsRect (b.area.getCentre(), b.radius, a.area);
            return a.area.intersects (b.area);
        }

        String describe (const Item& i)
        {
            const auto r = i.area / u;
            return String (nameOf (i.kind)) + " " + i.what.quoted() + " of " + i.owner + " at ("
                 + String (r.getX(), 1) + ", " + String (r.getY(), 1) + ", " + String (r.getWidth(), 1) + " x "
                 + String (r.getHeight(), 1) + ")";
        }

        std::vector<Item> collectItems()
        {
            std::vector<Item> items;
            // Printed text keeps a one-pixel margin (at the editor's default size) to everything.
            for (const auto& t : plateTexts())
                items.push_back ({ Kind::text, t.text, t.owner, inkBounds (t).expanded (2.0f) });
            for (const auto& t : controlLegends())
                items.push_back ({ Kind::text, t.text, t.owner, inkBounds (t).expanded (2.0f) });

            for (const auto& line : gridFrameLines())
                items.push_back ({ Kind::gridFrame, "frame", "filter grids", line });
            for (bool input : { false, true })
                items.push_back ({ Kind::meterWindow, input ? "input" : "output", "meter", meterWindow (input) });

            const std::pair<L::Rect, const char*> continuous[] { { L::biasSlider, "bias" }, { L::outputSlider, "output" } };
            for (const auto& [knob, name] : continuous)
            {
                items.push_back ({ Kind::readout, "value", name, px (L::fractionOf (knob, L::continuousReadout)) });
                const Point<float> c (knob.x + knob.w * 0.5f, knob.y + knob.h * 0.5f * 0.74f);
                items.push_back ({ Kind::knobTicks, "ticks", name, Rectangle<float> (c.x * u, c.y * u, 0, 0), L::tickOuterRadius * u });
                items.push_back ({ Kind::knobSkirt, "skirt", name, Rectangle<float> (c.x * u, c.y * u, 0, 0), L::knobSkirtRadius * u });
            }

            const char* freqNames[4] = { "lowFreq", "lowMidFreq", "midHighFreq", "highFreq" };
            const char* gainNames[4] = { "lowGain", "lowMidGain", "midHighGain", "highGain" };
            for (int band = 0; band < 4; ++band)
            {
                const std::pair<L::Rect, L::StepKind> knobs[] { { L::frequencyKnobs[(size_t) band], L::StepKind::frequency },
                                                                { L::gainKnobs[(size_t) band], L::StepKind::gain } };
                for (const auto& [knob, kind] : knobs)
                {
                    const String name = kind == L::StepKind::frequency ? freqNames[band] : gainNames[band];
                    const auto c = L::knobFaceCentre (knob, kind) * u;
                    // Text keeps clear of the ticks; click targets only of the skirt, which the knob takes.
                    items.push_back ({ Kind::knobTicks, "ticks", name, Rectangle<float> (c.x, c.y, 0, 0), L::tickOuterRadius * u });
                    items.push_back ({ Kind::knobSkirt, "skirt", name, Rectangle<float> (c.x, c.y, 0, 0), L::knobSkirtRadius * u });
                    const int steps = kind == L::StepKind::frequency ? L::numFrequencySteps : L::numGainSteps;
                    for (int i = 0; i < steps; ++i)
                    {
                        const auto r = L::stepButtonRect (knob, kind, i);
                        items.push_back ({ Kind::clickTarget, "step " + String (i), name, px (r) });
                    }
                    if (kind == L::StepKind::gain)
                        items.push_back ({ Kind::readout, "value", name, px (L::fractionOf (knob, L::gainReadout)) });
                }
            }

            // The levers take presses only through their masks' openings and on their label targets.
            // Their artwork: the shape symbols and the lever, or the lever alone (the gain range
            // lever's legends are checked as text).
            constexpr L::Fractions shapeLeverArt { 0.3f, 0.04f, 0.4f, 0.72f }, gainRangeLeverArt { 0.48f, 0.22f, 0.27f, 0.52f };
            const std::tuple<L::Rect, const char*, L::Fractions, L::Fractions> levers[] {
                { L::highShapeSlider, "highShape", L::shapeLeverOpening, shapeLeverArt },
                { L::lowShapeSlider, "lowShape", L::shapeLeverOpening, shapeLeverArt },
                { L::gainRangeSlider, "gainRange", L::gainRangeLeverOpening, gainRangeLeverArt } };
            for (const auto& [rect, name, opening, art] : levers)
            {
                items.push_back ({ Kind::artwork, "image", name, px (L::fractionOf (rect, art)) });
                items.push_back ({ Kind::clickTarget, "lever", name, px (L::fractionOf (rect, opening)) });
            }

            // Controls that take clicks and show artwork.
            const std::pair<L::Rect, const char*> controls[] {
                { L::highPassSlider, "highPass" }, { L::lowPassSlider, "lowPass" },
                { L::meterModeOutButton, "meterModeOut" }, { L::meterModeInButton, "meterModeIn" },
                { L::compareButton, "compare" }, { L::copyButton, "copy" }, { L::boostEngineButton, "boostEngine" },
                { L::oversamplingButton, "oversampling" }, { L::themeButton, "theme" },
                { L::presetBar, "presetBar" }, { L::menuButton, "menu" } };
            for (const auto& [rect, name] : controls)
            {
                const bool printedLegendKey = String (name).startsWith ("meterMode");
                items.push_back ({ Kind::clickTarget, "control", name, px (rect) });
                if (! printedLegendKey)   // the meter mode keys are printed legends, checked as text
                    items.push_back ({ Kind::artwork, "image", name, px (rect) });
            }
            // The size tag: what shows of it is what takes its presses; the window's resize grip
            // (always on top, the same size in pixels at any window size) keeps clear of it at the
            // default size, where it is largest in proportion.
            const auto tag = px (L::fractionOf (L::sizeButton, L::sizeTagArtwork));
            items.push_back ({ Kind::clickTarget, "tag", "size", tag });
            items.push_back ({ Kind::artwork, "image", "size", tag });
            const float grip = (float) L::resizeGripSize;
            items.push_back ({ Kind::resizeGrip, "corner", "editor",
                               px (L::Rect { L::designWidth - grip, L::designHeight - grip, grip, grip }) });

            // The lamps: a round bezel in the upper part of the image, the legend printed below.
            for (const auto& [rect, name] : { std::pair<L::Rect, const char*> { L::inOutButton, "inOut" }, { L::polarityButton, "polarity" } })
            {
                items.push_back ({ Kind::clickTarget, "control", name, px (rect) });
                const Point<float> c ((rect.x + rect.w * 0.5f) * u, (rect.y + 18.0f) * u);
                items.push_back ({ Kind::artwork, "lamp", name, Rectangle<float> (c.x, c.y, 0, 0), 13.5f * u });
            }

            const std::pair<L::Rect, const char*> labelTargets[] {
                { L::highShapePeakButton, "highShape" }, { L::highShapeShelfButton, "highShape" },
                { L::lowShapePeakButton, "lowShape" }, { L::lowShapeShelfButton, "lowShape" },
                { L::gainRangeTopButton, "gainRange" }, { L::gainRangeLeftButton, "gainRange" }, { L::gainRangeBottomButton, "gainRange" } };
            for (const auto& [rect, name] : labelTargets)
                items.push_back ({ Kind::clickTarget, "label", name, px (rect) });
            return items;
        }
    }

    std::vector<String> findLayoutCollisions()
    {
        const auto items = collectItems();
        std::vector<String> collisions;
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = i + 1; j < items.size(); ++j)
            {
                const auto& a = items[i];
                const auto& b = items[j];
                // A control's own artwork carries its own legends and label targets.
                const bool ownArtwork = a.owner == b.owner
                                     && (a.kind == Kind::artwork || b.kind == Kind::artwork || a.what == "control" || b.what == "control"
                                         || a.what == "lever" || b.what == "lever");
                if (ownArtwork || ! mustKeepClear (a, b))
                    continue;
                if (collide (a, b))
                    collisions.push_back (describe (a) + " overlaps " + describe (b));
            }
        return collisions;
    }
}
