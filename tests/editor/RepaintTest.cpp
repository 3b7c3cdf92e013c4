// What the open panel repaints while audio plays. The meters, the side-chain chip's lamp, the
// readout's fade and knobs moved by automation each invalidate only their own pictures, and a
// window that repaints only what the meters and switches invalidate shows exactly the pixels of
// one that repaints everything, at scale 1 and scaled.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "editor/Panel.h"
#include "editor/PluginEditor.h"

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace
{
using Editor = velmar::VelmarTwinAudioProcessorEditor;

// Stands in for the window's list of areas to repaint: records every area the editor invalidates,
// in the editor's coordinates, which is what the windowing system receives from it.
class InvalidatedAreas : public juce::CachedComponentImage
{
public:
    explicit InvalidatedAreas (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area.getIntersection (owner.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> take()
    {
        auto taken = areas;
        areas.clear();
        return taken;
    }

private:
    juce::Component& owner;
    juce::RectangleList<int> areas;
};

// "" when the two images hold the same pixels, else where the first difference lies.
std::string firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return "images of different sizes or formats";

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) == 0)
            continue;
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
            {
                std::ostringstream s;
                s << "pixel (" << x << ", " << y << ") is " << db.getPixelColour (x, y).toString()
                  << ", a whole repaint gives " << da.getPixelColour (x, y).toString();
                return s.str();
            }
    }
    return {};
}

class PanelRepaints : public ::testing::Test
{
protected:
    void open (float scale)
    {
        editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (juce::roundToInt (1656.0f * scale), juce::roundToInt (271.0f * scale));
        editor->setVisible (true);
        recorder = new InvalidatedAreas (*editor);
        editor->setCachedComponentImage (recorder); // the editor owns it from here

        for (auto* child : editor->getPresetBar().getChildren())
            if (auto* chip = dynamic_cast<velmar::SidechainChip*> (child))
                sidechainChip = chip;
        ASSERT_NE (sidechainChip, nullptr);
    }

    // The whole window painted from scratch.
    juce::Image paintWhole()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    }

    // What the window does with its repaint list: clear those areas and paint the panel into them
    // alone, leaving every other pixel as it was.
    void paintInvalidated (juce::Image& image, const juce::RectangleList<int>& areas)
    {
        if (areas.isEmpty())
            return;
        for (const auto& r : areas)
            image.clear (r);
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        editor->paintEntireComponent (g, true);
    }

    // Starts a window showing the panel as it is, with nothing left to repaint.
    void startWindow()
    {
        recorder->take();
        window = paintWhole();
    }

    // Repaints in the window what `change` invalidated; "" when the window then shows what a
    // whole repaint shows, else where it differs.
    std::string repaintAfter (const std::function<void()>& change)
    {
        change();
        paintInvalidated (window, recorder->take());
        return firstDifference (paintWhole(), window);
    }

    void resetParameters()
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        setSwitch ("link", false);
    }

    // An area of the faceplate (or of any other child) as the window sees it.
    juce::Rectangle<int> onWindow (juce::Component& from, juce::Rectangle<int> area)
    {
        return editor->getLocalArea (&from, area.toFloat()).getSmallestIntegerContainer();
    }

    juce::Rectangle<int> onWindow (juce::Rectangle<int> faceplateArea)
    {
        return onWindow (editor->getFaceplate(), faceplateArea);
    }

    void setPlain (const juce::String& id, float plain)
    {
        auto& p = *processor.getParameterState().getParameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    void setSwitch (const juce::String& id, bool on)
    {
        processor.getParameterState().getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    void publish (float grA, float grB, float gateA, float gateB)
    {
        processor.getMeterFeed().channels[0].gainReductionDb = grA;
        processor.getMeterFeed().channels[1].gainReductionDb = grB;
        processor.getMeterFeed().channels[0].gateGain = gateA;
        processor.getMeterFeed().channels[1].gateGain = gateB;
    }

    velmar::VelmarTwinAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    InvalidatedAreas* recorder = nullptr;
    velmar::SidechainChip* sidechainChip = nullptr;
    juce::Image window;
};

} // namespace

