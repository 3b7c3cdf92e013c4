// The preset strip as a user meets it: where its parts sit, what the arrows, the menu and the
// save dialog do to the preset list, and when the modified dot shows. Everything runs without a
// window: mouse events are synthesised, the menu is inspected instead of shown, and the strip is
// painted into images.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "plugin/PluginProcessor.h"
#include "editor/PresetBar.h"
#include "support/PresetTestSupport.h"

namespace juce
{
// Declared here by hand so the helpers below can run the message queue one message at a time. The
// loop treats a false result as an empty queue and sleeps 1 ms instead of spinning.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using velmar::PresetBar;

// Converts design measures to strip pixels: 66 design units become 66 × 41 / 54 ≈ 50.1, and a
// 40-unit allowance becomes about 30.4.
constexpr float designScale = 41.0f / 54.0f;

// The framework is built without modal loops: timers, button clicks and modal callbacks are
// delivered by dispatching queued messages one at a time.
void runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    // The deadline is fixed once, and done() is checked between single messages, so the loop ends
    // when done() first turns true or when the timeout passes, whichever comes first.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs the queue for the whole interval with a predicate that is never true; tests use it to let
// queued clicks, closes and deletions land before checking that nothing happened.
void runMessages (int ms)
{
    runMessagesUntil ([] { return false; }, ms);
}

// Builds a synthesised event at one point with no modifier keys, one click and no drag. Its
// mouse-down position and time equal the current ones, so a down and an up built at the same point
// read as a click on the part there.
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<int> position)
{
    const auto pos = position.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             pos,
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &target,
             &target,
             now,
             pos,
             now,
             1,
             false };
}

// Menus and dialogs are windows of their own and need a screen; CI runs the tests under a
// virtual X server, a bare terminal has none and skips those tests.
bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// Used as the first statement of a test: without a primary display, GTEST_SKIP returns from the
// test body and the rest never runs.
#define SKIP_WITHOUT_DISPLAY()                                                                                         \
    if (! hasDisplay())                                                                                                \
    GTEST_SKIP() << "needs a display: run under xvfb-run"

// A bare virtual X server runs no window manager, so the atoms a window manager creates (such as
// WM_STATE) are missing and the framework's queries for them raise X errors, which Xlib's default
// handler answers by ending the process. Hosts install their own handler; so do these tests, for
// as long as a test lives.
class ScopedQuietXErrors
{
public:
    // Does nothing without a display, or when libX11 or its XSetErrorHandler cannot be found.
    // Otherwise it installs a handler that ignores every error and keeps the handler it replaced.
    ScopedQuietXErrors()
    {
        if (hasDisplay() && x11.open ("libX11.so.6"))
            if ((setHandler = (SetHandler) x11.getFunction ("XSetErrorHandler")) != nullptr)
                previous = setHandler ([] (void*, void*) { return 0; });
    }

    // Restores the earlier handler only if one was installed, so later tests get the process's
    // usual error handling back.
    ~ScopedQuietXErrors()
    {
        if (setHandler != nullptr)
            setHandler (previous);
    }

private:
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    // The library stays open as long as this object does, so the saved function pointer can still
    // be called in the destructor.
    juce::DynamicLibrary x11;
    SetHandler setHandler = nullptr;
    Handler previous = nullptr;
};

// A clear step away from a normalised value, whichever end it sits at.
float awayFrom (float v) { return v > 0.5f ? v - 0.1f : v + 0.1f; }

// Builds a minimal preset document with the given name and one threshold_A value. The name is
// inserted as it is, so tests pass only plain names.
juce::String presetFile (const juce::String& name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OrrowellPreset plugin=\"Velmar Twin\" name=\"" + name
        + "\" version=\"1\"><PARAM id=\"threshold_A\" value=\"-20\"/></OrrowellPreset>";
}

// The smallest rectangle holding every pixel that differs between two renderings.
juce::Rectangle<int> differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Stays empty until the first differing pixel, so an empty result means the renderings match.
    // Both images are read over the size of a, so b must be at least as large.
    juce::Rectangle<int> area;
    bool any = false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first differing pixel starts the box and later ones widen it: pixels at (3,
                // 5) and (7, 2) give the rectangle spanning x 3–7 and y 2–5.
                area = any ? area.getUnion (pixel) : pixel;
                any = true;
            }
        }
    }
    return area;
}

// Each test gets a fresh processor and strip on a temporary configuration home. Members are built
// top to bottom and destroyed in reverse, so the X error handler is installed first and restored
// last, and the strip goes before the processor whose preset manager it holds.
class PresetBarTest : public ::testing::Test
{
protected:
    ScopedQuietXErrors quietXErrors;
    velmar::test::ScopedConfigHome home; // before the processor, which resolves the folder
    velmar::VelmarTwinAudioProcessor processor;
    velmar::PresetManager& presets = processor.getPresetManager();
    std::unique_ptr<PresetBar> bar = std::make_unique<PresetBar> (presets);
    // Records the folders the strip asked to reveal, in place of opening a file browser.
    juce::Array<juce::File> revealed;

    void SetUp() override
    {
        // Replaces the strip's reveal action, so that showing the preset folder can be observed
        // and opens nothing.
        bar->revealFolder = [this] (const juce::File& f) { revealed.add (f); };
        bar->setVisible (true);
    }

    // Writes each name as a .vtwn file into the user folder, rescans, then runs the strip's poll
    // once so it shows the new list without waiting for its timer. An empty list still rescans,
    // which tests use right after deleting the folder.
    void addUserPresets (std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            home.put (juce::String (name) + ".vtwn", presetFile (name));
        presets.refresh();
        bar->timerCallback();
    }

