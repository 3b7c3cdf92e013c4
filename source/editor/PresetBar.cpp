/*
 * The strip above the faceplate: the current preset's category and name in a rounded box between
 * previous and next arrows, a Save button, the product title and optional chips at either end.
 * Every measure is a design-pixel value scaled by the bar's height, fixed to whole pixels in
 * resized() and reused by paint() and by partAt(), which turns a pointer position into the part it
 * is over. A 100 ms timer polls the PresetManager and repaints only when the shown name, category
 * or modified flag changes; it also expires the timed notices that report failed loads and saves.
 * Menus and dialogs open asynchronously, and their callbacks reach the strip only through safe
 * pointers; a save goes through the name dialog, then an optional replace dialog, then
 * saveOrSayWhy.
 */
#include "editor/PresetBar.h"

#include <algorithm>
#include <utility>

#include "editor/JuceCompat.h"
#include "editor/Palette.h"
#include "editor/Panel.h"
#include "editor/TextFallback.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"

namespace velmar
{
namespace
{
// Every measure of the strip is drawn for a 54-pixel-high bar and scales with its real height.
constexpr float designHeight = 54.0f;

// How long the strip says why a preset could not be loaded.
constexpr juce::uint32 noticeMilliseconds = 4000;

const juce::String presetsSuffix { juce::CharPointer_UTF8 ("  \xc2\xb7  PRESETS") };

// All text on the strip is built here, so measuring in resized() and drawing in paint() use the
// same face, style and kerning.
juce::Font font (float height, bool bold, float kerning)
{
    return juce::Font (juce::FontOptions().withHeight (height).withStyle (bold ? "Bold" : "Regular"))
        .withExtraKerningFactor (kerning);
}

// Measured from the laid-out glyphs rather than the font's advance sum, so kerning and the
// trailing glyph's extent count the same way they are drawn.
float textWidth (const juce::Font& f, const juce::String& content)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, content, 0.0f, 0.0f);
    // Passing true includes whitespace glyphs, so trailing spaces add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// A rectangle of height `height` centred on the bar's vertical middle with the bar's integer
// rounding, so that the parts line up on whole pixels at any size.
int centredTop (int barHeight, int height) { return barHeight / 2 - height / 2; }

// Menus and dialogs are windows of their own; the framework cannot place one where there is no
// screen (a headless session), so the strip then opens nothing rather than crash.
bool canOpenWindows() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// Pulls each edge in by half a pixel so a stroked outline sits on pixel centres inside the area;
// width and height stop at zero for areas under a pixel.
juce::Rectangle<float> outlineRect (juce::Rectangle<float> area)
{
    return { area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
             std::max (0.0f, area.getHeight() - 1.0f) };
}
} // namespace

// At height 41 the strip draws at 41 / 54, about 0.76 of its design size. The first
// timerCallback() fills the shown name, category and modified flag before the first paint; after
// that the timer polls every 100 ms.
PresetBar::PresetBar (PresetManager& presetManager) : manager (presetManager)
{
    setSize (Panel::width, 41);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    timerCallback();
    startTimer (100);
}

PresetBar::~PresetBar()
{
    // Stopped first so no poll runs while the members below are torn down.
    stopTimer();

    // The dialogs' callbacks hold only safe pointers, so ending the modal state here lets them
    // fire later and find nothing to act on.
    for (auto* dialog : { &saveDialog, &replaceDialog })
    {
        if (*dialog != nullptr)
        {
            (*dialog)->exitModalState (0);
            // Deletes the dialog; it was opened without asking the framework to delete it when
            // dismissed.
            dialog->reset();
        }
    }

    // The menu window belongs to the framework, which deletes it once its modal state ends.
    if (auto* menu = menuWindow.getComponent())
    {
        // The framework deletes this window later, so it is detached from the look-and-feel before
        // that.
        menu->setLookAndFeel (nullptr);
        menu->exitModalState (0);
    }
}

