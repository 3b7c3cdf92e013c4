// The whole panel opened on a real processor: the window's size and scale, where every control sits
// and what it is bound to, what it says in its tooltip, the stacking of the layers, the meters'
// ballistics, and closing the window while a pop-up of the preset strip is still open.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "editor/Panel.h"
#include "editor/PluginEditor.h"

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using Editor = velmar::VelmarTwinAudioProcessorEditor;

const juce::Identifier uiScale { "uiScale" };

// The framework is built without modal loops: timers, clicks and modal callbacks are delivered by
// dispatching the queued messages one at a time.
void runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// Without a window manager the virtual display lacks atoms such as WM_STATE, and Xlib ends the
// process on the first request that names one; a host keeps going, and so does this test.
void tolerateX11Errors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

class EditorFrame : public ::testing::Test
{
protected:
    std::unique_ptr<Editor> open()
    {
        return std::unique_ptr<Editor> (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
    }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        return *processor.getParameterState().getParameter (id);
    }

    void setPlain (const juce::String& id, float plain)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    void setSwitch (const juce::String& id, bool on) { param (id).setValueNotifyingHost (on ? 1.0f : 0.0f); }

    juce::var storedScale() const { return processor.getParameterState().state.getProperty (uiScale); }

    velmar::VelmarTwinAudioProcessor processor;
};
} // namespace

//==============================================================================
TEST_F (EditorFrame, OpensAtTheStoredScaleClampedToItsLimitsWithoutRewritingIt)
{
    struct Case
    {
        juce::var stored;
        int width, height;
    };
    const Case cases[] = {
        { {}, 1656, 271 }, // a fresh instance
        { 1.0, 1656, 271 },       { 1.25, 2070, 339 }, // 338.75 rounds up
        { 0.3, 994, 163 }, // below the smallest scale
        { 2.0, 2650, 434 }, // above the largest
        { 0.6, 994, 163 },        { 1.6, 2650, 434 },
        { "garbage", 1656, 271 }, // unreadable text opens at the natural size, never clamped from 0
        { "nan", 1656, 271 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString().toStdString());
        if (c.stored.isVoid())
            processor.getParameterState().state.removeProperty (uiScale, nullptr);
        else
            processor.getParameterState().state.setProperty (uiScale, c.stored, nullptr);

        auto editor = open();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);

        // Opening a project must not mark it changed.
        EXPECT_TRUE (storedScale() == c.stored) << storedScale().toString();
    }
}

TEST_F (EditorFrame, ResizingKeepsTheAspectRatioWithinTheLimitsAndSavesTheScale)
{
    auto editor = open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1656.0 / 271.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 994);
    EXPECT_EQ (constrainer->getMinimumHeight(), 163);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2650);
    EXPECT_EQ (constrainer->getMaximumHeight(), 434);

    // Where the corner is dragged to, as the framework's corner resizer asks the constrainer.
    const juce::Rectangle<int> drags[] = { { 0, 0, 2000, 340 }, { 0, 0, 1200, 100 }, { 0, 0, 500, 90 },
                                           { 0, 0, 4000, 900 }, { 0, 0, 1400, 271 }, { 0, 0, 1656, 600 } };
    for (const auto& r : drags)
    {
        SCOPED_TRACE (r.toString().toStdString());
        constrainer->setBoundsForComponent (editor.get(), r, false, false, true, true);

        const auto w = editor->getWidth(), h = editor->getHeight();
        EXPECT_GE (w, 994);
        EXPECT_LE (w, 2650);
        EXPECT_GE (h, 163);
        EXPECT_LE (h, 434);
        EXPECT_NEAR ((double) h, (double) w * 271.0 / 1656.0, 1.0);
        EXPECT_FLOAT_EQ ((float) static_cast<double> (storedScale()), (float) w / 1656.0f);
    }

    // The host's own resize path.
    editor->setSize (2484, 406);
    EXPECT_FLOAT_EQ ((float) static_cast<double> (storedScale()), 1.5f);

    // The next window opens where this one was left (406.5 rounds to even).
    editor.reset();
    editor = open();
    EXPECT_EQ (editor->getWidth(), 2484);
    EXPECT_EQ (editor->getHeight(), 406);
}