    int indexOf (const juce::String& name, bool isUser) const
    {
        return velmar::test::entryIndex (presets, name, isUser);
    }

    // Loads the named entry and polls the strip once. If the name is missing, the fatal assertion
    // ends only this helper, not the calling test.
    void select (const juce::String& name, bool isUser)
    {
        const auto index = indexOf (name, isUser);
        ASSERT_GE (index, 0) << name;
        presets.load (index);
        bar->timerCallback();
    }

    // Reads the entry at the manager's current index, which must not be negative.
    const velmar::PresetManager::Entry& current() const { return presets.getEntries()[(size_t) presets.getCurrent()]; }

    void moveTo (juce::Point<int> p) { bar->mouseMove (mouseEventAt (*bar, p)); }

    // Delivers a down and an up straight to the strip, with no message loop running in between.
    void press (juce::Point<int> down, juce::Point<int> up)
    {
        bar->mouseDown (mouseEventAt (*bar, down));
        bar->mouseUp (mouseEventAt (*bar, up));
    }

    // Presses and releases at the part's centre, which the strip treats as a click on that part.
    void click (int part)
    {
        const auto centre = bar->getPartArea (part).getCentre();
        press (centre, centre);
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor.getParameterState().getParameter (id); }

    // Takes a snapshot clipped to the strip's bounds at scale 1, so every rendering has the same
    // size for differingPixels.
    juce::Image render() { return bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f); }
};

//==============================================================================
TEST_F (PresetBarTest, PartsSitWhereTheDesignPutsThemAtTheDesignSize)
{
    // Neither the fixture nor the test calls setSize, so this is the size the strip gives itself
    // when it is built.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 0, 1656, 41));
    // Areas are x, y, width and height. The gaps are 6 pixels from the previous arrow to the name
    // box (670 to 676), 7 from the box to the next arrow (980 to 987) and 17 from there to Save
    // (1020 to 1037).
    EXPECT_EQ (bar->getPartArea (PresetBar::previousArrow), juce::Rectangle<int> (637, 4, 33, 32));
    EXPECT_EQ (bar->getPartArea (PresetBar::nameBox), juce::Rectangle<int> (676, 6, 304, 29));
    EXPECT_EQ (bar->getPartArea (PresetBar::nextArrow), juce::Rectangle<int> (987, 4, 33, 32));
    EXPECT_EQ (bar->getPartArea (PresetBar::saveButton), juce::Rectangle<int> (1037, 7, 76, 26));
}

TEST_F (PresetBarTest, ChipsTakeTheirWidthAtTheStripsChipHeightAndKeepClearOfTheArrows)
{
    juce::Component leading, trailing;

    struct Case
    {
        const char* what;
        PresetBar::WidthFunction leadingWidth, trailingWidth;
        int expectedLeadingWidth, expectedTrailingWidth;
    };
    // Chips take the name box height of 29. The real width functions give 29 × 6.4 = 185.6 → 186
    // and 29 × 6.9 = 200.1 → 200; with no functions the width is 6 × 29 = 174.
    const Case cases[] = {
        { "width functions of the real chips", [] (int h) { return juce::roundToInt ((float) h * 6.4f); },
          [] (int h) { return juce::roundToInt ((float) h * 6.9f); }, 186, 200 },
        { "no width functions: six times the height", nullptr, nullptr, 174, 174 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The second pass sets the chips again, so the strip must recompute their widths from the
        // new functions.
        bar->setLeadingChip (&leading, c.leadingWidth);
        bar->setTrailingChip (&trailing, c.trailingWidth);

        EXPECT_EQ (leading.getParentComponent(), bar.get());
        EXPECT_TRUE (leading.isVisible());
        // The trailing chip ends 20 pixels short of the strip's 1656-pixel width, at x 1636.
        EXPECT_EQ (trailing.getBounds(),
                   juce::Rectangle<int> (1636 - c.expectedTrailingWidth, 6, c.expectedTrailingWidth, 29));

        // After the title, which starts at 40 s, and before the previous arrow.
        EXPECT_EQ (leading.getY(), 6);
        EXPECT_EQ (leading.getHeight(), 29);
        EXPECT_EQ (leading.getWidth(), c.expectedLeadingWidth);
        // 66 design units convert to roundToInt (50.1) = 50, so the leading chip must start beyond
        // x 70. Its right edge must stay before the previous arrow at 637.
        EXPECT_GT (leading.getX(), juce::roundToInt (66.0f * designScale) + 20);
        EXPECT_LT (leading.getRight(), bar->getPartArea (PresetBar::previousArrow).getX());
    }

    // The strip shows the chips but their owner deletes them.
    bar.reset();
    // Resetting the strip detaches the chips without deleting them; they are locals of this test
    // and are still alive here.
    EXPECT_EQ (leading.getParentComponent(), nullptr);
}

TEST_F (PresetBarTest, TheMouseFindsEachPartUpToItsEdges)
{
    struct Case
    {
        juce::Point<int> where;
        int part;
    };
    // Each area includes its top and left edges and excludes its right and bottom ones. The
    // previous arrow at (637, 4, 33, 32) covers x 637–669 and y 4–35, so (670, 20) hits nothing.
    // The gaps between parts and a point far left of the arrows also give noPart.
    const Case cases[] = {
        { { 637, 4 }, PresetBar::previousArrow }, { { 669, 35 }, PresetBar::previousArrow },
        { { 670, 20 }, PresetBar::noPart },       { { 676, 6 }, PresetBar::nameBox },
        { { 979, 34 }, PresetBar::nameBox },      { { 980, 20 }, PresetBar::noPart },
        { { 676, 35 }, PresetBar::noPart },       { { 987, 4 }, PresetBar::nextArrow },
        { { 1019, 35 }, PresetBar::nextArrow },   { { 1037, 7 }, PresetBar::saveButton },
        { { 1112, 32 }, PresetBar::saveButton },  { { 1113, 20 }, PresetBar::noPart },
        { { 1037, 33 }, PresetBar::noPart },      { { 100, 20 }, PresetBar::noPart },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where.toString());
        moveTo (c.where);
        EXPECT_EQ (bar->getHoverPart(), c.part);
    }

    moveTo ({ 700, 20 });
    // Leaving the strip clears the hover, even though the last move was over the name box.
    bar->mouseExit (mouseEventAt (*bar, { 2000, 20 }));
    EXPECT_EQ (bar->getHoverPart(), PresetBar::noPart);
}

