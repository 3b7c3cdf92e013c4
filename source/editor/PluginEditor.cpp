#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "link/LeadingChannel.h"
#include "model/ControlLaws.h"
#include "model/ParameterTable.h"
#include "editor/Panel.h"
#include "editor/StoredScale.h"
#include "editor/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace velmar
{
namespace
{
namespace ids = velmar::ids;

// The knobs and buttons of a channel strip, left to right as printed.
const ids::ChannelParam knobParams[Panel::knobsPerChannel] = { ids::threshold, ids::ratio,  ids::attack,
                                                               ids::release,   ids::output, ids::gate };
const ids::ChannelParam toggleParams[Panel::buttonsPerChannel] = { ids::comp, ids::peak, ids::hard };

juce::String channelId (ids::ChannelParam which, int channel) { return velmar::params::channelId (which, channel); }

// "GATE threshold (Off ... -10 dBu) ...", with the ends from the gate's and the rate's rows.
juce::String gateTooltip()
{
    const auto shortNumber = [] (float v) {
        return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    };
    const auto shortTime = [&] (float s) {
        return s < 1.0f ? shortNumber (s * 1000.0f) + " ms" : shortNumber (s) + " s";
    };
    const auto& gate = velmar::params::channel[ids::gate];
    const auto& rate = velmar::params::channel[ids::gateRate].range;
    return "GATE threshold (" + juce::String::fromUTF8 (gate.labels.atMin) + " ... " + shortNumber (gate.range.max)
        + " " + gate.unit + "). Alt/Option-drag sets the gate Rate (" + shortTime (rate.min) + " ... "
        + shortTime (rate.max) + ")";
}
const char* const toggleTooltips[Panel::buttonsPerChannel] = {
    "COMP/LIMIT: lit = compressor in, dark = bypassed",
    "PEAK/RMS: lit = Peak detection (Attack and Release active), dark = RMS (automatic timing)",
    "HARD/SOFT knee: lit = hard knee, dark = soft knee",
};
const char* const linkButtonTooltip =
    "STEREO LINK (lit = on): A and B move together (turn either channel's controls) and either channel triggers both";
const char* const linkChipOnTooltip =
    "Stereo link: ON. Channels A and B work as a stereo pair: turn a control on either "
    "channel and the other follows, and either channel triggers both.";
const char* const linkChipOffTooltip =
    "Stereo link: OFF. Channels A and B are independent (dual mono). Switching it on "
    "copies channel A's settings onto channel B.";

// The faceplate row the link button's readout sits on: just below the button.
constexpr int linkReadoutY = 254;

// The parameter attachment flips this button with a click notification whenever `link` changes,
// from the host, the chip or the gang alike; only a click of the user's own (mouse, keyboard or
// accessibility press) may report itself.
class UserClickToggle : public ImageToggle
{
public:
    using ImageToggle::ImageToggle;

    bool isHandlingUserClick() const noexcept { return handlingUserClick; }

    void mouseUp (const juce::MouseEvent& e) override
    {
        const juce::ScopedValueSetter<bool> svs (handlingUserClick, true);
        ImageToggle::mouseUp (e);
    }

protected:
    // Keyboard and accessibility presses arrive here, posted by triggerClick.
    void handleCommandMessage (int commandId) override
    {
        const juce::ScopedValueSetter<bool> svs (handlingUserClick, true);
        ImageToggle::handleCommandMessage (commandId);
    }

private:
    bool handlingUserClick = false;
};

juce::Image embedded (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

std::atomic<float>& rawValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}
} // namespace

VelmarTwinAudioProcessorEditor::VelmarTwinAudioProcessorEditor (EditorContext panelContext)
    : juce::AudioProcessorEditor (panelContext.parameters.processor), context (std::move (panelContext)),
      presetBar (context.presets), switches { &rawValue (context.parameters, velmar::ids::power),
                                              &rawValue (context.parameters, velmar::ids::link),
                                              { &rawValue (context.parameters, channelId (ids::gate, 0)),
                                                &rawValue (context.parameters, channelId (ids::gate, 1)) } }
{
    auto& apvts = context.parameters;

    buttonLitImage = embedded (BinaryData::button_lit_png, BinaryData::button_lit_pngSize);
    buttonUnlitImage = embedded (BinaryData::button_unlit_png, BinaryData::button_unlit_pngSize);
    buttonGreenImage = embedded (BinaryData::button_green_png, BinaryData::button_green_pngSize);
    rockerOnImage = embedded (BinaryData::rocker_on_png, BinaryData::rocker_on_pngSize);
    rockerOffImage = embedded (BinaryData::rocker_off_png, BinaryData::rocker_off_pngSize);

    velmar::applyPanelColours (lnf);
    setLookAndFeel (&lnf);

    addAndMakeVisible (faceplate);
    addAndMakeVisible (presetBar);

    // The chip lives inside the editor, which the processor (and so the meter feed) always outlives.
    sidechainChip = std::make_unique<velmar::SidechainChip> (
        *apvts.getParameter (velmar::ids::scExternal),
        [this] { return context.meters.sidechainLevelDb.load (std::memory_order_relaxed); },
        [this] { return context.meters.sidechainPresent.load (std::memory_order_relaxed); });
    presetBar.setLeadingChip (sidechainChip.get(), velmar::SidechainChip::widthFor);

    linkChip = std::make_unique<velmar::LinkChip> (*apvts.getParameter (velmar::ids::link), linkChipOnTooltip,
                                                   linkChipOffTooltip);
    presetBar.setTrailingChip (linkChip.get(), velmar::LinkChip::widthFor);

    for (int ch = 0; ch < Panel::numChannels; ++ch)
        buildChannel (ch);

    auto link = std::make_unique<UserClickToggle> (&buttonGreenImage, &buttonUnlitImage);
    auto* linkToggle = link.get();
    linkButton = std::move (link);
    linkButton->setBounds (Panel::linkButtonBounds());
    linkButton->setTooltip (linkButtonTooltip);
    faceplate.addAndMakeVisible (*linkButton);
    linkAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, velmar::ids::link, *linkButton);
    linkButton->onClick = [this, linkToggle] {
        if (! linkToggle->isHandlingUserClick())
            return;

        const auto on = linkToggle->getToggleState();
        readout.show (on ? "STEREO LINK: A and B move together" : "STEREO LINK off",
                      { linkToggle->getX() + linkToggle->getWidth() / 2, linkReadoutY });
    };

    powerButton = std::make_unique<ImageToggle> (&rockerOnImage, &rockerOffImage);
    powerButton->setBounds (Panel::powerButtonBounds());
    powerButton->setTitle ("Power");
    faceplate.addAndMakeVisible (*powerButton);
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, velmar::ids::power,
                                                                                              *powerButton);

    ledLayer.setBounds (Panel::ledLayerBounds());
    faceplate.addAndMakeVisible (ledLayer);
    faceplate.addAndMakeVisible (readout);

    // The window only ever opens within the limits the constrainer enforces afterwards, on the
    // screen the mouse is on (where the host is being worked), else on the main one.
    juce::Rectangle<int> userArea;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display != nullptr)
        userArea = display->userArea;
    const auto s = openingScale (context.storedScale(), userArea);

    panelConstrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    panelConstrainer.setFixedAspectRatio ((double) logicalWidth / (double) logicalHeight);
    setConstrainer (&panelConstrainer);
    setResizable (true, true);
    const juce::Point<int> opening { juce::roundToInt ((float) logicalWidth * s),
                                     juce::roundToInt ((float) logicalHeight * s) };
    // Ardour's VST3 window takes the size the editor has when it is first shown as its smallest
    // size for good: neither the zoom menu nor the window's frame could make it smaller. There
    // the editor is first shown at its smallest, and grows to its opening size once on screen
    // (through the host's resize of its window, as a zoom step does).
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_VST3 && juce::PluginHostType().isArdour())
    {
        setSize (minWidth, minHeight);
        sizeOnceShown = opening;
    }
    else
    {
        setSize (opening.x, opening.y);
    }
    setUpKeyboardFocus();

    // Sizes set above are the stored scale itself; saving them would turn a clamped or rounded
    // value into a change of the host's project just by opening the window.
    scaleReady = true;
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    tick (0.0f);
    startTimer (tickIntervalMs);
}