TEST_F (EditorFrame, ThePanelIsScaledAsAWholeWithTheStripOverlappingTheFaceplateTop)
{
    auto editor = open();
    auto& faceplate = editor->getFaceplate();
    auto& bar = editor->getPresetBar();

    for (const auto width : { 1656, 2070, 994, 2650 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, juce::roundToInt ((float) width * 271.0f / 1656.0f));
        const auto s = (float) width / 1656.0f;

        // The children keep their logical sizes; only the transforms follow the window.
        EXPECT_EQ (faceplate.getBounds(), juce::Rectangle<int> (0, 0, 1656, 256));
        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 1656, 41));
        EXPECT_EQ (faceplate.getTransform(), juce::AffineTransform (s, 0.0f, 0.0f, 0.0f, s, 15.0f * s));
        EXPECT_EQ (bar.getTransform(), juce::AffineTransform::scale (s));

        const auto plateCorner = editor->getLocalPoint (&faceplate, juce::Point<float> (1656.0f, 256.0f));
        EXPECT_NEAR (plateCorner.x, (float) width, 0.01f);
        EXPECT_NEAR (plateCorner.y, 271.0f * s, 0.01f);
    }
}

//==============================================================================
namespace
{
enum class Kind
{
    knob,
    gateKnob,
    toggle
};

struct Control
{
    juce::Rectangle<int> bounds;
    const char* parameter;
    Kind kind;
    const char* tooltip; // null: none
};

const char* const gateTip = "GATE threshold (Off ... -10 dBu). Alt/Option-drag sets the gate Rate (20 ms ... 2 s)";
const char* const compTip = "COMP/LIMIT: lit = compressor in, dark = bypassed";
const char* const peakTip = "PEAK/RMS: lit = Peak detection (Attack and Release active), dark = RMS (automatic timing)";
const char* const hardTip = "HARD/SOFT knee: lit = hard knee, dark = soft knee";
const char* const linkTip =
    "STEREO LINK (lit = on): A and B move together (turn either channel's controls) and either channel triggers both";

// The faceplate's controls, bottom to top: .5 centres round to even (ratio A 278, attack A 354,
// release B 98).
const Control faceplateControls[] = {
    { { 202, 95, 60, 60 }, "threshold_A", Kind::knob, nullptr },
    { { 278, 96, 60, 60 }, "ratio_A", Kind::knob, nullptr },
    { { 354, 96, 60, 60 }, "attack_A", Kind::knob, nullptr },
    { { 428, 96, 60, 60 }, "release_A", Kind::knob, nullptr },
    { { 508, 96, 60, 60 }, "output_A", Kind::knob, nullptr },
    { { 727, 96, 60, 60 }, "gate_A", Kind::gateKnob, gateTip },
    { { 588, 106, 36, 40 }, "comp_A", Kind::toggle, compTip },
    { { 630, 106, 36, 40 }, "peak_A", Kind::toggle, peakTip },
    { { 673, 106, 36, 40 }, "hard_A", Kind::toggle, hardTip },
    { { 892, 96, 60, 60 }, "threshold_B", Kind::knob, nullptr },
    { { 972, 96, 60, 60 }, "ratio_B", Kind::knob, nullptr },
    { { 1048, 96, 60, 60 }, "attack_B", Kind::knob, nullptr },
    { { 1127, 98, 60, 60 }, "release_B", Kind::knob, nullptr },
    { { 1208, 98, 60, 60 }, "output_B", Kind::knob, nullptr },
    { { 1452, 98, 60, 60 }, "gate_B", Kind::gateKnob, gateTip },
    { { 1290, 106, 36, 40 }, "comp_B", Kind::toggle, compTip },
    { { 1336, 106, 36, 40 }, "peak_B", Kind::toggle, peakTip },
    { { 1380, 106, 36, 40 }, "hard_B", Kind::toggle, hardTip },
    { { 811, 140, 36, 40 }, "link", Kind::toggle, linkTip },
    { { 115, 107, 38, 66 }, "power", Kind::toggle, nullptr },
};
constexpr int numControls = (int) std::size (faceplateControls);
} // namespace

