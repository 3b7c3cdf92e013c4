// The editor window as a VST3 host drives it: opened on the built bundle inside a window of the
// host's own, resized through the view, closed, and opened again at the size the project saved.
// Runs under a virtual X display (the test stage wraps ctest in xvfb-run).

#include "HostFixture.h"

#include <atomic>
#include <functional>

using velmar::hosttest::hostStateWith;
using velmar::hosttest::runMessagesUntil;

namespace
{
bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// The plug-in's own XML inside the host's VST3 state.
std::unique_ptr<juce::XmlElement> pluginXmlOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    return velmar::hosttest::pluginXmlOf (hostState);
}

// The scale the project would save now; negative when the state carries none.
double savedScale (juce::AudioPluginInstance& plugin)
{
    auto xml = pluginXmlOf (plugin);
    return xml != nullptr && xml->hasAttribute ("uiScale") ? xml->getDoubleAttribute ("uiScale") : -1.0;
}
} // namespace

class HostedEditor : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display";
        HostedPluginTest::SetUp();
    }

    void TearDown() override
    {
        close();
        HostedPluginTest::TearDown();
    }

    // The host's window for the view, on screen as a DAW shows it.
    juce::AudioProcessorEditor& open()
    {
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            throw std::runtime_error ("the hosted plug-in made no editor");
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessagesUntil ([] { return false; }, 100);
        return *editor;
    }

    void close()
    {
        editor.reset();
        runMessagesUntil ([] { return false; }, 50);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (HostedEditor, OpensAtTheDesignSizeWithoutChangingTheProject)
{
    const auto before = savedScale (*plugin);
    auto& window = open();
    EXPECT_EQ (window.getWidth(), 1656);
    EXPECT_EQ (window.getHeight(), 271);
    EXPECT_EQ (savedScale (*plugin), before);
}

TEST_F (HostedEditor, AResizeIsSavedAndTheNextWindowOpensAtIt)
{
    // The host asks for a size; the view's size constraint answers with the nearest one at the
    // panel's aspect ratio within its limits (the framework's rounding may leave it a few pixels
    // off the exact ratio, most visibly at the smallest size).
    struct Case
    {
        int requestedWidth, requestedHeight;
        int minWidth, maxWidth;
    };
    const Case cases[] = {
        { 2070, 339, 2066, 2074 }, // 1.25
        { 1200, 197, 1196, 1204 }, // 0.72
        { 4000, 700, 2646, 2650 }, // held at the largest size
        { 300, 60, 994, 998 }, // and at the smallest
        { 994, 163, 994, 998 }, // the smallest asked for: 0.6
        { 1900, 315, 1896, 1900 }, // other proportions: the largest panel inside, never wider
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.requestedWidth << " x " << c.requestedHeight);
        auto& window = open();
        window.setSize (c.requestedWidth, c.requestedHeight);
        runMessagesUntil ([this] { return savedScale (*plugin) > 0.0; }, 1000);

        const auto width = window.getWidth(), height = window.getHeight();
        EXPECT_GE (width, c.minWidth);
        EXPECT_LE (width, c.maxWidth);
        EXPECT_NEAR ((double) height, (double) width * 271.0 / 1656.0, 2.0);

        const auto scale = savedScale (*plugin);
        EXPECT_NEAR (scale * 1656.0, (double) width, 4.0);

        // Reopened at the saved scale. A size off the exact ratio is nudged once more by the
        // view's size check when the host shows it (at most a pixel or two) and then stays put.
        close();
        auto& reopened = open();
        EXPECT_NEAR (reopened.getWidth(), juce::roundToInt ((float) (1656.0 * scale)), 2);
        EXPECT_NEAR (reopened.getHeight(), juce::roundToInt ((float) (271.0 * scale)), 1);
        const auto settledWidth = reopened.getWidth(), settledHeight = reopened.getHeight();
        close();
        auto& again = open();
        EXPECT_EQ (again.getWidth(), settledWidth);
        EXPECT_EQ (again.getHeight(), settledHeight);
        close();
    }
}

TEST_F (HostedEditor, AProjectSavedWithAScaleOpensItsWindowAtThatScaleInANewInstance)
{
    auto& window = open();
    window.setSize (2070, 339);
    runMessagesUntil ([this] { return savedScale (*plugin) > 0.0; }, 1000);
    juce::MemoryBlock project;
    plugin->getStateInformation (project);
    close();

    juce::String error;
    auto second = host.load (bundle(), sampleRate, blockSize, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (project.getData(), (int) project.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> secondWindow (second->createEditorIfNeeded());
    ASSERT_NE (secondWindow, nullptr);
    EXPECT_EQ (secondWindow->getWidth(), 2070);
    EXPECT_EQ (secondWindow->getHeight(), 339);
    secondWindow.reset();
}

TEST_F (HostedEditor, OpeningAndClosingRepeatedlyLeavesTheInstanceWorking)
{
    for (int i = 0; i < 5; ++i)
    {
        auto& window = open();
        const auto width = 1656 + 100 * i;
        window.setSize (width, juce::roundToInt ((float) width * 271.0f / 1656.0f));
        close();
    }

    // The instance still answers the host after its windows are gone.
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_NEAR (savedScale (*plugin), 2056.0 / 1656.0, 0.005);
}

// A damaged or hand-edited project: a scale that is missing, unreadable or NaN opens the window
// at its natural size; an infinity is still a direction and is held at the nearest limit.
TEST_F (HostedEditor, AnUnreadableScaleInAProjectOpensAtTheNaturalSize)
{
    juce::MemoryBlock project;
    plugin->getStateInformation (project);
    auto xml = velmar::hosttest::pluginXmlOf (project);
    ASSERT_NE (xml, nullptr);

    struct Case
    {
        const char* stored;
        int width, height;
    };
    const Case cases[] = {
        { nullptr, 1656, 271 },   { "nan", 1656, 271 }, { "-nan", 1656, 271 },
        { "garbage", 1656, 271 }, { "", 1656, 271 },    { "1.2x", 1656, 271 },
        { "inf", 2650, 434 },     { "-inf", 994, 163 }, { "1.25", 2070, 339 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "missing" : c.stored);
        if (c.stored == nullptr)
            xml->removeAttribute ("uiScale");
        else
            xml->setAttribute ("uiScale", c.stored);
        const auto damaged = hostStateWith (project, *xml);
        plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());

        // The host's size check may nudge the smallest size by a few pixels, as for a resize.
        auto& window = open();
        EXPECT_NEAR (window.getWidth(), c.width, 4);
        EXPECT_NEAR (window.getHeight(), c.height, 1);
        close();
    }
}

// With the panel open the host's thread runs the plug-in's message thread as well, so a program
// the host selects loads there: it must still reach the host within the call, without an edit
// gesture, and stay selected.
TEST_F (HostedEditor, AProgramSelectedWhileThePanelIsOpenReachesTheHostAtOnceAndStays)
{
    open();
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        std::atomic<int> gestures { 0 };
    } counter;
    plugin->addListener (&counter);

    plugin->setCurrentProgram (5); // Room Smash
    EXPECT_EQ (param ("threshold_B").getCurrentValueAsText(), "-30.0 dBu");
    EXPECT_EQ (param ("output_B").getCurrentValueAsText(), "10.0 dB");
    runMessagesUntil ([] { return false; }, 200);
    EXPECT_EQ (plugin->getCurrentProgram(), 5);
    EXPECT_EQ (param ("threshold_B").getCurrentValueAsText(), "-30.0 dBu");
    EXPECT_EQ (counter.gestures.load(), 0);
    plugin->removeListener (&counter);
}