//==============================================================================
TEST_F (PresetBarTest, ArrowsWalkThroughFactoryAndUserPresetsAndWrapAtBothEnds)
{
    struct Case
    {
        const char* what;
        bool withUserPresets;
        const char* from;
        bool fromUser;
        int arrow;
        const char* to;
        bool toUser;
    };
    // The expected results imply the list order: factory presets from Init to Transparent Level,
    // then user presets as bass, Init, Take 2, Take 10. Both arrows wrap between the two ends of
    // the whole list.
    const Case cases[] = {
        { "previous from Init, factory only", false, "Init", false, PresetBar::previousArrow, "Transparent Level",
          false },
        { "next from the last factory preset, factory only", false, "Transparent Level", false, PresetBar::nextArrow,
          "Init", false },
        { "next inside the factory list", false, "Init", false, PresetBar::nextArrow, "Kick Gate & Punch", false },
        { "previous from Init reaches the last user preset", true, "Init", false, PresetBar::previousArrow, "Take 10",
          true },
        { "next from the last factory preset enters the user presets", true, "Transparent Level", false,
          PresetBar::nextArrow, "bass", true },
        { "previous from the first user preset", true, "bass", true, PresetBar::previousArrow, "Transparent Level",
          false },
        { "next from the last user preset returns to Init", true, "Take 10", true, PresetBar::nextArrow, "Init",
          false },
        { "a user preset named Init is not the factory Init", true, "Init", true, PresetBar::nextArrow, "Take 2",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty user folder, so presets added by earlier cases do not
        // shift the list.
        home.presets().deleteRecursively();
        if (c.withUserPresets)
            addUserPresets ({ "Take 10", "bass", "Take 2", "Init" });
        else
            addUserPresets ({});

        select (c.from, c.fromUser);
        click (c.arrow);

        EXPECT_EQ (current().name, c.to);
        EXPECT_EQ (current().isFactory, ! c.toUser);
        EXPECT_EQ (bar->getShownName(), c.to);
        EXPECT_EQ (bar->getShownCategory(), current().category);
        // A completed click leaves no part pressed.
        EXPECT_EQ (bar->getPressedPart(), PresetBar::noPart);
    }
}

TEST_F (PresetBarTest, ReleasingOnAnotherPartOnlyClearsThePress)
{
    const auto next = bar->getPartArea (PresetBar::nextArrow).getCentre();
    const auto previous = bar->getPartArea (PresetBar::previousArrow).getCentre();
    const auto save = bar->getPartArea (PresetBar::saveButton).getCentre();

    // Each pair is a press point and a release point on different parts, or off every part; {5, 5}
    // lies on no part.
    const std::pair<juce::Point<int>, juce::Point<int>> cases[] = {
        { next, previous }, { previous, save }, { save, next }, { next, { 5, 5 } }, { { 5, 5 }, next },
    };

    for (const auto& [down, up] : cases)
    {
        SCOPED_TRACE (down.toString() + " -> " + up.toString());
        bar->mouseDown (mouseEventAt (*bar, down));
        EXPECT_EQ (bar->getPressedPart(), bar->partAt (down));
        bar->mouseUp (mouseEventAt (*bar, up));

        EXPECT_EQ (bar->getPressedPart(), PresetBar::noPart);
        // Entry 0 stays current, so no arrow acted, and no save dialog opened.
        EXPECT_EQ (presets.getCurrent(), 0);
        EXPECT_EQ (bar->getSaveDialog(), nullptr);
    }
}

TEST_F (PresetBarTest, ClickingSaveOpensTheSaveDialog)
{
    SKIP_WITHOUT_DISPLAY();
    click (PresetBar::saveButton);
    ASSERT_NE (bar->getSaveDialog(), nullptr);
    // The dialog is a modal window, which is why this test needs a display.
    EXPECT_TRUE (bar->getSaveDialog()->isCurrentlyModal());
}

//==============================================================================
TEST_F (PresetBarTest, ModifiedFlagFollowsTheManagedParametersOnly)
{
    struct Case
    {
        const char* what;
        const char* id;
        std::function<float (float)> move; // loaded normalised value -> new one
        bool modified;
    };
    const auto flip = [] (float v) { return 1.0f - v; };
    // The tolerance lies between the two attack moves: a normalised change of 3e-4 counts as
    // modified and 5e-5 does not. Power, the output meter switch and the side-chain switch never
    // set the dot.
    const std::vector<Case> cases = {
        { "a knob turned away", "threshold_A", awayFrom, true },
        { "a knob on channel B turned away", "release_B", awayFrom, true },
        { "the link switch flipped", "link", flip, true },
        { "a knob moved just past the tolerance", "attack_A",
          [] (float v) { return v + (v > 0.5f ? -3.0e-4f : 3.0e-4f); }, true },
        { "a knob moved within the tolerance", "attack_A", [] (float v) { return v + (v > 0.5f ? -5.0e-5f : 5.0e-5f); },
          false },
        { "power is not part of a preset", "power", flip, false },
        { "the meter switch is not part of a preset", "meterOut_A", flip, false },
        { "the side-chain switch is not part of a preset", "scExternal", flip, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case reloads the same factory preset, so each one starts from the same unmodified
        // baseline.
        select ("Vocal Leveller", false);
        ASSERT_FALSE (bar->isShowingModified());

        auto& p = param (c.id);
        const auto loaded = p.getValue();
        p.setValueNotifyingHost (c.move (loaded));
        // Makes sure the move really changed the stored value, so a missing dot cannot come from
        // an unchanged parameter.
        ASSERT_NE (p.getValue(), loaded);
        bar->timerCallback();
        EXPECT_EQ (bar->isShowingModified(), c.modified);

        // Putting the loaded value back must clear the dot, so the flag compares the live state
        // against the loaded values rather than latching on the first change.
        p.setValueNotifyingHost (loaded);
        bar->timerCallback();
        EXPECT_FALSE (bar->isShowingModified());
    }
}

TEST_F (PresetBarTest, ThePollShowsAndClearsTheModifiedDotWithinItsInterval)
{
    auto& threshold = param ("threshold_A");
    const auto loaded = threshold.getValue();

    threshold.setValueNotifyingHost (awayFrom (loaded));
    const auto shownAt = juce::Time::getMillisecondCounter();
    // Waits for the strip's own timer rather than calling timerCallback, so this measures the real
    // poll.
    runMessagesUntil ([this] { return bar->isShowingModified(); }, 1000);
    EXPECT_TRUE (bar->isShowingModified());
    EXPECT_LE (juce::Time::getMillisecondCounter() - shownAt, 300u); // one 100 ms poll, with slack for a loaded machine

    threshold.setValueNotifyingHost (loaded);
    runMessagesUntil ([this] { return ! bar->isShowingModified(); }, 1000);
    EXPECT_FALSE (bar->isShowingModified());
}

TEST_F (PresetBarTest, TheModifiedDotIsTheOnlyChangeAndDisappearsWithoutATrace)
{
    // Rendering before any change gives the reference image that the dot is measured against.
    const auto clean = render();

    auto& threshold = param ("threshold_A");
    const auto loaded = threshold.getValue();
    threshold.setValueNotifyingHost (awayFrom (loaded));
    bar->timerCallback();
    const auto dotted = render();

    const auto dot = differingPixels (clean, dotted);
    ASSERT_FALSE (dot.isEmpty());
    // The only changed pixels lie inside the name box; any other repaint would widen the differing
    // area beyond it.
    EXPECT_TRUE (bar->getPartArea (PresetBar::nameBox).contains (dot));
    EXPECT_LE (dot.getWidth(), 8); // a 6 s disc with antialiased edges
    EXPECT_LE (dot.getHeight(), 8);

    threshold.setValueNotifyingHost (loaded);
    bar->timerCallback();
    // Restoring the value must give a pixel-identical image, so the dot's area is fully repainted
    // when it goes.
    EXPECT_TRUE (differingPixels (clean, render()).isEmpty());
}

TEST_F (PresetBarTest, TheModifiedDotFollowsAShortNameAndStopsBeforeTheMenuTriangle)
{
    const auto box = bar->getPartArea (PresetBar::nameBox);
    // The triangle allowance is 40 design units, about 30.4 pixels. With the box's right edge at
    // 980, the dot must end left of about 949.6.
    const auto triangleLeft = (float) box.getRight() - (24.0f + 11.0f + 5.0f) * designScale;

    struct Case
    {
        const char* name;
        bool fitsInTheBox;
    };
    const Case cases[] = {
        { "Tom", true },
        { "A preset name far too long to fit into the name box of the strip", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Saving the current state as a user preset makes it current and clean. The second case
        // therefore starts with no dot, even though the first case left ratio_B moved.
        presets.saveUser (c.name);
        bar->timerCallback();
        ASSERT_EQ (bar->getShownName(), c.name);
        const auto clean = render();

        auto& ratio = param ("ratio_B");
        ratio.setValueNotifyingHost (awayFrom (ratio.getValue()));
        bar->timerCallback();
        const auto dot = differingPixels (clean, render());

        ASSERT_FALSE (dot.isEmpty());
        EXPECT_LT ((float) dot.getRight(), triangleLeft);
        // A short name leaves the dot in the box's left half, next to the text. A name too long to
        // fit pushes the dot into the right half, still short of the triangle.
        if (c.fitsInTheBox)
            EXPECT_LT (dot.getX(), box.getCentreX());
        else
            EXPECT_GT (dot.getX(), box.getCentreX());
    }
}

//==============================================================================
// One line per top-level item: what a user reads, its result ID and whether it is ticked.
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    // Walks only the top level. Submenus show as their title only; plain items show their text,
    // then # and their result ID.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        juce::String line;
        if (item.isSeparator)
            line = "---";
        else if (item.isSectionHeader)
            line = "[" + item.text + "]";
        else if (item.subMenu != nullptr)
            line = "> " + item.text;
        else
            line = item.text + " #" + juce::String (item.itemID);

        // A ticked item gets " *" and an item that cannot be chosen gets " (disabled)", both after
        // the ID.
        if (item.isTicked)
            line << " *";
        if (! item.isEnabled)
            line << " (disabled)";
        lines.push_back (line.toStdString());
    }
    return lines;
}

// The expected line for the save command, ID 10001. It is built from UTF-8 bytes so it matches the
// menu text once both are juce::Strings.
const std::string saveAs = juce::String (juce::CharPointer_UTF8 ("Save Preset As\xe2\x80\xa6 #10001")).toStdString();

TEST_F (PresetBarTest, MenuListsFactoryCategoriesThenUserPresetsThenTheCommands)
{
    struct Case
    {
        const char* what;
        bool withUserPresets;
        const char* currentName;
        bool currentIsUser;
        std::vector<std::string> expected;
    };
    // Factory entries take IDs 1 to 31, so user presets start at 32 and sort as bass, Take 2, Take
    // 10. Commands start at 10001, and Delete appears only while a user preset is current. A
    // ticked submenu marks the category that holds the current factory preset.
    const std::vector<Case> cases = {
        { "fresh instance",
          false,
          "Init",
          false,
          { "[FACTORY]", "Init #1 *", "> Drums", "> Vocals", "> Bass", "> Instruments", "> Mix Bus", "> Gate",
            "> Utility", "---", "[USER]", "No user presets yet #-1 (disabled)", "---", saveAs,
            "Show Preset Folder #10003" } },
        { "a factory preset inside a category",
          true,
          "Podcast Voice",
          false,
          { "[FACTORY]", "Init #1", "> Drums", "> Vocals *", "> Bass", "> Instruments", "> Mix Bus", "> Gate",
            "> Utility", "---", "[USER]", "bass #32", "Take 2 #33", "Take 10 #34", "---", saveAs,
            "Show Preset Folder #10003" } },
        { "a user preset",
          true,
          "Take 2",
          true,
          { "[FACTORY]", "Init #1", "> Drums", "> Vocals", "> Bass", "> Instruments", "> Mix Bus", "> Gate",
            "> Utility", "---", "[USER]", "bass #32", "Take 2 #33 *", "Take 10 #34", "---", saveAs,
            "Delete \"Take 2\" #10002", "Show Preset Folder #10003" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.presets().deleteRecursively();
        if (c.withUserPresets)
            addUserPresets ({ "Take 10", "bass", "Take 2" });
        else
            addUserPresets ({});
        select (c.currentName, c.currentIsUser);

        // createMenu builds the menu without showing it, so no display is needed.
        EXPECT_EQ (describe (bar->createMenu()), c.expected);
    }
}

TEST_F (PresetBarTest, EveryFactoryPresetButInitSitsOnceInItsCategorysSubmenuInListOrder)
{
    // With a current preset inside a category, the test can check that exactly that item is
    // ticked.
    select ("Podcast Voice", false);
    const auto& entries = presets.getEntries();

    const auto menu = bar->createMenu();
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& category = it.getItem();
        if (category.subMenu == nullptr)
            continue;

        for (juce::PopupMenu::MenuItemIterator sub (*category.subMenu); sub.next();)
        {
            const auto& item = sub.getItem();
            // A menu ID minus one is the entry's index in the manager's list.
            const auto& entry = entries[(size_t) item.itemID - 1];
            SCOPED_TRACE (item.text);
            EXPECT_EQ (item.text, entry.name);
            EXPECT_EQ (entry.category, category.text);
            EXPECT_TRUE (entry.isFactory);
            EXPECT_EQ (item.isTicked, entry.name == "Podcast Voice");
            ids.push_back (item.itemID);
        }
    }

    std::vector<int> expected;
    // The IDs must run 2 to 31 in order. That means every factory entry after Init appears exactly
    // once, and the submenus taken together follow list order.
    for (int id = 2; id <= 31; ++id)
        expected.push_back (id);
    EXPECT_EQ (ids, expected);
}

TEST_F (PresetBarTest, MenuChoicesLoadDeleteSaveAndShowTheFolder)
{
    addUserPresets ({ "bass", "Take 2" });

    struct Case
    {
        const char* what;
        std::function<int()> choose;
        const char* expectedCurrent;
        bool expectedUser;
    };
    // Choices are menu IDs, which are the entry index plus one. The cases depend on their order:
    // Delete removes the user preset that the case before made current.
    const std::vector<Case> cases = {
        { "a factory preset from a submenu", [this] { return indexOf ("Bass Limit", false) + 1; }, "Bass Limit",
          false },
        { "Init", [] { return 1; }, "Init", false },
        { "a user preset", [this] { return indexOf ("Take 2", true) + 1; }, "Take 2", true },
        { "delete the current user preset", [] { return (int) PresetBar::deleteCommand; }, "Init", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bar->menuItemChosen (c.choose());
        EXPECT_EQ (current().name, c.expectedCurrent);
        EXPECT_EQ (current().isFactory, ! c.expectedUser);
        EXPECT_EQ (bar->getShownName(), c.expectedCurrent);
    }

    // Only the deleted preset's file is removed; the other user file stays.
    EXPECT_FALSE (home.presets().getChildFile ("Take 2.vtwn").exists());
    EXPECT_TRUE (home.presets().getChildFile ("bass.vtwn").exists());
}

// A preset file that cannot be loaded is marked in the menu; choosing it says why on the strip
// and changes nothing, neither the values nor the selection.
TEST_F (PresetBarTest, ChoosingAPresetThatCannotBeLoadedSaysWhyAndChangesNothing)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool damagedAfterListing;
        const char* reason;
    };
    // In the third case the file is valid when the list is built and is overwritten afterwards, so
    // only loading it can find the damage.
    const Case cases[] = {
        { "not XML", "not xml at all", false, "it is not readable XML" },
        { "another root", "<SomethingElse name=\"broken\"/>", false,
          "it is not a Velmar Twin preset (its root is <SomethingElse>)" },
        { "damaged after it was listed", "<OrrowellPreset name=\"broken\"><PARAM", true, "it is not readable XML" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.presets().deleteRecursively();
        home.put ("broken.vtwn", c.damagedAfterListing ? presetFile ("broken") : juce::String (c.text));
        addUserPresets ({ "Take 2" });
        if (c.damagedAfterListing)
            home.put ("broken.vtwn", c.text);

        select ("Bass Limit", false);
        auto& threshold = param ("threshold_A");
        // Moving a knob makes the state modified, so the test can check that a failed load keeps
        // that too.
        threshold.setValueNotifyingHost (awayFrom (threshold.getValue()));
        bar->timerCallback();

        const auto broken = indexOf ("broken", true);
        ASSERT_GE (broken, 0);
        // The menu text for an unloadable entry is the name, two spaces, then the reason in
        // brackets.
        const auto mark = juce::String ("broken  [cannot be loaded: ") + c.reason + "]";
        // The mark is checked only for files broken before listing, since a file damaged
        // afterwards still looks fine in the menu.
        if (! c.damagedAfterListing)
        {
            const auto lines = describe (bar->createMenu());
            EXPECT_NE (std::find (lines.begin(), lines.end(), (mark + " #" + juce::String (broken + 1)).toStdString()),
                       lines.end());
        }

        // Captures the whole parameter state as XML; it is compared after the choice to prove that
        // no value changed.
        const auto before = processor.getParameterState().copyState().toXmlString();
        bar->menuItemChosen (broken + 1);

        EXPECT_EQ (processor.getParameterState().copyState().toXmlString(), before);
        EXPECT_EQ (current().name, "Bass Limit");
        EXPECT_TRUE (presets.isModified());
        EXPECT_EQ (bar->getShownName(), "Bass Limit");
        EXPECT_EQ (bar->getShownNotice(), juce::String ("\"broken\" cannot be loaded: ") + c.reason);

        // Another preset showing takes the notice away.
        bar->menuItemChosen (indexOf ("Take 2", true) + 1);
        EXPECT_EQ (bar->getShownNotice(), "");
        EXPECT_EQ (bar->getShownName(), "Take 2");
    }
}

TEST_F (PresetBarTest, SavePresetAsFromTheMenuOpensTheSaveDialog)
{
    SKIP_WITHOUT_DISPLAY();
    bar->menuItemChosen (PresetBar::saveAsCommand);
    ASSERT_NE (bar->getSaveDialog(), nullptr);
    EXPECT_TRUE (bar->getSaveDialog()->isCurrentlyModal());
}

TEST_F (PresetBarTest, ShowPresetFolderCreatesAMissingFolderAndRevealsIt)
{
    // A fresh configuration home has no preset folder yet.
    ASSERT_FALSE (home.presets().exists());
    // The command creates the folder before handing it to revealFolder, which here only records
    // it.
    bar->menuItemChosen (PresetBar::showFolderCommand);

    EXPECT_TRUE (home.presets().isDirectory());
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], home.presets());
}