TEST_F (EditorFrame, EveryControlSitsAtItsPrintedPlaceInStackingOrderAndIsBoundToItsParameter)
{
    auto editor = open();
    auto& faceplate = editor->getFaceplate();
    ASSERT_EQ (faceplate.getNumChildComponents(), numControls + 2);

    for (int i = 0; i < numControls; ++i)
    {
        const auto& c = faceplateControls[i];
        SCOPED_TRACE (c.parameter);
        auto* child = faceplate.getChildComponent (i);
        EXPECT_TRUE (child->isVisible());
        EXPECT_EQ (child->getBounds(), c.bounds);
        auto& p = param (c.parameter);

        if (c.kind == Kind::toggle)
        {
            auto* toggle = dynamic_cast<velmar::ImageToggle*> (child);
            ASSERT_NE (toggle, nullptr);
            for (const auto on : { true, false, true })
            {
                p.setValueNotifyingHost (on ? 1.0f : 0.0f);
                EXPECT_EQ (toggle->getToggleState(), on);
            }
            continue;
        }

        auto* knob = dynamic_cast<velmar::ChromeKnob*> (child);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (dynamic_cast<velmar::GateKnob*> (child) != nullptr, c.kind == Kind::gateKnob);
        EXPECT_EQ (knob->getTitle(), p.getName (32));

        for (const auto normalised : { 0.0f, 0.37f, 1.0f })
        {
            p.setValueNotifyingHost (normalised);
            EXPECT_NEAR (knob->getValue(), p.convertFrom0to1 (p.getValue()), 1e-4);
        }

        // A double click returns to the default; the bubble says what the host would show.
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_NEAR (knob->getDoubleClickReturnValue(), p.convertFrom0to1 (p.getDefaultValue()), 1e-4);
        for (const auto normalised : { 0.0f, 0.5f, 0.9f })
        {
            const auto plain = p.convertFrom0to1 (normalised);
            EXPECT_EQ (knob->getTextFromValue (plain), p.getText (p.convertTo0to1 (plain), 32));
        }
    }

    // The lamps and the readout lie above every control and let every click through to it.
    auto* leds = faceplate.getChildComponent (numControls);
    auto* readout = faceplate.getChildComponent (numControls + 1);
    EXPECT_EQ (leds, &editor->getLedLayer());
    EXPECT_EQ (readout, &editor->getReadout());
    EXPECT_EQ (leds->getBounds(), juce::Rectangle<int> (0, 0, 1656, 256));
    for (auto* overlay : { leds, readout })
    {
        bool self = true, children = true;
        overlay->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        EXPECT_TRUE (overlay->isVisible());
    }
    EXPECT_EQ (faceplate.getComponentAt (757, 126), faceplate.getChildComponent (5)); // gate A under the lamps

    // The window itself: the faceplate, the strip drawn over its top, and the tooltips above both.
    ASSERT_GE (editor->getNumChildComponents(), 3);
    EXPECT_EQ (editor->getChildComponent (0), &faceplate);
    EXPECT_EQ (editor->getChildComponent (1), &editor->getPresetBar());
    int tooltipWindows = 0;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
        {
            ++tooltipWindows;
            EXPECT_TRUE (child->isAlwaysOnTop());
        }
    EXPECT_EQ (tooltipWindows, 1);
}

TEST_F (EditorFrame, TooltipsAndTitlesSayWhatEachControlDoes)
{
    auto editor = open();
    auto& faceplate = editor->getFaceplate();

    for (int i = 0; i < numControls; ++i)
    {
        const auto& c = faceplateControls[i];
        SCOPED_TRACE (c.parameter);
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (faceplate.getChildComponent (i));
        ASSERT_NE (client, nullptr);
        EXPECT_EQ (client->getTooltip(), juce::String (c.tooltip != nullptr ? c.tooltip : ""));
    }
    EXPECT_EQ (faceplate.getChildComponent (numControls - 1)->getTitle(), "Power");

    // The strip's chips: side-chain first, link last, the link chip's text following the switch.
    auto& bar = editor->getPresetBar();
    velmar::SidechainChip* sidechain = nullptr;
    velmar::LinkChip* link = nullptr;
    for (auto* child : bar.getChildren())
    {
        if (auto* s = dynamic_cast<velmar::SidechainChip*> (child))
            sidechain = s;
        if (auto* l = dynamic_cast<velmar::LinkChip*> (child))
            link = l;
    }
    ASSERT_NE (sidechain, nullptr);
    ASSERT_NE (link, nullptr);
    EXPECT_TRUE (sidechain->isVisible() && link->isVisible());
    EXPECT_LT (sidechain->getRight(), bar.getPartArea (velmar::PresetBar::previousArrow).getX());
    EXPECT_EQ (link->getRight(), 1636);

    setSwitch ("link", true);
    EXPECT_EQ (link->getTooltip(),
               "Stereo link: ON. Channels A and B work as a stereo pair: turn a control on either "
               "channel and the other follows, and either channel triggers both.");
    setSwitch ("link", false);
    EXPECT_EQ (link->getTooltip(),
               "Stereo link: OFF. Channels A and B are independent (dual mono). Switching it on "
               "copies channel A's settings onto channel B.");
}

//==============================================================================
TEST_F (EditorFrame, MetersRiseAtOnceAndFallAtFortyDecibelsPerSecond)
{
    auto& feed = processor.getMeterFeed().channels[0];
    feed.gainReductionDb = 12.0f;
    auto editor = open();
    const auto& shown = editor->getLedLayer().state;
    EXPECT_FLOAT_EQ (shown.gainReductionDb[0], 12.0f); // the window opens showing the current value

    struct Step
    {
        float published, dt, displayed;
    };
    const Step steps[] = {
        { 20.0f, 0.016f, 20.0f }, // a rise shows at once
        { 0.0f, 0.25f, 10.0f },   { 0.0f, 0.125f, 5.0f }, { 7.0f, 0.0f, 7.0f }, // a new peak above the falling display
        { 0.0f, 0.5f, 0.0f }, // never below what is published
    };
    for (const auto& s : steps)
    {
        feed.gainReductionDb = s.published;
        editor->tick (s.dt);
        EXPECT_NEAR (shown.gainReductionDb[0], s.displayed, 1e-4) << s.published << " after " << s.dt;
        EXPECT_FLOAT_EQ (shown.gainReductionDb[1], 0.0f);
    }
}

