#pragma once

#include <string>
#include <vector>

#include "model/ControlLaws.h"
#include "model/ParameterIds.h"
#include "model/ParameterRanges.h"

// The one table of the plug-in's parameters, a row each: identifier, name, unit, range and
// mapping, default, format and the labels at the ends, and the roles that decide how the rest of
// the code treats each one. The parameter layout, the texts hosts show and the typed text they
// read back, the stereo-link gang, the preset handling, the factory presets, the LV2 Turtle, the
// editor's bindings and the tools' catalogue are all derived from it. Free of the framework.
//
// The order of the rows is the order in which hosts see the parameters: channel A's eleven, then
// channel B's, then the three global switches. Saved projects depend on the identifiers, and
// hosts' automation on the order; neither may change.
namespace velmar::params
{
// How a value reads and how typed text reads back (ParameterText for the text, ValueParser for
// the reading). A kind of control, not a parameter: the row gives the unit and the labels.
enum class Format
{
    decibels, // "-10.0 dBu": one decimal and the row's unit
    ratio, // the ratio knob's position shown as the ratio it gives, "4.0:1"
    milliseconds, // "3.0 ms" below 10 ms, "15.5 ms" from there
    seconds, // "0.15 s"
    millisecondsBelowOneSecond, // "50 ms", then "1.00 s"
    onOff, // a switch: its labels, else the framework's own "On" and "Off"
};

// Texts that stand for the ends of the range: shown there instead of a number, read back as the
// end, and listed by the LV2 Turtle as scale points. A switch's are its off and on.
struct Labels
{
    const char* atMin = nullptr;
    const char* atMax = nullptr;
    float minEdge = 0.0f; // with atMin on a scale: values at or below it show atMin (hosts round near the end)
};

struct Spec
{
    const char* id; // for a channel parameter the base, to which "_A" or "_B" is added
    const char* name; // for a channel parameter followed by " A" or " B"
    const char* unit; // the host's label; empty for ratios and switches
    ranges::Range range; // plain units
    Format format;
    Labels labels;
    bool ganged; // stereo link moves channel A and B together
    bool inPresets; // presets set it; the others belong to the session, not to a sound
    const char* meaning; // one line for the tools' help
};

// The labels of the controls that have them.
inline constexpr Labels noLabels {};
inline constexpr Labels gateOffLabel { "Off", nullptr, laws::gateOffEdgeDbu };
inline constexpr Labels infiniteRatioLabel { nullptr, "\xe2\x88\x9e:1" };
inline constexpr Labels sidechainSourceLabels { "Internal", "External" };

// Indexed by ids::ChannelParam.
inline constexpr Spec channel[ids::numChannelParams] = {
    { "threshold", "Threshold", "dBu", ranges::threshold, Format::decibels, noLabels, true, true,
      "compressor threshold; 0 dBFS = +18 dBu" },
    { "ratio", "Ratio", "", ranges::ratio, Format::ratio, infiniteRatioLabel, true, true,
      "knob position: 0 = 1:1, 0.5 = 4:1, 0.667 = 8:1, 0.833 = 20:1, 1 = limit" },
    { "attack", "Attack", "ms", ranges::attack, Format::milliseconds, noLabels, true, true,
      "detector attack (peak mode only)" },
    { "release", "Release", "s", ranges::release, Format::seconds, noLabels, true, true,
      "detector release (peak mode only)" },
    { "output", "Output", "dB", ranges::output, Format::decibels, noLabels, true, true, "output (make-up) gain" },
    { "gate", "Gate", "dBu", ranges::gate, Format::decibels, gateOffLabel, true, true,
      "gate threshold; -70 = gate off" },
    { "gateRate", "Gate Rate", "s", ranges::gateRate, Format::millisecondsBelowOneSecond, noLabels, true, true,
      "how fast the gate closes; it always opens in 0.5 ms" },
    { "comp", "Comp/Limit In", "", ranges::switchRange (true), Format::onOff, noLabels, true, true,
      "Comp/Limit In: the compressor stage is in" },
    { "peak", "Peak (off = RMS)", "", ranges::switchRange (true), Format::onOff, noLabels, true, true,
      "on = peak detection, off = RMS (fixed timing)" },
    { "hard", "Hard Knee (off = Soft)", "", ranges::switchRange (false), Format::onOff, noLabels, true, true,
      "on = hard knee, off = soft knee" },
    // Each channel keeps its own meter source whatever the link, and a preset never moves it.
    { "meterOut", "Meter Output (off = Input)", "", ranges::switchRange (true), Format::onOff, noLabels, false, false,
      "meter source (output or input); does not change the sound" },
};

enum GlobalParam
{
    link = 0,
    power,
    scExternal,
    numGlobalParams
};

// Indexed by GlobalParam. Power and the key source belong to the session: a preset leaves them.
inline constexpr Spec global[numGlobalParams] = {
    { ids::link, "Stereo Link", "", ranges::switchRange (true), Format::onOff, noLabels, false, true,
      "Stereo Link: B follows A, both detectors key from either" },
    { ids::power, "Power", "", ranges::switchRange (true), Format::onOff, noLabels, false, false,
      "off passes the audio through untouched" },
    { ids::scExternal, "Side-Chain External", "", ranges::switchRange (false), Format::onOff, sidechainSourceLabels,
      false, false, "on (or external) keys the compressors from --sidechain" },
};

inline constexpr int numParameters = 2 * ids::numChannelParams + numGlobalParams;

// "threshold_A" for (threshold, 0); channel 0 is A, any other B.
inline std::string channelId (ids::ChannelParam which, int channelIndex)
{
    return std::string (channel[which].id) + (channelIndex == 0 ? "_A" : "_B");
}

inline std::string channelName (ids::ChannelParam which, int channelIndex)
{
    return std::string (channel[which].name) + (channelIndex == 0 ? " A" : " B");
}

// Every parameter in host order, with its full identifier and name.
struct Entry
{
    std::string id, name;
    const Spec* spec;
    int channelIndex; // 0 or 1 for channel parameters, -1 for the global switches
};

inline std::vector<Entry> all()
{
    std::vector<Entry> entries;
    entries.reserve (numParameters);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ids::numChannelParams; ++i)
            entries.push_back (
                { channelId ((ids::ChannelParam) i, c), channelName ((ids::ChannelParam) i, c), &channel[i], c });
    for (const auto& spec : global)
        entries.push_back ({ spec.id, spec.name, &spec, -1 });
    return entries;
}
// Parameters a preset never sets: they describe the session, not a sound.
inline std::vector<std::string> presetAgnosticIds()
{
    std::vector<std::string> result;
    for (const auto& entry : all())
        if (! entry.spec->inPresets)
            result.push_back (entry.id);
    return result;
}
} // namespace velmar::params