//==============================================================================
enum class Finish
{
    saveButton,
    returnKey,
    cancelButton,
    escapeKey
};

// Drives a shown dialog the way a user would. Button clicks are posted as messages, so callers run
// the queue before checking the result.
void finish (juce::AlertWindow& dialog, Finish how)
{
    const auto clickButton = [&dialog] (const juce::String& label) {
        // Triggers each child button whose label matches.
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->getButtonText() == label)
                    button->triggerClick();
    };

    // Keys go to the focused name field first and, when it passes them on, to the dialog.
    const auto pressKey = [&dialog] (int keyCode) {
        const juce::KeyPress key (keyCode);
        // Requires a text editor named "name". Calling keyPressed through a Component reference
        // still reaches the dialog's own override.
        if (! dialog.getTextEditor ("name")->keyPressed (key))
            static_cast<juce::Component&> (dialog).keyPressed (key);
    };

    switch (how)
    {
        case Finish::saveButton: clickButton ("Save"); break;
        case Finish::cancelButton: clickButton ("Cancel"); break;
        case Finish::returnKey: pressKey (juce::KeyPress::returnKey); break;
        case Finish::escapeKey: pressKey (juce::KeyPress::escapeKey); break;
    }
}

TEST_F (PresetBarTest, SaveDialogStartsEmptyForFactoryPresetsAndWithTheNameForUserPresets)
{
    SKIP_WITHOUT_DISPLAY();
    addUserPresets ({ "Take 2" });

    // Factory presets open the dialog with an empty name, and user presets with their own name.
    const std::pair<std::pair<const char*, bool>, const char*> cases[] = {
        { { "Init", false }, "" },
        { { "Mix Bus Glue", false }, "" },
        { { "Take 2", true }, "Take 2" },
    };

    for (const auto& [preset, initialText] : cases)
    {
        SCOPED_TRACE (preset.first);
        select (preset.first, preset.second);
        bar->showSaveDialog();
        ASSERT_NE (bar->getSaveDialog(), nullptr);
        EXPECT_EQ (bar->getSaveDialog()->getTextEditorContents ("name"), initialText);
    }
}