// The strip does not own the chip. A previous chip is removed only if it is a different one that
// is still this strip's child. An empty widthFor makes the chip six times its height wide, and a
// null chip leaves the place empty. Having a leading chip also drops the suffix from the title,
// because the chip sits straight after the product name.
void PresetBar::setLeadingChip (juce::Component* chip, WidthFunction widthFor)
{
    if (leadingChip != nullptr && leadingChip != chip && leadingChip->getParentComponent() == this)
        removeChildComponent (leadingChip);

    leadingChip = chip;
    leadingWidth = std::move (widthFor);
    if (leadingChip != nullptr)
        addAndMakeVisible (leadingChip);
    resized();
}

// Same rules as setLeadingChip, for the chip at the right-hand end.
void PresetBar::setTrailingChip (juce::Component* chip, WidthFunction widthFor)
{
    if (trailingChip != nullptr && trailingChip != chip && trailingChip->getParentComponent() == this)
        removeChildComponent (trailingChip);

    trailingChip = chip;
    trailingWidth = std::move (widthFor);
    if (trailingChip != nullptr)
        addAndMakeVisible (trailingChip);
    resized();
}

// A 54-pixel bar draws at 1.0; a 41-pixel bar draws at about 0.76.
float PresetBar::scale() const noexcept { return (float) getHeight() / designHeight; }

// The suffix is added only when no leading chip takes the space after the product name.
juce::String PresetBar::titleText() const
{
    auto title = manager.getProductName().toUpperCase();
    if (leadingChip == nullptr)
        title << presetsSuffix;
    return title;
}

//==============================================================================
void PresetBar::resized()
{
    // Worked at height 54 (s = 1): the name box is 400 x 38 with top 27 - 19 = 8. The arrows are
    // 44 x 42 with top 6, centred 30 pixels outside the box's edges. Save is 100 x 34 with top 10,
    // centred 72 pixels past the next arrow's right edge.
    const auto s = scale();
    const auto r = [s] (float x) { return juce::roundToInt (x * s); };
    const auto w = getWidth();
    const auto h = getHeight();

    // Centred across the bar's full width, whatever the chips occupy.
    const auto nameWidth = r (400.0f);
    const auto nameHeight = h - r (16.0f);
    nameArea = { w / 2 - nameWidth / 2, centredTop (h, nameHeight), nameWidth, nameHeight };

    const auto arrowWidth = r (44.0f);
    const auto arrowHeight = h - r (12.0f);
    const auto arrowOffset = r (30.0f);
    // The arrow's centre, not its edge, sits arrowOffset from the name box.
    previousArea = { nameArea.getX() - arrowOffset - arrowWidth / 2, centredTop (h, arrowHeight), arrowWidth,
                     arrowHeight };
    nextArea = { nameArea.getX() + nameWidth + arrowOffset - arrowWidth / 2, centredTop (h, arrowHeight), arrowWidth,
                 arrowHeight };

    const auto saveWidth = r (100.0f);
    const auto saveHeight = h - r (20.0f);
    saveArea = { nextArea.getX() + arrowWidth + r (72.0f) - saveWidth / 2, centredTop (h, saveHeight), saveWidth,
                 saveHeight };

    // The chips leave eight design pixels above and below. The top halves the rounded 16 with
    // integer division, matching the bar's other whole-pixel centring.
    const auto chipHeight = h - r (16.0f);
    const auto chipTop = r (16.0f) / 2;
    const auto chipWidth = [chipHeight] (const WidthFunction& widthFor) {
        // An empty width function falls back to six times the chip's height.
        return widthFor ? widthFor (chipHeight) : 6 * chipHeight;
    };

    if (leadingChip != nullptr)
    {
        // The title is measured without the suffix, which titleText() omits while a leading chip
        // exists. The chip starts 26 design pixels after the title's end, which paint() places at
        // 40 design pixels.
        const auto titleWidth = textWidth (font (12.5f * s, true, 0.3f), manager.getProductName().toUpperCase());
        leadingChip->setBounds (juce::roundToInt (26.0f * s + 40.0f * s + titleWidth), chipTop,
                                chipWidth (leadingWidth), chipHeight);
    }

    if (trailingChip != nullptr)
    {
        const auto width = chipWidth (trailingWidth);
        // The right-hand chip ends 26 design pixels in from the bar's right edge.
        trailingChip->setBounds (w - r (26.0f) - width, chipTop, width, chipHeight);
    }
}

