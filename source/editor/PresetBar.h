#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "presets/PresetManager.h"
#include "presets/PresetMenuModel.h"

namespace velmar
{
// The preset strip across the top of the editor: title, an optional leading chip, the previous
// arrow, the name box (category, name, modified dot, menu triangle), the next arrow, SAVE and an
// optional trailing chip. It keeps no preset data of its own: it drives the processor's preset
// manager and polls it, so host program changes and state restores show up here as well.
class PresetBar : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    // Parts of the strip that react to the mouse, as hoverPart and pressedPart code them.
    enum Part
    {
        noPart = -1,
        previousArrow = 0,
        nameBox = 1,
        saveButton = 2,
        nextArrow = 3
    };

    // Result IDs of the menu's fixed commands; entry i of the list answers with i + 1.
    enum MenuCommand
    {
        saveAsCommand = PresetMenuModel::saveAsCommand,
        deleteCommand = PresetMenuModel::deleteCommand,
        showFolderCommand = PresetMenuModel::showFolderCommand
    };

    // Width of a chip for a given chip height.
    using WidthFunction = std::function<int (int)>;

    explicit PresetBar (PresetManager& presetManager);
    ~PresetBar() override;

    // The strip shows the chips but never owns them; a null component empties the slot.
    void setLeadingChip (juce::Component* chip, WidthFunction widthFor);
    void setTrailingChip (juce::Component* chip, WidthFunction widthFor);

    void showMenu();
    void showSaveDialog();

    // The preset menu as it would open now, as data and as the framework's menu, built without
    // showing it.
    PresetMenuModel createMenuModel() const;
    juce::PopupMenu createMenu() const;

    // What the open menu does with a result; 0 means dismissed and is never passed here.
    void menuItemChosen (int result);

    // "Show Preset Folder" hands the folder to this; it opens the system's file manager unless
    // replaced (tests replace it so that nothing is launched).
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    int partAt (juce::Point<int> position) const;
    juce::Rectangle<int> getPartArea (int part) const;
    int getHoverPart() const noexcept { return hoverPart; }
    int getPressedPart() const noexcept { return pressedPart; }

    // What the strip showed at its last poll.
    const juce::String& getShownName() const noexcept { return shownName; }
    const juce::String& getShownCategory() const noexcept { return shownCategory; }
    bool isShowingModified() const noexcept { return shownModified; }

    // Why the preset last chosen could not be loaded ("\"name\" cannot be loaded: ..."), or why
    // the last save did not happen ("\"name\" was not saved: ...", "Not saved: a preset needs a
    // name"), shown in the name box in place of the name for a few seconds, or until another
    // preset shows; empty otherwise.
    const juce::String& getShownNotice() const noexcept { return shownNotice; }

    // The open save dialog, or null.
    juce::AlertWindow* getSaveDialog() const noexcept { return saveDialog.get(); }

    // What closing the save dialog does: result 1 (Save or Return) with a non-blank name saves
    // and selects that user preset, or first asks whether to replace the user preset of that name
    // (the replace dialog); a blank name saves nothing and says so on the strip, as does a save
    // that fails; any other outcome writes nothing. Either way the save dialog goes.
    void saveDialogFinished (int result, const juce::String& typedName);

    // The open question whether to replace an existing user preset, or null. Its buttons answer
    // replaceAnswer, keepBothAnswer (saves under unusedNameLike) or 0 (Cancel, Escape).
    juce::AlertWindow* getReplaceDialog() const noexcept { return replaceDialog.get(); }
    enum ReplaceAnswer
    {
        replaceAnswer = 1,
        keepBothAnswer = 2
    };
    void replaceDialogFinished (int result);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Polls the manager: current name, category and modified flag; repaints only on a change.
    void timerCallback() override;

private:
    float scale() const noexcept;
    juce::String titleText() const;
    void step (int delta);
    // Loads the entry, or says on the strip why it cannot be loaded.
    void loadOrSayWhy (int index);
    // Saves, or says on the strip why it did not.
    void saveOrSayWhy (const juce::String& name);
    void showNotice (const juce::String& notice);
    void askBeforeReplacing (const juce::String& name);
    // Opens `dialog` as the strip's modal pop-up; `finished` gets its result unless the strip or
    // the dialog has gone, or a newer dialog held in `slot` has replaced it.
    void openDialog (std::unique_ptr<juce::AlertWindow>& slot, std::unique_ptr<juce::AlertWindow> dialog,
                     std::function<void (PresetBar&, juce::AlertWindow&, int)> finished);
    void paintArrow (juce::Graphics&, juce::Rectangle<int> area, int part, bool pointsLeft) const;
    void paintNameBox (juce::Graphics&) const;
    void paintSaveButton (juce::Graphics&) const;

    juce::Rectangle<int> previousArea, nextArea, nameArea, saveArea;
    PresetManager& manager;
    juce::String shownName, shownCategory;
    bool shownModified = false;
    juce::String shownNotice;
    juce::uint32 noticeUntil = 0;
    int hoverPart = noPart;
    int pressedPart = noPart;
    std::unique_ptr<juce::AlertWindow> saveDialog, replaceDialog;
    juce::String nameToReplace;
    juce::Component* leadingChip = nullptr;
    WidthFunction leadingWidth;
    juce::Component* trailingChip = nullptr;
    WidthFunction trailingWidth;

    // The open menu's window, so that closing the editor also closes the menu instead of leaving
    // it floating with a look-and-feel that is about to go.
    juce::Component::SafePointer<juce::Component> menuWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
} // namespace velmar