void VelmarTwinAudioProcessorEditor::buildChannel (int ch)
{
    auto& apvts = context.parameters;
    auto& strip = strips[(size_t) ch];

    for (int i = 0; i < Panel::knobsPerChannel; ++i)
    {
        const auto id = channelId (knobParams[i], ch);
        auto* param = apvts.getParameter (id);
        jassert (param != nullptr);

        std::unique_ptr<ChromeKnob> knob;
        if (knobParams[i] == ids::gate)
        {
            auto gate = std::make_unique<GateKnob> (apvts.getParameter (channelId (ids::gateRate, ch)));
            gate->setTooltip (gateTooltip());
            auto* gateKnob = gate.get();
            gate->onReadout = [this, gateKnob] (const juce::String& text) {
                readout.show (text, { gateKnob->getX() + gateKnob->getWidth() / 2, gateKnob->getY() });
            };
            knob = std::move (gate);
        }
        else
        {
            knob = std::make_unique<ChromeKnob>();
        }

        knob->setBounds (Panel::knobBounds (ch, i));
        knob->setTitle (param->getName (32));
        faceplate.addAndMakeVisible (*knob);

        strip.knobAttachments[(size_t) i] =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, id, *knob);

        knob->setPopupDisplayEnabled (true, true, &faceplate, 1200);
        knob->setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()));
        knob->textFromValueFunction = [param] (double v) {
            return param->getText (param->convertTo0to1 ((float) v), 32);
        };

        strip.knobs[(size_t) i] = std::move (knob);
    }

    for (int i = 0; i < Panel::buttonsPerChannel; ++i)
    {
        auto toggle = std::make_unique<ImageToggle> (&buttonLitImage, &buttonUnlitImage);
        toggle->setBounds (Panel::buttonBounds (ch, i));
        toggle->setTooltip (toggleTooltips[i]);
        faceplate.addAndMakeVisible (*toggle);
        strip.toggleAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            apvts, channelId (toggleParams[i], ch), *toggle);
        strip.toggles[(size_t) i] = std::move (toggle);
    }
}