// Areas are tried in a fixed order and the first that contains the point wins; a point in none of
// them is noPart.
int PresetBar::partAt (juce::Point<int> position) const
{
    if (previousArea.contains (position))
        return previousArrow;
    if (nameArea.contains (position))
        return nameBox;
    if (saveArea.contains (position))
        return saveButton;
    if (nextArea.contains (position))
        return nextArrow;
    return noPart;
}

// noPart and any unknown value give an empty rectangle.
juce::Rectangle<int> PresetBar::getPartArea (int part) const
{
    switch (part)
    {
        case previousArrow: return previousArea;
        case nameBox: return nameArea;
        case saveButton: return saveArea;
        case nextArrow: return nextArea;
        default: return {};
    }
}

//==============================================================================
void PresetBar::mouseMove (const juce::MouseEvent& e)
{
    const auto part = partAt (e.getPosition());
    // Repaints only when the hovered part changes, not on every movement.
    if (part != hoverPart)
    {
        hoverPart = part;
        repaint();
    }
}

void PresetBar::mouseExit (const juce::MouseEvent&)
{
    hoverPart = noPart;
    repaint();
}

void PresetBar::mouseDown (const juce::MouseEvent& e)
{
    // Kept for the pressed look in paint() and for the comparison in mouseUp().
    pressedPart = partAt (e.getPosition());
    repaint();
}

void PresetBar::mouseUp (const juce::MouseEvent& e)
{
    const auto released = partAt (e.getPosition());
    const auto pressed = pressedPart;
    pressedPart = noPart;

    // A press that wanders onto another part before the release is a change of mind.
    if (released == pressed)
    {
        switch (released)
        {
            case previousArrow: step (-1); break;
            case nextArrow: step (1); break;
            case nameBox: showMenu(); break;
            case saveButton: showSaveDialog(); break;
            default: break;
        }
    }

    // Picks up the effect of the action at once, without waiting up to 100 ms for the next poll.
    timerCallback();
    repaint();
}

// Wraps around the list. With five entries and the current at 0, a step of -1 gives (0 - 1 + 5) %
// 5 = 4, and a step of +1 from 4 gives 0.
void PresetBar::step (int delta)
{
    const auto n = (int) manager.getEntries().size();
    // With no entries there is nothing to step to, and the modulo below would divide by zero.
    if (n == 0)
        return;

    loadOrSayWhy ((manager.getCurrent() + delta + n) % n);
}

// A successful load clears any notice. A failure with an out-of-range index, or with no problem
// found, shows nothing.
void PresetBar::loadOrSayWhy (int index)
{
    if (manager.load (index))
    {
        shownNotice.clear();
        return;
    }

    const auto& entries = manager.getEntries();
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    // The file may have been damaged or removed since it was listed.
    const auto& entry = entries[(size_t) index];
    // The problem recorded when the list was read comes first; only without one is the file read
    // again.
    const auto problem = entry.problem.isNotEmpty() ? entry.problem : presetfile::read (entry.file).problem;
    if (problem.isEmpty())
        return;

    showNotice ("\"" + presetnames::oneLine (entry.name) + "\" " + presetfile::cannotBeLoaded (problem));
}

void PresetBar::showNotice (const juce::String& notice)
{
    shownNotice = notice;
    // The deadline is on the millisecond counter, 4000 ms ahead; timerCallback() clears the notice
    // once it passes.
    noticeUntil = juce::Time::getMillisecondCounter() + noticeMilliseconds;
    repaint();
}

// The notice test compares with the previously shown name and category before they are replaced,
// which is how a different preset appearing is detected. A failed load keeps the current preset,
// so its notice stays until the time runs out.
void PresetBar::timerCallback()
{
    juce::String name, category;
    if (const auto* entry = manager.currentEntry())
    {
        name = entry->name;
        category = entry->category;
    }

    const auto modified = manager.isModified();

    // A notice gives way to time and to any other preset showing.
    if (shownNotice.isNotEmpty()
        && (name != shownName || category != shownCategory || juce::Time::getMillisecondCounter() >= noticeUntil))
    {
        shownNotice.clear();
        repaint();
    }

    if (name == shownName && category == shownCategory && modified == shownModified)
        return;

    shownName = name;
    shownCategory = category;
    shownModified = modified;
    repaint();
}