TEST_F (EditorFrame, AStalledOrBackwardClockMovesTheMetersByAtMostOneTenthOfASecond)
{
    auto& feed = processor.getMeterFeed().channels[1];
    feed.gainReductionDb = 20.0f;
    auto editor = open();
    feed.gainReductionDb = 0.0f;
    const auto& shown = editor->getLedLayer().state;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    editor->tickAt (now + 2000.0); // two seconds late: 0.1 s, 4 dB
    EXPECT_NEAR (shown.gainReductionDb[1], 16.0f, 1e-4);
    editor->tickAt (now - 5000.0); // the counter stepped back: nothing moves
    EXPECT_NEAR (shown.gainReductionDb[1], 16.0f, 1e-4);
    editor->tickAt (now - 5000.0 + 50.0);
    EXPECT_NEAR (shown.gainReductionDb[1], 14.0f, 1e-4);
}

TEST_F (EditorFrame, TheLampsChangeOnlyWhenTheChangeWouldShow)
{
    auto& feed = processor.getMeterFeed().channels[0];
    feed.gainReductionDb = 10.0f;
    auto editor = open();
    const auto& shown = editor->getLedLayer().state;

    feed.gainReductionDb = 10.04f; // too small to see: the layer keeps its state
    editor->tick (0.0f);
    EXPECT_FLOAT_EQ (shown.gainReductionDb[0], 10.0f);
    feed.gainReductionDb = 10.08f; // the drift passed the tolerance
    editor->tick (0.0f);
    EXPECT_FLOAT_EQ (shown.gainReductionDb[0], 10.08f);

    feed.gateGain = 0.995f;
    editor->tick (0.0f);
    EXPECT_FLOAT_EQ (shown.gateGain[0], 1.0f);
    feed.gateGain = 0.5f;
    editor->tick (0.0f);
    EXPECT_FLOAT_EQ (shown.gateGain[0], 0.5f);
}

TEST_F (EditorFrame, LampsFollowPowerLinkAndTheGateSwitches)
{
    auto editor = open();
    const auto& shown = editor->getLedLayer().state;

    struct Case
    {
        bool power, link;
        float gateA, gateB;
        bool lampA, lampB;
    };
    const Case cases[] = {
        { true, false, -20.0f, -70.0f, true, false },
        { true, false, -70.0f, -30.0f, false, true },
        { true, false, -69.99f, -69.9f, false, true }, // Off reaches up to -69.99
        { true, true, -20.0f, -70.0f, true, true }, // linked: both follow channel A
        { true, true, -70.0f, -20.0f, false, false },
        { false, true, -20.0f, -20.0f, true, true }, // power off changes only what is drawn
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.power << c.link << " " << c.gateA << " " << c.gateB);
        setSwitch ("power", c.power);
        setSwitch ("link", c.link);
        setPlain ("gate_A", c.gateA);
        setPlain ("gate_B", c.gateB);
        editor->tick (0.016f);
        EXPECT_EQ (shown.powerOn, c.power);
        EXPECT_EQ (shown.linkOn, c.link);
        EXPECT_EQ (shown.gateEnabled[0], c.lampA);
        EXPECT_EQ (shown.gateEnabled[1], c.lampB);
    }
}

//==============================================================================
TEST_F (EditorFrame, OnlyAClickOnTheLinkButtonReportsItInTheReadout)
{
    setSwitch ("link", false);
    auto editor = open();
    auto& readout = editor->getReadout();
    auto* linkButton = dynamic_cast<velmar::ImageToggle*> (editor->getFaceplate().getChildComponent (18));
    ASSERT_NE (linkButton, nullptr);
    auto& button = *linkButton;
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (811, 140, 36, 40));

    // Changes from the host or the strip's chip flip the button without a word.
    setSwitch ("link", true);
    setSwitch ("link", false);
    EXPECT_TRUE (button.getToggleState() == false);
    EXPECT_TRUE (readout.getText().isEmpty());

    const auto click = [&button] {
        const juce::Point<float> centre (18.0f, 20.0f);
        const auto e = velmar::test::mouseEvent (button, centre, centre);
        static_cast<juce::Component&> (button).mouseDown (e);
        static_cast<juce::Component&> (button).mouseUp (e);
    };

    for (const auto* expected : { "STEREO LINK: A and B move together", "STEREO LINK off" })
    {
        click();
        EXPECT_EQ (readout.getText(), expected);
        EXPECT_EQ (param ("link").getValue() > 0.5f, button.getToggleState());
        // Below the button, centred on it.
        EXPECT_EQ (readout.getBounds().getCentreX(), 829);
        EXPECT_EQ (readout.getY(), 224);
        EXPECT_EQ (readout.getBottom(), 250);
    }

    const auto before = readout.getShownAtMs();
    setSwitch ("link", true);
    EXPECT_EQ (readout.getShownAtMs(), before);
}