struct SaveCase
{
    const char* what;
    const char* typed;
    Finish how;
    const char* savedAs; // null: nothing may be written
    const char* notice; // what the strip says afterwards
};

// Outer blanks are trimmed before saving, and a name that trims to nothing writes no file and
// leaves a notice. Cancelling also writes nothing, but leaves no notice.
const SaveCase saveCases[] = {
    { "Save button", "My Preset", Finish::saveButton, "My Preset", "" },
    { "Return key, outer blanks trimmed", "  Padded  ", Finish::returnKey, "Padded", "" },
    { "Cancel button", "Not Saved", Finish::cancelButton, nullptr, "" },
    { "Escape key", "Not Saved", Finish::escapeKey, nullptr, "" },
    { "blank name", "   ", Finish::saveButton, nullptr, "Not saved: a preset needs a name" },
    { "empty name", "", Finish::returnKey, nullptr, "Not saved: a preset needs a name" },
};

// The dialog's buttons and keys answer 1 for Save and Return, 0 for Cancel and Escape.
int resultOf (Finish how) { return how == Finish::saveButton || how == Finish::returnKey ? 1 : 0; }

// prepare deletes the folder, so a "nothing written" outcome can check that the folder does not
// even exist.
class PresetBarSaveTest : public PresetBarTest
{
protected:
    // A factory preset with one knob turned, as a user would have it before saving.
    void prepare()
    {
        home.presets().deleteRecursively();
        addUserPresets ({});
        select ("Drum Bus Pump", false);
        // 0.9 is a normalised value; the assertion below shows it differs from the preset's own
        // value, because the dot appears.
        param ("output_A").setValueNotifyingHost (0.9f);
        bar->timerCallback();
        ASSERT_TRUE (bar->isShowingModified());
    }