VelmarTwinAudioProcessorEditor::~VelmarTwinAudioProcessorEditor()
{
    stopTimer();
    removeMouseListener (&surfaceMouse);

    // The menu window belongs to the framework, which deletes it once its modal state ends.
    if (auto* menu = zoomMenuWindow.getComponent())
    {
        menu->setLookAndFeel (nullptr);
        menu->exitModalState (0);
    }

    // Before any member goes, so that no component is left pointing at a dead look-and-feel.
    setLookAndFeel (nullptr);
}

float VelmarTwinAudioProcessorEditor::openingScale (const juce::var& stored, juce::Rectangle<int> userArea)
{
    if (! stored.isVoid() || userArea.isEmpty())
        return velmar::storedScale (stored, minScale, maxScale);

    // Never larger than natural on its own: a bigger panel is the user's choice, not the screen's.
    return velmar::scaleToFit (userArea, { hostFrameWidth, hostFrameHeight }, { logicalWidth, logicalHeight }, 1.0f,
                               minScale, maxScale);
}

float VelmarTwinAudioProcessorEditor::scaleForSize (int width, int height)
{
    // A pixel of slack in the height absorbs the rounding of a height worked out from a width
    // (by a host, the corner or this editor), so a window at the panel's proportions is filled
    // edge to edge and its scale is its width's.
    const auto fitsWidth = (float) width / (float) logicalWidth;
    const auto fitsHeight = (float) (height + 1) / (float) logicalHeight;
    return juce::jmax (0.0f, juce::jmin (fitsWidth, fitsHeight, largestScale()));
}

juce::Rectangle<float> VelmarTwinAudioProcessorEditor::getPanelArea() const noexcept
{
    const auto s = scaleForSize (getWidth(), getHeight());
    const auto w = (float) logicalWidth * s, h = (float) logicalHeight * s;

    // Whole pixels, so that a centred panel is not resampled half a pixel off its grid.
    const auto x = juce::jmax (0.0f, std::floor (((float) getWidth() - w) * 0.5f));
    const auto y = juce::jmax (0.0f, std::floor (((float) getHeight() - h) * 0.5f));
    return { x, y, w, h };
}

void VelmarTwinAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only the margin a window of other proportions leaves: the panel covers the rest itself.
    const auto panel = getPanelArea();
    const auto covered = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil (panel.getX()), (int) std::ceil (panel.getY()), (int) std::floor (panel.getRight()),
        (int) std::floor (panel.getBottom()));
    g.excludeClipRegion (covered);
    if (! g.isClipEmpty())
        g.fillAll (juce::Colour (marginColour));
}