//==============================================================================
PresetMenuModel PresetBar::createMenuModel() const
{
    // menuItemChosen() builds this model again to turn a chosen id back into an entry index, using
    // the manager's state at that moment.
    return PresetMenuModel (manager.getEntries(), manager.getCurrent(), manager.getList().folderProblem());
}

juce::PopupMenu PresetBar::createMenu() const
{
    const auto model = createMenuModel();
    juce::PopupMenu menu;
    bool first = true;
    for (const auto& section : model.sections())
    {
        // std::exchange returns true only on the first pass, so a separator goes before every
        // section except the first.
        if (! std::exchange (first, false))
            menu.addSeparator();
        if (section.header.isNotEmpty())
            menu.addSectionHeader (section.header);

        for (const auto& item : section.items)
        {
            if (item.isSubmenu)
            {
                juce::PopupMenu sub;
                for (const auto& subItem : item.subItems)
                    sub.addItem (subItem.id, subItem.text, subItem.enabled, subItem.ticked);
                // Submenus go one level deep; their items are plain items.
                menu.addSubMenu (item.text, sub, item.enabled, juce::Image(), item.ticked);
            }
            else
            {
                menu.addItem (item.id, item.text, item.enabled, item.ticked);
            }
        }
    }
    return menu;
}

void PresetBar::showMenu()
{
    if (! canOpenWindows())
        return;

    // Files added, edited or removed on disk since the last look show now; only changed files
    // are read again.
    manager.refresh();
    // Built after the refresh, so the menu lists what is on disk now.
    auto menu = createMenu();

    // Menus live in windows of their own, outside the editor's hierarchy, so the editor's
    // colours reach them only when handed over explicitly.
    menu.setLookAndFeel (&getLookAndFeel());

    const auto options =
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (nameArea));

    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto modalBefore = modal.getNumModalComponents();

    // A result of 0 means the menu closed without a choice. The safe pointer drops the choice if
    // the strip was deleted while the menu was open.
    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<PresetBar> (this)] (int result) {
        if (safeThis != nullptr && result != 0)
            safeThis->menuItemChosen (result);
    });

    // The framework makes the new menu window modal before returning, which is the only way to
    // get hold of it.
    menuWindow = modal.getNumModalComponents() > modalBefore ? modal.getModalComponent (0) : nullptr;
}

void PresetBar::menuItemChosen (int result)
{
    // The command ids are checked first; any other id goes to the menu model, and an id that maps
    // to no entry does nothing.
    if (result == saveAsCommand)
    {
        showSaveDialog();
    }
    else if (result == deleteCommand)
    {
        // Acts on whichever preset is current when the choice arrives.
        manager.deleteUser (manager.getCurrent());
    }
    else if (result == showFolderCommand)
    {
        const auto folder = manager.getFolder();
        // The folder is created if it is missing, so there is something to reveal. Revealing
        // happens only if a revealFolder function was set.
        if (! folder.isDirectory())
            folder.createDirectory();
        if (revealFolder)
            revealFolder (folder);
    }
    else if (const auto entry = createMenuModel().entryFor (result))
    {
        loadOrSayWhy (*entry);
    }

    timerCallback();
}