TEST_F (EditorFrame, TheGateKnobsReportAtTheirTopCentre)
{
    auto editor = open();
    auto& faceplate = editor->getFaceplate();
    const int gateKnobs[] = { 5, 14 };
    for (const auto index : gateKnobs)
    {
        auto* knob = dynamic_cast<velmar::GateKnob*> (faceplate.getChildComponent (index));
        ASSERT_NE (knob, nullptr);
        ASSERT_TRUE (knob->onReadout != nullptr);
        knob->onReadout ("GATE RATE 50 ms");
        const auto& readout = editor->getReadout();
        EXPECT_EQ (readout.getText(), "GATE RATE 50 ms");
        EXPECT_NEAR (readout.getBounds().getCentreX(), knob->getX() + knob->getWidth() / 2, 1);
        EXPECT_EQ (readout.getBottom(), knob->getY() - 4);
    }
}

//==============================================================================
TEST_F (EditorFrame, ClosingTheWindowLeavesTheProcessorWithoutAnEditorAndReopensAsLeft)
{
    for (const auto width : { 1200, 2400 })
    {
        auto editor = open();
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        editor->setSize (width, juce::roundToInt ((float) width * 271.0f / 1656.0f));
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);

        editor = open();
        EXPECT_EQ (editor->getWidth(), width);
    }
}

TEST_F (EditorFrame, ClosingTheWindowWithTheSaveDialogOrTheMenuOpenDoesNotCrash)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    tolerateX11Errors();

    auto* modal = juce::ModalComponentManager::getInstance();
    for (const auto menu : { false, true })
    {
        SCOPED_TRACE (menu ? "menu" : "save dialog");
        auto editor = open();
        auto& bar = editor->getPresetBar();
        const auto current = processor.getPresetManager().getCurrent();

        if (menu)
            bar.showMenu();
        else
            bar.showSaveDialog();
        ASSERT_EQ (modal->getNumModalComponents(), 1);

        editor.reset();
        runMessagesUntil ([modal] { return modal->getNumModalComponents() == 0; }, 2000);
        runMessagesUntil ([] { return false; }, 200); // late results find nothing to act on
        EXPECT_EQ (modal->getNumModalComponents(), 0);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_EQ (processor.getPresetManager().getCurrent(), current);
    }
}

//==============================================================================
TEST_F (EditorFrame, WithoutAStoredScaleOpensAtTheLargestScaleUpToNaturalThatFitsTheScreen)
{
    struct Case
    {
        juce::var stored;
        juce::Rectangle<int> userArea;
        float scale;
    };
    const Case cases[] = {
        { {}, { 0, 0, 1920, 1040 }, 1.0f }, // room to spare: natural, never larger
        { {}, { 0, 0, 1366, 740 }, (1366.0f - 16.0f) / 1656.0f }, // a laptop: the width less the host's frame
        { {}, { 1920, 0, 1536, 824 }, (1536.0f - 16.0f) / 1656.0f }, // a second screen's own width
        { {}, { 0, 0, 800, 600 }, 0.6f }, // smaller than the smallest panel: the smallest
        { {}, {}, 1.0f }, // no display at all
        { 1.25, { 0, 0, 1366, 740 }, 1.25f }, // a stored scale is the user's: kept
        { 0.3, { 0, 0, 1366, 740 }, 0.6f },
        { "garbage", { 0, 0, 1366, 740 }, 1.0f }, // an unreadable one opens at the natural size as before
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString().toStdString() + " on " + c.userArea.toString().toStdString());
        EXPECT_FLOAT_EQ (Editor::openingScale (c.stored, c.userArea), c.scale);
    }
}