    // After every outcome both dialogs are closed. A save makes the new user preset current, in
    // category User and without a dot; any other outcome keeps the factory preset shown with its
    // dot.
    void expectOutcome (const SaveCase& c)
    {
        EXPECT_EQ (bar->getSaveDialog(), nullptr);
        EXPECT_EQ (bar->getReplaceDialog(), nullptr);
        EXPECT_EQ (bar->getShownNotice(), c.notice);
        if (c.savedAs != nullptr)
        {
            EXPECT_TRUE (home.presets().getChildFile (juce::String (c.savedAs) + ".vtwn").existsAsFile());
            EXPECT_EQ (current().name, c.savedAs);
            EXPECT_FALSE (current().isFactory);
            EXPECT_EQ (bar->getShownName(), c.savedAs);
            EXPECT_EQ (bar->getShownCategory(), "User");
            EXPECT_FALSE (bar->isShowingModified());
        }
        else
        {
            EXPECT_FALSE (home.presets().exists());
            EXPECT_EQ (bar->getShownName(), "Drum Bus Pump");
            EXPECT_TRUE (bar->isShowingModified());
        }
    }
};

TEST_F (PresetBarSaveTest, ClosingTheSaveDialogSavesOnlyANamedConfirmedPreset)
{
    for (const auto& c : saveCases)
    {
        SCOPED_TRACE (c.what);
        prepare();
        // Calls the dialog's completion directly with its result and the typed text, so this path
        // runs without a display.
        bar->saveDialogFinished (resultOf (c.how), c.typed);
        expectOutcome (c);
    }
}

