#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace velmar
{
// A built-in preset as the preset manager applies it: plain parameter values by identifier.
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::vector<std::pair<juce::String, float>> values;
};

// One row of the built-in table, in the units a user reads off the panel. The ratio is a real
// ratio (x:1, laws::infiniteRatio and above meaning limiting) rather than a knob position, so the table stays
// readable; make() turns it into the knob position the ratio parameter stores.
struct FactoryRow
{
    const char* name;
    const char* category;
    float threshold; // dBu
    float ratio; // x:1
    float attack; // ms
    float release; // s
    float output; // dB
    float gate; // dBu, -70 = off
    float gateRate; // s
    bool peak;
    bool hard;
    bool link;
};

inline constexpr int numFactoryRows = 30;
extern const FactoryRow factoryTable[numFactoryRows];

FactoryPreset make (const FactoryRow& row);

// "Init" (no values, so every managed parameter returns to its default) followed by the table.
std::vector<FactoryPreset> makeFactoryList();
} // namespace velmar