// The zoom menu offers only the steps whose window fits the screen the panel is on: a 125 %
// window (2070 pixels wide) ran off a 1920-pixel screen, channel B's gate with it.
TEST_F (EditorFrame, TheZoomMenuDisablesStepsLargerThanTheScreen)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        std::vector<int> fitting;
    };
    const Case cases[] = {
        { { 0, 0, 1920, 1040 }, { 60, 75, 100 } },
        { { 1920, 0, 2560, 1400 }, { 60, 75, 100, 125 } }, // a second screen's own size
        { { 0, 0, 2666, 514 }, { 60, 75, 100, 125, 160 } }, // the largest window and the frame, exactly
        { { 0, 0, 2665, 1400 }, { 60, 75, 100, 125 } },
        { { 0, 0, 1366, 740 }, { 60, 75 } },
        { { 0, 0, 800, 600 }, { 60 } }, // smaller than the smallest panel: the smallest still
        { {}, { 60, 75, 100, 125, 160 } }, // no display at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.userArea.toString().toStdString());
        std::vector<int> fitting;
        for (const auto percent : Editor::zoomPercents)
            if (Editor::zoomFits (percent, c.userArea))
                fitting.push_back (percent);
        EXPECT_EQ (fitting, c.fitting);
    }
}

TEST_F (EditorFrame, AWindowOfOtherProportionsShowsTheWholePanelCentredOnTheMarginColour)
{
    auto editor = open();
    auto& faceplate = editor->getFaceplate();
    const auto margin = juce::Colour (Editor::marginColour);

    struct Case
    {
        int width, height;
    };
    // A window manager's forced size, a tall one, one past the largest panel and one below the
    // smallest (drawn smaller rather than cut).
    for (const auto& c : { Case { 1900, 315 }, Case { 1656, 400 }, Case { 3000, 500 }, Case { 800, 200 } })
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        editor->setSize (c.width, c.height);
        const auto s = editor->getPanelScale();
        EXPECT_FLOAT_EQ (s, juce::jmin ((float) c.width / 1656.0f, (float) c.height / 271.0f, 2650.0f / 1656.0f));

        // The faceplate's corners and the strip's top edge land inside the window, centred.
        const auto topLeft = editor->getLocalPoint (&editor->getPresetBar(), juce::Point<float>());
        const auto bottomRight = editor->getLocalPoint (&faceplate, juce::Point<float> (1656.0f, 256.0f));
        EXPECT_GE (topLeft.x, 0.0f);
        EXPECT_GE (topLeft.y, 0.0f);
        EXPECT_LE (bottomRight.x, (float) c.width + 0.01f);
        EXPECT_LE (bottomRight.y, (float) c.height + 0.01f);
        EXPECT_NEAR (bottomRight.x - topLeft.x, 1656.0f * s, 0.01f);
        EXPECT_NEAR (bottomRight.y - topLeft.y, 271.0f * s, 0.01f);
        EXPECT_NEAR (topLeft.x, (float) c.width - bottomRight.x, 1.0f);
        EXPECT_NEAR (topLeft.y, (float) c.height - bottomRight.y, 1.5f); // a height's pixel of slack

        // The margin is the panel's dark colour; the panel is not.
        const auto image = velmar::test::snapshot (*editor);
        const auto inMargin = bottomRight.y < (float) c.height - 2.0f ? juce::Point<int> (c.width / 2, c.height - 1)
                                                                      : juce::Point<int> (c.width - 1, c.height / 2);
        if (bottomRight.x < (float) c.width - 2.0f || bottomRight.y < (float) c.height - 2.0f)
        {
            EXPECT_EQ (image.getPixelAt (inMargin.x, inMargin.y).toDisplayString (true), margin.toDisplayString (true));
        }
        const auto centre = (topLeft + bottomRight) * 0.5f;
        EXPECT_NE (image.getPixelAt ((int) centre.x, (int) centre.y).toDisplayString (true),
                   margin.toDisplayString (true));
    }

    // The constrainer's answer to a whole size, or a corner dragged, is the largest panel that
    // fits inside it; the framework's own followed the side that grew and overran the other.
    auto* constrainer = editor->getConstrainer();
    for (const auto corner : { false, true })
    {
        for (const auto& c : { Case { 1900, 315 }, Case { 1400, 400 }, Case { 2000, 271 } })
        {
            SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << (corner ? " by the corner" : ""));
            editor->setSize (1656, 271);
            constrainer->setBoundsForComponent (editor.get(), { 0, 0, c.width, c.height }, false, false, corner,
                                                corner);
            EXPECT_LE (editor->getWidth(), c.width);
            EXPECT_LE (editor->getHeight(), c.height);
            EXPECT_NEAR ((double) editor->getHeight(), (double) editor->getWidth() * 271.0 / 1656.0, 1.0);
            EXPECT_TRUE (editor->getWidth() >= c.width - 1 || editor->getHeight() >= c.height - 1);
        }
    }
}

