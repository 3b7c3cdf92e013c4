#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "model/ControlLaws.h"
#include "model/ParameterTable.h"
#include "editor/Panel.h"
#include "editor/StoredScale.h"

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

const char* const gateTooltip = "GATE threshold (Off ... -10 dBu). Alt/Option-drag sets the gate Rate (20 ms ... 2 s)";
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

    // The window only ever opens within the limits the constrainer enforces afterwards.
    const auto s = velmar::storedScale (context.storedScale(), minScale, maxScale);
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) logicalWidth / (double) logicalHeight);
    setSize (juce::roundToInt ((float) logicalWidth * s), juce::roundToInt ((float) logicalHeight * s));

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
            gate->setTooltip (gateTooltip);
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
    // Before any member goes, so that no component is left pointing at a dead look-and-feel.
    setLookAndFeel (nullptr);
}

void VelmarTwinAudioProcessorEditor::paint (juce::Graphics&) {}

void VelmarTwinAudioProcessorEditor::resized()
{
    const auto s = (float) getWidth() / (float) logicalWidth;

    presetBar.setBounds (0, 0, Panel::width, presetBar.getHeight());
    presetBar.setTransform (juce::AffineTransform::scale (s));
    faceplate.setTransform (juce::AffineTransform (s, 0.0f, 0.0f, 0.0f, s, (float) faceplateTop * s));

    if (scaleReady)
        context.storeScale ((double) s);
}

void VelmarTwinAudioProcessorEditor::timerCallback() { tickAt (juce::Time::getMillisecondCounterHiRes()); }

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

        // Linked, both lamps follow channel A's threshold, since the gang mirrors it onto B anyway.
        next.gateEnabled[(size_t) ch] = ! velmar::laws::gateIsOff (switches.gate[link ? 0 : (size_t) ch]->load());
        next.gateGain[(size_t) ch] = feed.gateGain.load (std::memory_order_relaxed);
    }
    next.powerOn = power;
    next.linkOn = link;

    if (LedState::differsVisibly (ledLayer.state, next))
        ledLayer.show (next);
}
} // namespace velmar