TEST_F (PresetBarSaveTest, SavingThroughTheDialogWritesTheUserFileAndMakesItCurrent)
{
    SKIP_WITHOUT_DISPLAY();
    for (const auto& c : saveCases)
    {
        SCOPED_TRACE (c.what);
        prepare();

        bar->showSaveDialog();
        auto* dialog = bar->getSaveDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (c.typed);
        finish (*dialog, c.how);
        // Button clicks and key results arrive through the message queue, so the test waits up to
        // 2 seconds for the dialog to close before checking.
        runMessagesUntil ([this] { return bar->getSaveDialog() == nullptr; }, 2000);

        expectOutcome (c);
    }
}

// Saving under the name of a user preset that exists asks first: replace it, keep both under a
// free name, or cancel, which writes nothing.
TEST_F (PresetBarTest, SavingOverAUserPresetAsksFirst)
{
    struct Case
    {
        const char* what;
        int answer;
        const char* current; // the preset current afterwards
        float keeperAttack; // the attack the file Keeper.vtwn holds afterwards
    };
    // Cancel is answer 0. Keep both writes Keeper 2 and makes it current, leaving Keeper as it
    // was.
    const Case cases[] = {
        { "replace", PresetBar::replaceAnswer, "Keeper", 0.77f },
        { "keep both", PresetBar::keepBothAnswer, "Keeper 2", 0.2f },
        { "cancel", 0, "Keeper", 0.2f },
    };

    // Reads attack_A back from the saved file and converts its stored plain value to normalised. A
    // missing file or entry gives -1, which fails any comparison here.
    const auto storedAttack = [this] (const char* name) {
        const auto saved = juce::parseXML (home.presets().getChildFile (juce::String (name) + ".vtwn"));
        const auto* attack = saved != nullptr ? saved->getChildByAttribute ("id", "attack_A") : nullptr;
        return attack != nullptr ? param ("attack_A").convertTo0to1 ((float) attack->getDoubleAttribute ("value"))
                                 : -1.0f;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.presets().deleteRecursively();
        // The file holds 0.2 while the live parameter moves to 0.77, so the file's value shows
        // whether it was overwritten.
        param ("attack_A").setValueNotifyingHost (0.2f);
        ASSERT_TRUE (presets.saveUser ("Keeper").wasOk());
        param ("attack_A").setValueNotifyingHost (0.77f);

        // The name trims to Keeper, which already exists, so the strip asks before writing
        // anything.
        bar->saveDialogFinished (1, " Keeper ");
        EXPECT_NEAR (storedAttack ("Keeper"), 0.2f, 1e-3f); // nothing written before the answer

        bar->replaceDialogFinished (c.answer);
        // A tolerance of 1e-3 allows for the round trip through a plain value in the file.
        EXPECT_NEAR (storedAttack ("Keeper"), c.keeperAttack, 1e-3f);
        EXPECT_EQ (current().name, c.current);
        EXPECT_EQ (home.presets().getChildFile ("Keeper 2.vtwn").existsAsFile(), c.answer == PresetBar::keepBothAnswer);
        EXPECT_EQ (bar->getShownNotice(), "");
    }
}