TEST_F (EditorFrame, TheZoomMenuTicksTheCurrentStepAndAChoiceSetsTheSizeAndStoresIt)
{
    auto editor = open();
    struct Case
    {
        int percent, width, height;
    };
    const Case cases[] = {
        { 60, 994, 163 }, { 75, 1242, 203 }, { 100, 1656, 271 }, { 125, 2070, 339 }, { 160, 2650, 434 }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        editor->zoomTo (c.percent);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_FLOAT_EQ ((float) static_cast<double> (storedScale()), (float) c.width / 1656.0f);

        std::vector<int> items, ticked;
        for (juce::PopupMenu::MenuItemIterator it (editor->createZoomMenu()); it.next();)
        {
            if (it.getItem().isSectionHeader)
                continue;
            items.push_back (it.getItem().itemID);
            if (it.getItem().isTicked)
                ticked.push_back (it.getItem().itemID);
        }
        EXPECT_EQ (items, (std::vector<int> { 60, 75, 100, 125, 160 }));
        EXPECT_EQ (ticked, std::vector<int> { c.percent });
    }

    // Between steps, nothing is ticked.
    editor->setSize (1500, 245);
    for (juce::PopupMenu::MenuItemIterator it (editor->createZoomMenu()); it.next();)
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().itemID;

    // The next window opens at the zoom chosen.
    editor->zoomTo (75);
    editor.reset();
    editor = open();
    EXPECT_EQ (editor->getWidth(), 1242);
}

//==============================================================================
namespace
{
// The editor inside a window of the host's own, on screen, driven through that window as the
// windowing system drives it: presses, releases and keys arrive at the window and the framework
// routes them (and keyboard focus) as it does for a user.
struct HostWindow
{
    explicit HostWindow (Editor& e) : editor (e)
    {
        frame.setSize (editor.getWidth(), editor.getHeight());
        frame.addAndMakeVisible (editor);
        frame.addToDesktop (0);
        frame.setVisible (true);
        runMessagesUntil ([] { return false; }, 100);
    }

    ~HostWindow() { frame.removeChildComponent (&editor); }

    void click (juce::Component& target, juce::Point<float> where, int button = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = frame.getPeer();
        const auto position = frame.getLocalPoint (&target, where);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, time += 20);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (button),
                                juce::MouseInputSource::defaultPressure, 0.0f, time += 20);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, time += 20);
        time += 1000; // never a double click
    }

    void tab() { frame.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey)); }

    Editor& editor;
    juce::Component frame;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// The faceplate's controls that show a focus ring now, by parameter name (or title).
std::vector<juce::String> ringsShown (Editor& editor)
{
    std::vector<juce::String> shown;
    for (auto* child : editor.getFaceplate().getChildren())
    {
        if (auto* knob = dynamic_cast<velmar::ChromeKnob*> (child); knob != nullptr && knob->showsFocusRing())
            shown.push_back (knob->getTitle());
        if (auto* toggle = dynamic_cast<velmar::ImageToggle*> (child); toggle != nullptr && toggle->showsFocusRing())
            shown.push_back (toggle->getTitle().isNotEmpty() ? toggle->getTitle() : toggle->getTooltip());
    }
    return shown;
}
} // namespace

TEST_F (EditorFrame, AFocusRingShowsOnlyAfterTabNeverForAClick)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    tolerateX11Errors();

    auto editor = open();
    HostWindow window (*editor);
    auto& bar = editor->getPresetBar();
    auto& faceplate = editor->getFaceplate();
    auto* thresholdA = dynamic_cast<velmar::ChromeKnob*> (faceplate.getChildComponent (0));
    ASSERT_NE (thresholdA, nullptr);
    const auto nextArrow = bar.getPartArea (velmar::PresetBar::nextArrow).getCentre().toFloat();
    const auto before = processor.getPresetManager().getCurrent();

    // The strip's arrow steps the preset and leaves no control focused, let alone ringed.
    window.click (bar, nextArrow);
    EXPECT_NE (processor.getPresetManager().getCurrent(), before);
    EXPECT_FALSE (thresholdA->hasKeyboardFocus (false));
    EXPECT_TRUE (ringsShown (*editor).empty());

    // A knob clicked takes focus, without a ring; a click on the strip or the bare faceplate
    // takes focus away from it again.
    for (const auto& elsewhere :
         { std::pair<juce::Component*, juce::Point<float>> { &bar, nextArrow }, { &faceplate, { 40.0f, 230.0f } } })
    {
        window.click (*thresholdA, { 30.0f, 30.0f });
        EXPECT_TRUE (thresholdA->hasKeyboardFocus (false));
        EXPECT_TRUE (ringsShown (*editor).empty());

        window.click (*elsewhere.first, elsewhere.second);
        EXPECT_FALSE (thresholdA->hasKeyboardFocus (false));
        EXPECT_TRUE (ringsShown (*editor).empty());
    }

    // Tab walks the faceplate left to right, and the control reached shows its ring.
    window.tab();
    EXPECT_EQ (ringsShown (*editor), std::vector<juce::String> { "Power" });
    window.tab();
    EXPECT_EQ (ringsShown (*editor), std::vector<juce::String> { thresholdA->getTitle() });

    // Taken in hand, the ring goes.
    window.click (*thresholdA, { 30.0f, 30.0f });
    EXPECT_TRUE (ringsShown (*editor).empty());
}

