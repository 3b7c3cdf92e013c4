#pragma once

#include <string>
#include <vector>

#include "model/ParameterIds.h"
#include "model/ParameterRanges.h"

// The one table of the plug-in's parameters: identifier, name, unit, range and mapping, default,
// display text, and the roles that decide how the rest of the code treats each one. The parameter
// layout, the stereo-link gang, the preset handling, the factory presets, the editor's bindings
// and the tools' catalogue are all derived from it. Free of the framework.
//
// The order of the rows is the order in which hosts see the parameters: channel A's eleven, then
// channel B's, then the three global switches. Saved projects depend on the identifiers, and
// hosts' automation on the order; neither may change.
namespace velmar::params
{
// How a value is shown to the user (the texts themselves are in ParameterText).
enum class Text
{
    threshold,
    ratio,
    attack,
    release,
    output,
    gate,
    gateRate,
    onOff,
    sidechainSource,
};

struct Spec
{
    const char* id; // for a channel parameter the base, to which "_A" or "_B" is added
    const char* name; // for a channel parameter followed by " A" or " B"
    const char* unit; // the host's label; empty for ratios and switches
    ranges::Range range; // plain units
    Text text;
    bool ganged; // stereo link moves channel A and B together
    bool inPresets; // presets set it; the others belong to the session, not to a sound
    const char* meaning; // one line for the tools' help
};

// Indexed by ids::ChannelParam.
inline constexpr Spec channel[ids::numChannelParams] = {
    { ids::channelBases[ids::threshold], "Threshold", "dBu", ranges::threshold, Text::threshold, true, true,
      "compressor threshold; 0 dBFS = +18 dBu" },
    { ids::channelBases[ids::ratio], "Ratio", "", ranges::ratio, Text::ratio, true, true,
      "knob position: 0 = 1:1, 0.5 = 4:1, 0.667 = 8:1, 0.833 = 20:1, 1 = limit" },
    { ids::channelBases[ids::attack], "Attack", "ms", ranges::attack, Text::attack, true, true,
      "detector attack (peak mode only)" },
    { ids::channelBases[ids::release], "Release", "s", ranges::release, Text::release, true, true,
      "detector release (peak mode only)" },
    { ids::channelBases[ids::output], "Output", "dB", ranges::output, Text::output, true, true,
      "output (make-up) gain" },
    { ids::channelBases[ids::gate], "Gate", "dBu", ranges::gate, Text::gate, true, true,
      "gate threshold; -70 = gate off" },
    { ids::channelBases[ids::gateRate], "Gate Rate", "s", ranges::gateRate, Text::gateRate, true, true,
      "how fast the gate closes; it always opens in 0.5 ms" },
    { ids::channelBases[ids::comp], "Comp/Limit In", "", ranges::switchRange (true), Text::onOff, true, true,
      "Comp/Limit In: the compressor stage is in" },
    { ids::channelBases[ids::peak], "Peak (off = RMS)", "", ranges::switchRange (true), Text::onOff, true, true,
      "on = peak detection, off = RMS (fixed timing)" },
    { ids::channelBases[ids::hard], "Hard Knee (off = Soft)", "", ranges::switchRange (false), Text::onOff, true, true,
      "on = hard knee, off = soft knee" },
    // Each channel keeps its own meter source whatever the link, and a preset never moves it.
    { ids::channelBases[ids::meterOut], "Meter Output (off = Input)", "", ranges::switchRange (true), Text::onOff,
      false, false, "meter source (output or input); does not change the sound" },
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
    { ids::link, "Stereo Link", "", ranges::switchRange (true), Text::onOff, false, true,
      "Stereo Link: B follows A, both detectors key from either" },
    { ids::power, "Power", "", ranges::switchRange (true), Text::onOff, false, false,
      "off passes the audio through untouched" },
    { ids::scExternal, "Side-Chain External", "", ranges::switchRange (false), Text::sidechainSource, false, false,
      "on (or external) keys the compressors from --sidechain" },
};

static_assert (
    [] {
        for (int i = 0; i < ids::numChannelParams; ++i)
            if (channel[i].id != ids::channelBases[i])
                return false;
        return true;
    }(),
    "the channel table's rows follow ids::ChannelParam");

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