TEST_F (PresetBarTest, TheReplaceQuestionOpensOnReturnAndNamesThePreset)
{
    SKIP_WITHOUT_DISPLAY();
    // Keeper becomes the current user preset, so the save dialog opens with its name and Return
    // saves over it.
    presets.saveUser ("Keeper");
    param ("attack_A").setValueNotifyingHost (0.77f);

    bar->showSaveDialog();
    finish (*bar->getSaveDialog(), Finish::returnKey);
    // The question appears through the message queue, so the test waits up to 2 seconds for it.
    runMessagesUntil ([this] { return bar->getReplaceDialog() != nullptr; }, 2000);

    auto* question = bar->getReplaceDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->isCurrentlyModal());
    juce::StringArray buttons;
    for (auto* child : question->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button->getButtonText());
    // The middle button names the free name it would save under.
    EXPECT_EQ (buttons, juce::StringArray ({ "Replace", "Save as \"Keeper 2\"", "Cancel" }));

    for (auto* child : question->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == "Replace")
            button->triggerClick();
    runMessagesUntil ([this] { return bar->getReplaceDialog() == nullptr; }, 2000);
    EXPECT_EQ (current().name, "Keeper");
    // Replacing saves the live state into Keeper, which clears the dot.
    EXPECT_FALSE (bar->isShowingModified());
}

// A save that fails says why on the strip and leaves the current preset as it was.
TEST_F (PresetBarTest, AFailedSaveSaysWhyOnTheStrip)
{
    select ("Brickwall", false);
    // The parent is created so that a plain file can take the preset folder's path; creating the
    // folder then fails.
    home.presets().getParentDirectory().createDirectory();
    home.presets().replaceWithText ("in the way");

    bar->saveDialogFinished (1, "Lost");

    // Only the start of the notice is checked, since the reason after the path comes from the file
    // system.
    EXPECT_TRUE (bar->getShownNotice().startsWith ("\"Lost\" was not saved: the preset folder "
                                                   + home.presets().getFullPathName() + " cannot be created: "))
        << bar->getShownNotice();
    EXPECT_EQ (bar->getShownName(), "Brickwall");
    // The failed save neither selects nor adds a preset named Lost.
    EXPECT_FALSE (current().name == "Lost");
}

TEST_F (PresetBarTest, ADialogReplacedByANewOneNeitherSavesNorClosesTheNewOne)
{
    SKIP_WITHOUT_DISPLAY();
    bar->showSaveDialog();
    bar->getSaveDialog()->getTextEditor ("name")->setText ("First");
    // Opening a second dialog replaces the first. Running messages afterwards lets any queued
    // close of the first dialog arrive, and that must neither save nor remove the new dialog.
    bar->showSaveDialog();
    auto* second = bar->getSaveDialog();
    runMessages (100);

    EXPECT_EQ (bar->getSaveDialog(), second);
    EXPECT_FALSE (home.presets().exists());

    second->getTextEditor ("name")->setText ("Second");
    finish (*second, Finish::saveButton);
    runMessagesUntil ([this] { return bar->getSaveDialog() == nullptr; }, 2000);
    EXPECT_TRUE (home.presets().getChildFile ("Second.vtwn").existsAsFile());
    // Only the second dialog's name is written.
    EXPECT_FALSE (home.presets().getChildFile ("First.vtwn").exists());
}

//==============================================================================
// Stands in for the editor: owns a look-and-feel that the strip's pop-ups borrow, and tears down
// in the editor's order (look-and-feel released, then the strip, then the look-and-feel).
struct EditorStandIn : public juce::Component
{
    explicit EditorStandIn (velmar::PresetManager& m) : bar (m)
    {
        setLookAndFeel (&lnf);
        addAndMakeVisible (bar);
        setSize (1656, 271);
    }

    ~EditorStandIn() override { setLookAndFeel (nullptr); }

    // lnf is declared before bar, so the strip is destroyed first and the look-and-feel outlives
    // it. The destructor body detaches the look-and-feel before either member goes.
    juce::LookAndFeel_V4 lnf;
    PresetBar bar;
};

TEST_F (PresetBarTest, ClosingTheEditorWithTheSaveDialogOpenSavesNothingAndDoesNotCrash)
{
    SKIP_WITHOUT_DISPLAY();
    auto editor = std::make_unique<EditorStandIn> (presets);
    editor->bar.showSaveDialog();
    auto* dialog = editor->bar.getSaveDialog();
    ASSERT_NE (dialog, nullptr);
    // The dialog borrows the editor's look-and-feel, which is why the order of teardown matters in
    // this test.
    EXPECT_EQ (&dialog->getLookAndFeel(), &editor->lnf);

    dialog->getTextEditor ("name")->setText ("Orphan");
    finish (*dialog, Finish::saveButton); // the click is still queued when the editor goes
    editor.reset();
    // Lets the queued click run after the strip is gone. It must find nothing to save into and
    // must leave no modal component behind.
    runMessages (200);

    EXPECT_FALSE (home.presets().exists());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PresetBarTest, ClosingTheEditorWithTheMenuOpenDoesNotCrash)
{
    SKIP_WITHOUT_DISPLAY();
    auto* modal = juce::ModalComponentManager::getInstance();
    auto editor = std::make_unique<EditorStandIn> (presets);
    editor->bar.showMenu();
    // The shown menu counts as the only modal component.
    ASSERT_EQ (modal->getNumModalComponents(), 1);

    // The menu closes itself once its strip is gone, and its result finds no strip to act on.
    editor.reset();
    runMessagesUntil ([modal] { return modal->getNumModalComponents() == 0; }, 2000);
    EXPECT_EQ (modal->getNumModalComponents(), 0);
    runMessages (200); // lets the framework deliver the menu's result and delete its window
    // Entry 0 stays current and no folder appears, so the menu's late result changed nothing.
    EXPECT_EQ (presets.getCurrent(), 0);
    EXPECT_FALSE (home.presets().exists());
}
} // namespace