TEST_F (EditorFrame, ARightClickOnThePanelsSurfaceOpensTheZoomMenuButNotOnAControl)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    tolerateX11Errors();

    auto editor = open();
    HostWindow window (*editor);
    auto& bar = editor->getPresetBar();
    auto& faceplate = editor->getFaceplate();
    auto* modal = juce::ModalComponentManager::getInstance();

    struct Case
    {
        juce::Component* target;
        juce::Point<float> where;
        bool opens;
    };
    const Case cases[] = {
        { &faceplate, { 40.0f, 230.0f }, true }, // bare faceplate
        { &faceplate, { 784.0f, 80.0f }, true }, // under the gate lamp, which lets presses through
        { &bar, { 5.0f, 5.0f }, true }, // the strip's empty corner
        { faceplate.getChildComponent (0), { 30.0f, 30.0f }, false }, // a knob
        { faceplate.getChildComponent (6), { 18.0f, 20.0f }, false }, // a push button
        { &bar, bar.getPartArea (velmar::PresetBar::nextArrow).getCentre().toFloat(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.target->getName() << " " << c.where.toString());
        ASSERT_EQ (modal->getNumModalComponents(), 0);
        window.click (*c.target, c.where, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (modal->getNumModalComponents(), c.opens ? 1 : 0);

        juce::PopupMenu::dismissAllActiveMenus();
        runMessagesUntil ([modal] { return modal->getNumModalComponents() == 0; }, 2000);
    }
}

//==============================================================================
TEST_F (EditorFrame, TheGateLampsShowTheEnginesGateBeforeAnyAudioAndClosedAfterSilence)
{
    setPlain ("gate_A", -40.0f);
    setPlain ("gate_B", -40.0f);
    auto editor = open();
    const auto& shown = editor->getLedLayer().state;

    // No block has run: the gate is where the engine starts it, in every host alike.
    const auto engineStart = velmar::dsp::ChannelDspState {}.gate.gain;
    for (const auto prepared : { false, true })
    {
        SCOPED_TRACE (prepared ? "prepared" : "fresh");
        if (prepared)
            processor.prepareToPlay (48000.0, 512);
        editor->tick (0.016f);
        const auto image = velmar::test::snapshot (editor->getLedLayer());
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (shown.gateEnabled[(size_t) ch]);
            EXPECT_FLOAT_EQ (shown.gateGain[(size_t) ch], engineStart);
            const auto lens = velmar::test::pixelAt (image, velmar::Panel::gateLensCentre (ch));
            if (engineStart > 0.5f)
            {
                EXPECT_GT (lens.getGreen(), lens.getRed() + 60) << "channel " << ch;
            }
            else
            {
                EXPECT_GT (lens.getRed(), lens.getGreen() + 60) << "channel " << ch;
            }
        }
    }

    // Silence longer than the slowest closing ramp: both gates shut, both lamps red.
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 48000 * 3 / 512; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    editor->tick (0.016f);
    const auto image = velmar::test::snapshot (editor->getLedLayer());
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (shown.gateGain[(size_t) ch], 0.0f);
        const auto lens = velmar::test::pixelAt (image, velmar::Panel::gateLensCentre (ch));
        EXPECT_GT (lens.getRed(), lens.getGreen() + 60) << "channel " << ch;
    }
}

TEST_F (EditorFrame, ThePanelRepaintsWholeOnceTheLastMenuHasClosed)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    tolerateX11Errors();

    auto editor = open();
    HostWindow window (*editor);

    // Records what the editor invalidates, as the window's repaint list would receive it.
    struct Invalidated : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return whole = true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
        bool whole = false;
    };
    auto* invalidated = new Invalidated();
    editor->setCachedComponentImage (invalidated); // the editor owns it from here

    auto* modal = juce::ModalComponentManager::getInstance();
    editor->showZoomMenu();
    ASSERT_EQ (modal->getNumModalComponents(), 1);
    editor->timerCallback();
    invalidated->whole = false;
    editor->timerCallback();
    EXPECT_FALSE (invalidated->whole); // nothing while it stays open

    juce::PopupMenu::dismissAllActiveMenus();
    runMessagesUntil ([modal] { return modal->getNumModalComponents() == 0; }, 2000);
    editor->timerCallback();
    EXPECT_TRUE (invalidated->whole);

    invalidated->whole = false;
    editor->timerCallback();
    EXPECT_FALSE (invalidated->whole); // once
}