//==============================================================================
TEST_F (PanelRepaints, MetersRepaintedInPartShowTheSamePixelsAsRepaintedWhole)
{
    struct Step
    {
        const char* what;
        void (*change) (velmar::LedState&);
    };

    // Each step changes what the lamps show from the step before, as a run of meter ticks does.
    const Step steps[] = {
        { "gates switched on and open",
          [] (velmar::LedState& s) {
              s.gateEnabled = { true, true };
          } },
        { "a hit: 13 dB on A, 7 dB on B",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 13.0f, 7.0f };
          } },
        { "falling",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 11.8f, 5.8f };
          } },
        { "falling further",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 9.8f, 3.8f };
          } },
        { "a harder hit: 31 dB on A",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 31.0f, 2.0f };
          } },
        { "gates closing",
          [] (velmar::LedState& s) {
              s.gateGain = { 0.6f, 0.3f };
          } },
        { "gate A moved less than its tolerance, along with B's meter",
          [] (velmar::LedState& s) {
              s.gateGain[0] = 0.605f;
              s.gainReductionDb[1] = 4.5f;
          } },
        { "gate A nearly open (its red layer drops out), B shut",
          [] (velmar::LedState& s) {
              s.gateGain = { 0.99f, 0.0f };
          } },
        { "link on", [] (velmar::LedState& s) { s.linkOn = true; } },
        { "both gates off",
          [] (velmar::LedState& s) {
              s.gateEnabled = { false, false };
          } },
        { "link off, gate B on",
          [] (velmar::LedState& s) {
              s.linkOn = false;
              s.gateEnabled[1] = true;
          } },
        { "power off", [] (velmar::LedState& s) { s.powerOn = false; } },
        { "hits while power is off",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 20.0f, 20.0f };
              s.gateGain = { 0.2f, 0.2f };
          } },
        { "power on", [] (velmar::LedState& s) { s.powerOn = true; } },
        { "settling",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 12.0f, 0.5f };
              s.gateGain = { 1.0f, 1.0f };
          } },
        { "at rest",
          [] (velmar::LedState& s) {
              s.gainReductionDb = { 0.0f, 0.0f };
          } },
    };

    for (const auto scale : { 1.0f, 0.6f, 1.37f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        resetParameters();
        open (scale);
        auto& leds = editor->getLedLayer();
        velmar::LedState shown;
        leds.show (shown);
        startWindow();

        for (const auto& step : steps)
        {
            step.change (shown);
            ASSERT_EQ (repaintAfter ([&] { leds.show (shown); }), "") << "after: " << step.what;
        }
        editor.reset();
    }
}

// The same through the editor's own meter ticks, with the switches moved through their parameters
// so that the controls and chips bound to them repaint too. At scale 1 only: scaled, a control
// that repaints itself resamples the faceplate under it span by span, which the framework does a
// shade differently from a whole repaint, with or without the meters.
TEST_F (PanelRepaints, AtScaleOneTicksAndSwitchesRepaintedInPartShowTheSamePixels)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float dt = 0.016f;
    };

    const Step steps[] = {
        { "gates switched on and open",
          [this] {
              setPlain ("gate_A", -40.0f);
              setPlain ("gate_B", -35.0f);
          } },
        { "a hit: 13 dB on A, 7 dB on B", [this] { publish (13.0f, 7.0f, 1.0f, 1.0f); } },
        { "falling", [this] { publish (0.0f, 0.0f, 1.0f, 1.0f); }, 0.03f },
        { "falling further", [] {}, 0.05f },
        { "gates closing", [this] { publish (0.0f, 0.0f, 0.6f, 0.3f); }, 0.0f },
        { "link on: both lamps follow A", [this] { setSwitch ("link", true); } },
        { "gate A off while linked", [this] { setPlain ("gate_A", -70.0f); } },
        { "link off", [this] { setSwitch ("link", false); } },
        { "power off", [this] { setSwitch ("power", false); } },
        { "hits while power is off", [this] { publish (20.0f, 20.0f, 0.2f, 0.2f); } },
        { "power on", [this] { setSwitch ("power", true); } },
        { "silence", [this] { publish (0.0f, 0.0f, 1.0f, 1.0f); }, 0.1f },
        { "silence, at rest", [] {}, 0.1f },
    };

    resetParameters();
    open (1.0f);
    publish (0.0f, 0.0f, 1.0f, 1.0f);
    editor->tick (0.0f);
    startWindow();

    for (const auto& step : steps)
        ASSERT_EQ (repaintAfter ([&] {
                       step.change();
                       editor->tick (step.dt);
                   }),
                   "")
            << "after: " << step.what;
}