//==============================================================================
void PresetBar::openDialog (std::unique_ptr<juce::AlertWindow>& slot, std::unique_ptr<juce::AlertWindow> dialog,
                            std::function<void (PresetBar&, juce::AlertWindow&, int)> finished)
{
    // The slot takes ownership, and any dialog it already held is deleted by the assignment.
    slot = std::move (dialog);

    // Like the menu, a dialog is a window of its own and takes the editor's colours only when
    // given them. The strip deletes it before the editor's look-and-feel goes away.
    slot->setLookAndFeel (&getLookAndFeel());

    // The dialog pointer tells a stale callback (from a dialog that a newer one replaced) from the
    // current one; only the current dialog may act or be deleted here.
    auto* const held = &slot;
    auto callback = [safeThis = juce::Component::SafePointer<PresetBar> (this),
                     safeDialog = juce::Component::SafePointer<juce::AlertWindow> (slot.get()), held,
                     finished = std::move (finished)] (int result) {
        if (safeThis == nullptr || safeDialog == nullptr || held->get() != safeDialog.getComponent())
            return;
        finished (*safeThis, *safeDialog, result);
    };

    // The last argument asks the framework not to delete the dialog when it is dismissed; the slot
    // owns it and is reset in the finishing handlers and in the destructor.
    slot->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), false);
}

void PresetBar::showSaveDialog()
{
    // An earlier save dialog is deleted first, so its callback later finds its dialog gone and
    // does nothing.
    saveDialog.reset();

    if (! canOpenWindows())
        return;

    auto dialog =
        std::make_unique<juce::AlertWindow> ("Save Preset", "Name your preset. It is stored with your user presets.",
                                             juce::MessageBoxIconType::NoIcon, this);

    juce::String initialName;
    // Only a user preset's name is offered as the starting name; a factory preset starts with an
    // empty field.
    if (const auto* entry = manager.currentEntry(); entry != nullptr && ! entry->isFactory)
        initialName = entry->name;

    dialog->addTextEditor ("name", initialName, "Name");
    textfallback::followTypedScript (*dialog->getTextEditor ("name"));
    // Return gives 1 (Save) and Escape gives 0 (Cancel), the values saveDialogFinished() tests.
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (saveDialog, std::move (dialog), [] (PresetBar& bar, juce::AlertWindow& shown, int result) {
        // The typed text is read while the dialog still exists; saveDialogFinished() deletes it.
        bar.saveDialogFinished (result, shown.getTextEditorContents ("name"));
    });
}

void PresetBar::saveDialogFinished (int result, const juce::String& typedName)
{
    // Trimmed into a copy before reset() deletes the dialog the text came from. A name made only
    // of spaces becomes empty.
    const auto name = typedName.trim();
    saveDialog.reset();

    if (result == 1)
    {
        // An empty name saves nothing and says why. A name that would replace an existing preset
        // asks first; any other name is saved at once.
        if (name.isEmpty())
            showNotice ("Not saved: a preset needs a name");
        else if (manager.presetASaveWouldReplace (name) != nullptr)
            askBeforeReplacing (name);
        else
            saveOrSayWhy (name);
    }

    timerCallback();
}

void PresetBar::askBeforeReplacing (const juce::String& name)
{
    // replaceDialogFinished() takes the name from here rather than from the dialog.
    nameToReplace = name;
    if (! canOpenWindows())
        return;

    const auto* existing = manager.presetASaveWouldReplace (name);
    // Shows the existing preset's name as it is stored, which can differ from what was typed; the
    // typed name is used if none is found.
    const auto shownName = presetnames::oneLine (existing != nullptr ? existing->name : name);
    auto dialog = std::make_unique<juce::AlertWindow> (
        "Replace Preset?", "A user preset named \"" + shownName + "\" exists already. Replace it with these settings?",
        juce::MessageBoxIconType::QuestionIcon, this);
    dialog->addButton ("Replace", replaceAnswer);
    // The offered name is worked out now; replaceDialogFinished() asks unusedNameLike() again when
    // the answer arrives.
    dialog->addButton ("Save as \"" + presetnames::oneLine (manager.unusedNameLike (name)) + "\"", keepBothAnswer);
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (replaceDialog, std::move (dialog),
                [] (PresetBar& bar, juce::AlertWindow&, int result) { bar.replaceDialogFinished (result); });
}

void PresetBar::replaceDialogFinished (int result)
{
    replaceDialog.reset();
    // std::exchange empties the stored name, so a second answer finds nothing to save. Cancel, or
    // any answer other than the two below, saves nothing.
    const auto name = std::exchange (nameToReplace, {});

    if (name.isNotEmpty() && result == replaceAnswer)
        saveOrSayWhy (name);
    else if (name.isNotEmpty() && result == keepBothAnswer)
        saveOrSayWhy (manager.unusedNameLike (name));

    timerCallback();
}

