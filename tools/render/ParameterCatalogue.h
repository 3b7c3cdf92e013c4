#pragma once

#include "RenderOptions.h"
#include "model/ParameterTable.h"

namespace velmar::render
{
// One row of the plug-in's parameter table, with the identifier spelled out.
struct ParameterInfo
{
    juce::String id;
    ranges::Range range;
    juce::String unit;
    juce::String meaning;
    const params::Spec* spec;
    int channelIndex; // 0 for channel A, 1 for channel B, -1 for the global switches

    // Channel B's copy of a control that Stereo Link moves together with channel A's.
    bool followsChannelAWhenLinked() const { return channelIndex == 1 && spec->ganged; }

    // The same control on channel `otherChannel` (0 for A, 1 for B); a global switch's own id.
    juce::String idOnChannel (int otherChannel) const;
};

// Every parameter the plug-in registers, in its host order (channel A, channel B, globals),
// straight from the plug-in's own table.
const std::vector<ParameterInfo>& parameterCatalogue();

const ParameterInfo* findParameterInfo (const juce::String& id);

// "threshold_A, ratio_A, ... scExternal", for error messages.
juce::String validIdentifierList();
juce::StringArray parameterIds();

// "-40 to 20 dBu", "on or off"; and the default as --set takes it: "-10", "on".
juce::String describeRange (const ParameterInfo&);
juce::String describeDefault (const ParameterInfo&);

// One line per parameter (channel A and B together) with its range, unit, default and meaning.
juce::String parameterTable();

// Checks a `--set` against the parameter's range before anything is loaded. On success
// `plainText` holds the plain value as the plug-in's own text-to-value conversion reads it.
juce::Result checkSetting (const ParameterSetting&, juce::String& plainText);
} // namespace velmar::render