void VelmarTwinAudioProcessorEditor::resized()
{
    const auto panel = getPanelArea();
    const auto s = scaleForSize (getWidth(), getHeight());
    panelScale = s;

    presetBar.setBounds (0, 0, Panel::width, presetBar.getHeight());
    presetBar.setTransform (juce::AffineTransform::scale (s).translated (panel.getX(), panel.getY()));
    faceplate.setTransform (
        juce::AffineTransform (s, 0.0f, panel.getX(), 0.0f, s, (float) faceplateTop * s + panel.getY()));

    if (scaleReady)
        context.storeScale ((double) juce::jlimit (minScale, largestScale(), s));
}

void VelmarTwinAudioProcessorEditor::PanelConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                    const juce::Rectangle<int>& previous,
                                                                    const juce::Rectangle<int>& limits,
                                                                    bool isStretchingTop, bool isStretchingLeft,
                                                                    bool isStretchingBottom, bool isStretchingRight)
{
    const auto vertical = isStretchingTop || isStretchingBottom;
    const auto horizontal = isStretchingLeft || isStretchingRight;
    if (vertical != horizontal)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    const auto s = juce::jlimit (minScale, maxScale,
                                 juce::jmin ((float) bounds.getWidth() / (float) logicalWidth,
                                             (float) bounds.getHeight() / (float) logicalHeight));
    const auto w = juce::jlimit (getMinimumWidth(), getMaximumWidth(), juce::roundToInt ((float) logicalWidth * s));
    const auto h = juce::roundToInt ((float) w * (float) logicalHeight / (float) logicalWidth);

    // The dragged corner moves; the opposite one stays where it was.
    const auto x = isStretchingLeft ? previous.getRight() - w : bounds.getX();
    const auto y = isStretchingTop ? previous.getBottom() - h : bounds.getY();
    bounds = { x, y, w, h };
}

//==============================================================================
void VelmarTwinAudioProcessorEditor::setUpKeyboardFocus()
{
    // A press on something that takes no keyboard focus (the strip, the faceplate, a chip, the
    // margin) makes the framework hand focus to the first control that does, which lit the ring
    // on channel A's threshold whenever the strip's arrows were clicked. The panel itself takes
    // focus instead: no control is left focused by a click elsewhere, Tab goes on from the panel
    // to the controls, and a window that gets focus back hands it to the panel, not a knob.
    setWantsKeyboardFocus (true);

    std::function<void (juce::Component&)> quieten = [&quieten] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (! child->getWantsKeyboardFocus())
                child->setMouseClickGrabsKeyboardFocus (false);
            quieten (*child);
        }
    };
    quieten (*this);
    addMouseListener (&surfaceMouse, true);

    // Tab goes along the faceplate as printed, left to right, rather than row by row.
    std::vector<juce::Component*> controls;
    for (auto* child : faceplate.getChildren())
        if (child->getWantsKeyboardFocus())
            controls.push_back (child);
    std::stable_sort (controls.begin(), controls.end(),
                      [] (const juce::Component* a, const juce::Component* b) { return a->getX() < b->getX(); });
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setExplicitFocusOrder ((int) i + 1);
}

void VelmarTwinAudioProcessorEditor::SurfaceMouse::mouseDown (const juce::MouseEvent& e) { editor.surfacePressed (e); }

void VelmarTwinAudioProcessorEditor::surfacePressed (const juce::MouseEvent& e)
{
    auto* pressed = e.eventComponent;
    if (pressed == nullptr || pressed->getWantsKeyboardFocus())
    {
        if (pressed != this)
            return; // a control: it deals with its own press and focus
    }
    else
    {
        grabKeyboardFocus();
    }

    if (! e.mods.isPopupMenu())
        return;

    // The strip's arrows, name box and SAVE, and its chips, keep every press of theirs.
    const auto onSurface = pressed == this || pressed == &faceplate
        || (pressed == &presetBar
            && presetBar.partAt (e.getEventRelativeTo (&presetBar).getPosition()) == velmar::PresetBar::noPart);
    if (onSurface)
        showZoomMenu();
}

bool VelmarTwinAudioProcessorEditor::zoomFits (int percent, juce::Rectangle<int> userArea)
{
    if (percent <= zoomPercents.front() || userArea.isEmpty())
        return true;
    const auto largest = velmar::scaleToFit (userArea, { hostFrameWidth, hostFrameHeight },
                                             { logicalWidth, logicalHeight }, maxScale, minScale, maxScale);
    return (float) percent <= largest * 100.0f + 0.01f;
}