void PresetBar::saveOrSayWhy (const juce::String& name)
{
    // Success clears any notice; a failure shows the one-line name with the manager's error
    // message.
    if (const auto saved = manager.saveUser (name); saved.failed())
        showNotice ("\"" + presetnames::oneLine (name) + "\" was not saved: " + saved.getErrorMessage());
    else
        shownNotice.clear();
}

//==============================================================================
void PresetBar::paint (juce::Graphics& g)
{
    // Layers from back to front: a vertical gradient, a one-pixel highlight along the top, and a
    // dark band 2 design pixels high at the bottom. Then come the parts, and the title last, with
    // ellipsis, in the space from 40 design pixels to 60 design pixels short of the previous
    // arrow. That width stops at zero.
    const auto s = scale();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff222d38), 0.0f, 0.0f, juce::Colour (0xff121920), 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.fillRect (0.0f, h - 2.0f * s, w, 2.0f * s);

    paintArrow (g, previousArea, previousArrow, true);
    paintArrow (g, nextArea, nextArrow, false);
    paintNameBox (g);
    paintSaveButton (g);

    g.setFont (font (12.5f * s, true, 0.3f));
    g.setColour (dim.withAlpha (0.8f));
    g.drawText (titleText(),
                juce::Rectangle<float> (40.0f * s, 0.0f, std::max (0.0f, (float) previousArea.getX() - 60.0f * s), h),
                juce::Justification::centredLeft, true);
}