//==============================================================================
TEST_F (PanelRepaints, AMeterStepRepaintsOnlyTheLampsWhosePictureChanged)
{
    resetParameters();
    open (1.0f);
    setPlain ("gate_A", -40.0f);
    publish (0.0f, 0.0f, 1.0f, 1.0f);
    editor->tick (0.0f);
    recorder->take();

    // Each lamp's picture with its halo, as the window sees it. Besides them only the panel's
    // rightmost column may be touched, so that every painted area ends where a whole one does.
    const auto ladder = [this] (int ch, int i) { return onWindow (velmar::Panel::ladderLedArea (ch, i)); };
    const auto gateLamp = [this] (int ch) { return onWindow (velmar::Panel::gateLampArea (ch)); };
    const auto rightEdge = onWindow ({ velmar::Panel::width - 1, 0, 1, velmar::Panel::height });

    const auto expectOnly = [this, rightEdge] (std::initializer_list<juce::Rectangle<int>> lamps) {
        const auto areas = recorder->take();
        juce::RectangleList<int> allowed (rightEdge);
        for (const auto& lamp : lamps)
        {
            EXPECT_TRUE (areas.containsRectangle (lamp)) << lamp.toString() << " not repainted";
            allowed.add (lamp);
        }
        for (const auto& r : areas)
            EXPECT_TRUE (allowed.containsRectangle (r)) << r.toString() << " repainted as well";
        EXPECT_LE (areas.getBounds().getHeight(), allowed.getBounds().getHeight());
    };

    // A steady signal, or drifts too small to see, repaint nothing.
    publish (0.0f, 0.0f, 1.0f, 1.0f);
    editor->tick (0.016f);
    EXPECT_TRUE (recorder->take().isEmpty());

    // 5 dB on A lights its 4, 2 and 1: those three lamps and nothing else.
    publish (5.0f, 0.0f, 1.0f, 1.0f);
    editor->tick (0.016f);
    expectOnly ({ ladder (0, 8), ladder (0, 9), ladder (0, 10) });

    // The meter moves, but no lamp crosses a threshold: a new state and no repaint.
    publish (5.5f, 0.0f, 1.0f, 1.0f);
    editor->tick (0.0f);
    EXPECT_FLOAT_EQ (editor->getLedLayer().state.gainReductionDb[0], 5.5f);
    EXPECT_TRUE (recorder->take().isEmpty());

    // A falls past 4 while B rises past 1: one lamp on each channel.
    publish (3.5f, 1.0f, 1.0f, 1.0f);
    editor->tick (0.05f);
    expectOnly ({ ladder (0, 8), ladder (1, 10) });

    // The gate gain cross-fades: only that gate's lamp.
    publish (3.5f, 1.0f, 0.5f, 1.0f);
    editor->tick (0.0f);
    expectOnly ({ gateLamp (0) });

    // A gate that is switched off shows nothing whatever its gain: no repaint.
    publish (3.5f, 1.0f, 0.5f, 0.2f);
    editor->tick (0.0f);
    EXPECT_TRUE (recorder->take().isEmpty());
}

TEST_F (PanelRepaints, EveryOtherTimerRepaintsOnlyItsOwnPicture)
{
    resetParameters();
    open (1.0f);
    editor->tick (0.0f);
    auto& readout = editor->getReadout();
    auto& chip = *sidechainChip;
    const auto chipHeight = chip.getHeight();

    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<juce::Rectangle<int>()> allowed; // on the window; empty: nothing may repaint
    };
    auto* thresholdA = editor->getFaceplate().getChildComponent (0);
    const Case cases[] = {
        { "side chain internal: the chip's timer", [&chip] { chip.timerCallback(); },
          [] { return juce::Rectangle<int>(); } },
        { "side chain external: the lamp pulses",
          [this, &chip] {
              setSwitch ("scExternal", true);
              recorder->take(); // the switch itself redraws the whole chip
              chip.timerCallback();
          },
          [this, &chip, chipHeight] {
              return onWindow (chip, { 0, 0, chipHeight, chipHeight });
          } },
        { "readout fading", [&readout] { readout.fadeAt (readout.getShownAtMs() + 1400.0); },
          [this, &readout] { return onWindow (readout.getBounds()); } },
        { "knob moved by automation", [this] { setPlain ("threshold_A", 3.0f); },
          [this, thresholdA] { return onWindow (thresholdA->getBounds()); } },
    };

    readout.show ("STEREO LINK off", { 829, 254 });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        recorder->take();
        c.change();
        const auto areas = recorder->take();
        const auto allowed = c.allowed();
        if (allowed.isEmpty())
        {
            EXPECT_TRUE (areas.isEmpty()) << areas.getBounds().toString();
            continue;
        }
        EXPECT_FALSE (areas.isEmpty());
        EXPECT_TRUE (allowed.contains (areas.getBounds()))
            << areas.getBounds().toString() << " outside " << allowed.toString();
    }
}