juce::PopupMenu VelmarTwinAudioProcessorEditor::createZoomMenu() const
{
    // The screen the panel is on now, which need not be the one it opened on.
    juce::Rectangle<int> userArea;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : nullptr;
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display != nullptr)
        userArea = display->userArea;

    juce::PopupMenu menu;
    menu.addSectionHeader ("Panel size");
    for (const auto percent : zoomPercents)
    {
        // The smallest step rounds up to the smallest window, a hair over 60 %.
        const auto current = std::abs (panelScale * 100.0f - (float) percent) < 0.5f;
        menu.addItem (percent, juce::String (percent) + " %", zoomFits (percent, userArea), current);
    }
    return menu;
}

void VelmarTwinAudioProcessorEditor::showZoomMenu()
{
    // A menu is a window of its own, which cannot be placed where there is no screen.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    auto menu = createZoomMenu();
    menu.setLookAndFeel (&lnf);

    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto modalBefore = modal.getNumModalComponents();

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safeThis = juce::Component::SafePointer<VelmarTwinAudioProcessorEditor> (this)] (int result) {
                            if (safeThis != nullptr && result != 0)
                                safeThis->zoomTo (result);
                        });

    // The framework makes the new menu window modal before returning, which is the only way to
    // get hold of it.
    zoomMenuWindow = modal.getNumModalComponents() > modalBefore ? modal.getModalComponent (0) : nullptr;
}

void VelmarTwinAudioProcessorEditor::zoomTo (int percent)
{
    const auto s = juce::jlimit (minScale, maxScale, (float) percent / 100.0f);
    const auto w = juce::jlimit (minWidth, maxWidth, juce::roundToInt ((float) logicalWidth * s));
    setSize (w, juce::roundToInt ((float) w * (float) logicalHeight / (float) logicalWidth));
}

void VelmarTwinAudioProcessorEditor::timerCallback()
{
    if (sizeOnceShown.has_value() && isShowing())
    {
        // The opening size is the stored one, not a change to store.
        const juce::ScopedValueSetter<bool> notStored (scaleReady, false);
        const auto size = *sizeOnceShown;
        sizeOnceShown.reset();
        setSize (size.x, size.y);
    }

    // Under a window manager, a menu closed by a click outside it (on the desktop) left its
    // picture on the panel where it had overlapped it: the panel repaints once as the last menu
    // or dialog goes.
    const auto modalOpen = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    if (std::exchange (modalWasOpen, modalOpen) && ! modalOpen)
        repaint();

    tickAt (juce::Time::getMillisecondCounterHiRes());
}

void VelmarTwinAudioProcessorEditor::tickAt (double nowMs)
{
    // A stalled message thread must not make the meters jump, and a counter that steps back
    // must not make them rise.
    const auto dt = juce::jlimit (0.0, longestTickSeconds, (nowMs - lastTickMs) * 0.001);
    lastTickMs = nowMs;
    tick ((float) dt);
}

void VelmarTwinAudioProcessorEditor::tick (float dtSeconds)
{
    const auto power = switches.power->load() > 0.5f;
    const auto link = switches.link->load() > 0.5f;
    const auto decay = dtSeconds * meterFallDbPerSecond;

    LedState next;
    for (int ch = 0; ch < Panel::numChannels; ++ch)
    {
        auto& strip = strips[(size_t) ch];
        const auto& feed = context.meters.channels[(size_t) ch];

        // Rises show at once; falls are slowed so that short peaks stay readable.
        strip.grDisplayDb =
            juce::jmax (strip.grDisplayDb - decay, feed.gainReductionDb.load (std::memory_order_relaxed));
        next.gainReductionDb[(size_t) ch] = strip.grDisplayDb;

        // Linked, both lamps follow the leading channel's threshold, which the gang mirrors anyway.
        const auto lampChannel = (size_t) velmar::stereo::controllingChannel (ch, link);
        next.gateEnabled[(size_t) ch] = ! velmar::laws::gateIsOff (switches.gate[lampChannel]->load());
        next.gateGain[(size_t) ch] = feed.gateGain.load (std::memory_order_relaxed);
    }
    next.powerOn = power;
    next.linkOn = link;

    if (LedState::differsVisibly (ledLayer.state, next))
        ledLayer.show (next);
}
} // namespace velmar