void PresetBar::paintArrow (juce::Graphics& g, juce::Rectangle<int> area, int part, bool pointsLeft) const
{
    const auto s = scale();
    const auto bounds = area.toFloat();
    const auto cx = bounds.getCentreX();
    // While pressed, the chevron drops by one design pixel.
    const auto cy = bounds.getCentreY() + (pressedPart == part ? s : 0.0f);
    const auto hovered = hoverPart == part;

    if (hovered)
    {
        g.setColour (accent.withAlpha (0.1f));
        g.fillEllipse (juce::Rectangle<float> (36.0f * s, 36.0f * s).withCentre ({ cx, cy }));
    }

    // The chevron is 16 design pixels tall and 8.8 wide (twice 0.55 of 8), centred in the arrow's
    // area.
    const auto length = 8.0f * s;
    const auto halfWidth = 0.55f * length;
    const auto tipX = pointsLeft ? cx - halfWidth : cx + halfWidth;
    const auto tailX = pointsLeft ? cx + halfWidth : cx - halfWidth;

    juce::Path chevron;
    chevron.startNewSubPath (tailX, cy - length);
    chevron.lineTo (tipX, cy);
    chevron.lineTo (tailX, cy + length);

    g.setColour (hovered ? text : dim);
    g.strokePath (chevron,
                  juce::PathStrokeType (2.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PresetBar::paintNameBox (juce::Graphics& g) const
{
    const auto s = scale();
    const auto box = nameArea.toFloat();
    // A radius of half the height gives fully round ends. The gradient below darkens the box's top
    // eight design pixels.
    const auto radius = box.getHeight() / 2.0f;
    const auto midY = box.getCentreY();
    const auto hovered = hoverPart == nameBox;

    g.setColour (juce::Colour (0xff0b1015));
    g.fillRoundedRectangle (box, radius);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), 0.0f, box.getY(),
                                             juce::Colours::transparentBlack, 0.0f, box.getY() + 8.0f * s, false));
    g.fillRoundedRectangle (box, radius);

    g.setColour (hovered ? accent.withAlpha (0.75f) : line);
    g.drawRoundedRectangle (outlineRect (box), radius, 1.2f * s);

    // 24 design pixels are kept clear at each end; a 400-pixel box at s = 1 leaves 352.
    const auto inner = std::max (0.0f, box.getWidth() - 48.0f * s);

    const auto paintTriangle = [&] (float centreX) {
        juce::Path triangle;
        triangle.addTriangle (centreX - 5.0f * s, midY - 2.5f * s, centreX + 5.0f * s, midY - 2.5f * s, centreX,
                              midY + 3.5f * s);
        g.setColour (hovered ? text : dim);
        g.fillPath (triangle);
    };

    // A notice takes the place of the category and the name, cut short with an ellipsis.
    if (shownNotice.isNotEmpty())
    {
        // The triangle keeps up to 22 design pixels at the end, and the notice gets the rest.
        const auto triangleWidth = std::min (inner, 22.0f * s);
        const auto noticeX = box.getX() + 24.0f * s;
        paintTriangle (noticeX + inner - triangleWidth / 2.0f);
        g.setColour (text.withAlpha (0.85f));
        textfallback::drawLine (g, shownNotice, font (14.0f * s, false, 0.02f),
                                juce::Rectangle<float> (noticeX, box.getY(), inner - triangleWidth, box.getHeight()),
                                juce::Justification::centredLeft);
        return;
    }

    const auto labelFont = font (12.5f * s, true, 0.18f);
    const auto label = shownCategory.toUpperCase();
    const auto labelX = box.getX() + 24.0f * s;
    const auto labelWidth = std::min (inner, textWidth (labelFont, label) + 4.0f * s);
    const auto labelRight = labelX + labelWidth;
    g.setFont (labelFont);
    g.setColour (accent);
    g.drawText (label, juce::Rectangle<float> (labelX, box.getY(), labelWidth, box.getHeight()),
                juce::Justification::centredLeft, false);

    const auto separatorHeight = 0.42f * box.getHeight();
    g.setColour (line);
    // A separator one design pixel wide sits 12 past the label, inside the gap before the name.
    g.fillRect (juce::Rectangle<float> (s, separatorHeight).withCentre ({ labelRight + 12.0f * s, midY }));

    // Worked at s = 1: inner 352 and a label 80 wide leave rest 272, a gap of 24, rest2 248, a
    // triangle of 22 and a name width of 226. Each step is capped by what is left, so no width
    // goes negative.
    const auto rest = inner - labelWidth;
    const auto gap = std::min (rest, 24.0f * s);
    const auto nameX = labelRight + gap;
    const auto rest2 = rest - gap;
    const auto triangleWidth = std::min (rest2, 22.0f * s);
    const auto nameWidth = rest2 - triangleWidth;

    paintTriangle (nameX + nameWidth + triangleWidth / 2.0f);

    const auto nameFont = font (19.0f * s, false, 0.02f);
    g.setColour (text);
    textfallback::drawLine (g, shownName, nameFont,
                            juce::Rectangle<float> (nameX, box.getY(), nameWidth, box.getHeight()),
                            juce::Justification::centredLeft);

    if (shownModified)
    {
        // Just after the name, but never past the end of the name area, where the triangle sits.
        const auto dotX =
            std::min (nameX + nameWidth - 4.0f * s, nameX + textfallback::lineWidth (shownName, nameFont) + 10.0f * s);
        g.setColour (accent);
        g.fillEllipse (juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre ({ dotX, midY }));
    }
}

void PresetBar::paintSaveButton (juce::Graphics& g) const
{
    const auto s = scale();
    const auto area = saveArea.toFloat();
    const auto radius = area.getHeight() / 2.0f;
    const auto hovered = hoverPart == saveButton;
    const auto pressed = pressedPart == saveButton;

    // Hovering fills at 0.12, or 0.25 while also pressed. A press dragged off the button keeps the
    // 0.25 fill without the brighter outline.
    auto outlineAlpha = 0.6f;
    if (hovered)
    {
        g.setColour (accent.withAlpha (pressed ? 0.25f : 0.12f));
        g.fillRoundedRectangle (area, radius);
        outlineAlpha = 0.95f;
    }
    else if (pressed)
    {
        g.setColour (accent.withAlpha (0.25f));
        g.fillRoundedRectangle (area, radius);
    }

    g.setColour (accent.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (outlineRect (area), radius, 1.2f * s);

    g.setFont (font (13.5f * s, true, 0.22f));
    g.setColour (hovered ? text : accent);
    g.drawText ("SAVE", area, juce::Justification::centred, false);
}
} // namespace velmar
