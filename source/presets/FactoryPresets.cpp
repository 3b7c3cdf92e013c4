/*
 * Defines the factory presets as one table row each and expands every row into a list of parameter
 * id and value pairs. Both channels get the same ten controls. The ratio is turned into a knob
 * position, the compressor switch is always on, and peak, hard and link become 1 or 0.
 * makeFactoryList puts an "Init" entry with no values first and then the rows in table order, so
 * list entry i + 1 comes from table row i.
 */
#include "presets/FactoryPresets.h"

#include "model/ControlLaws.h"
#include "model/ParameterTable.h"

namespace velmar
{
namespace
{
// Short names that keep the columns aligned: the gate column uses laws::gateOffDbu and the ratio
// column uses laws::infiniteRatio.
constexpr float off = laws::gateOffDbu;
constexpr float limit = laws::infiniteRatio;
} // namespace

// clang-format off
const FactoryRow factoryTable[numFactoryRows] = {
    //  name                   category       thresh  ratio   attack release output gate   rate   peak   hard   link
    { "Kick Gate & Punch",    "Drums",        -12.0f,  4.0f,  10.0f, 0.12f,   3.0f, -40.0f, 0.05f, true,  true,  false },
    { "Snare Gate Tight",     "Drums",        -14.0f,  4.0f,   5.0f, 0.1f,    3.0f, -36.0f, 0.03f, true,  true,  false },
    { "Tom Gate",             "Drums",        -16.0f,  3.0f,   8.0f, 0.2f,    2.0f, -40.0f, 0.15f, true,  false, false },
    { "Drum Bus Pump",        "Drums",        -20.0f,  4.0f,  10.0f, 0.08f,   5.0f, off,    0.05f, true,  false, true  },
    { "Room Smash",           "Drums",        -30.0f, 20.0f,   0.5f, 0.05f,  10.0f, off,    0.05f, true,  true,  true  },
    { "Overheads Control",    "Drums",        -12.0f,  2.0f,  20.0f, 0.3f,    2.0f, off,    0.05f, true,  false, true  },
    { "Vocal Leveller",       "Vocals",       -16.0f,  3.0f,   3.0f, 0.15f,   4.0f, -55.0f, 0.3f,  false, false, false },
    { "Vocal Peak Catcher",   "Vocals",        -6.0f,  8.0f,   1.0f, 0.1f,    1.0f, off,    0.05f, true,  true,  false },
    { "Podcast Voice",        "Vocals",       -20.0f,  4.0f,   3.0f, 0.15f,   6.0f, -50.0f, 0.2f,  false, false, false },
    { "Backing Vocals",       "Vocals",       -14.0f,  3.0f,   3.0f, 0.15f,   3.0f, off,    0.05f, false, false, true  },
    { "Bass Even",            "Bass",         -14.0f,  4.0f,  15.0f, 0.25f,   4.0f, off,    0.05f, true,  false, false },
    { "Bass Limit",           "Bass",          -4.0f, 20.0f,   1.0f, 0.1f,    1.0f, off,    0.05f, true,  true,  false },
    { "Slap Bass Tame",       "Bass",         -10.0f,  8.0f,   2.0f, 0.15f,   2.0f, off,    0.05f, true,  true,  false },
    { "Guitar Sustain",       "Instruments",  -24.0f,  8.0f,   5.0f, 0.5f,    8.0f, -50.0f, 0.2f,  true,  false, false },
    { "Clean Guitar Gate",    "Instruments",  -14.0f,  3.0f,  10.0f, 0.3f,    2.0f, -50.0f, 0.1f,  true,  false, false },
    { "Keys Smooth",          "Instruments",  -12.0f,  2.0f,   3.0f, 0.15f,   2.0f, off,    0.05f, false, false, true  },
    { "Synth Squash",         "Instruments",  -20.0f,  8.0f,   1.0f, 0.1f,    6.0f, off,    0.05f, true,  true,  true  },
    { "Mix Bus Glue",         "Mix Bus",      -10.0f,  2.0f,  30.0f, 0.3f,    2.0f, off,    0.05f, true,  false, true  },
    { "Stereo Bus Limit",     "Mix Bus",        0.0f,  limit,  0.1f, 0.1f,    0.0f, off,    0.05f, true,  true,  true  },
    { "Stereo Mix Gentle",    "Mix Bus",       -6.0f,  1.5f,  30.0f, 0.5f,    1.0f, off,    0.05f, true,  false, true  },
    { "Stem Control",         "Mix Bus",       -8.0f,  3.0f,  20.0f, 0.2f,    2.0f, off,    0.05f, true,  false, true  },
    { "Noise Gate Only",      "Gate",          20.0f,  1.0f,   3.0f, 0.15f,   0.0f, -45.0f, 0.1f,  true,  false, false },
    { "Hum Gate",             "Gate",          20.0f,  1.0f,   3.0f, 0.15f,   0.0f, -60.0f, 0.3f,  true,  false, false },
    { "Hard Gate Chop",       "Gate",          20.0f,  1.0f,   3.0f, 0.15f,   0.0f, -30.0f, 0.02f, true,  false, false },
    { "Gated Reverb Snare",   "Gate",         -20.0f,  8.0f,   1.0f, 0.1f,    6.0f, -24.0f, 0.02f, true,  true,  true  },
    { "Limiter Safety",       "Utility",        0.0f,  limit,  0.1f, 0.05f,   0.0f, off,    0.05f, true,  true,  false },
    { "Brickwall",            "Utility",       -2.0f,  limit,  0.1f, 0.05f,   0.0f, off,    0.05f, true,  true,  true  },
    { "Parallel Smash",       "Utility",      -34.0f, 20.0f,   0.1f, 0.05f,  14.0f, off,    0.05f, true,  true,  true  },
    { "Pump Effect",          "Utility",      -24.0f,  8.0f,  30.0f, 0.05f,   6.0f, off,    0.05f, true,  false, true  },
    { "Transparent Level",    "Utility",       -8.0f,  1.5f,  20.0f, 0.4f,    1.0f, off,    0.05f, false, false, false },
};
// clang-format on

FactoryPreset make (const FactoryRow& row)
{
    // Starts with the row's name and category and an empty value list, which the steps below fill.
    FactoryPreset preset { row.name, row.category, {} };
    // 21 is the exact count added below: ten controls for each of two channels, plus the link.
    preset.values.reserve (21);

    // The table stores ratios, but the ratio parameter holds a knob position; both channels share
    // one conversion.
    const auto knob = laws::knobForRatio (row.ratio);
    const auto onOff = [] (bool on) { return on ? 1.0f : 0.0f; };

    for (int channel = 0; channel < 2; ++channel)
    {
        // Captures channel by reference, so each id is built for the channel of the current loop
        // pass.
        const auto add = [&] (ids::ChannelParam which, float value) {
            preset.values.emplace_back (params::channelId (which, channel), value);
        };
        // For "Kick Gate & Punch", each channel gets threshold -12, the knob for ratio 4, attack
        // 10, release 0.12, output 3, gate -40, gate rate 0.05, comp 1, peak 1 and hard 1.
        add (ids::threshold, row.threshold);
        add (ids::ratio, knob);
        add (ids::attack, row.attack);
        add (ids::release, row.release);
        add (ids::output, row.output);
        add (ids::gate, row.gate);
        add (ids::gateRate, row.gateRate);
        // Every factory preset has the compressor in; the gate-only rows use ratio 1 and a
        // threshold of 20 instead of switching it out.
        add (ids::comp, 1.0f);
        add (ids::peak, onOff (row.peak));
        add (ids::hard, onOff (row.hard));
    }
    // The link is added once, after both channels, so the list reads channel A's ten values, then
    // B's ten, then the link.
    preset.values.emplace_back (ids::link, onOff (row.link));
    return preset;
}

std::vector<FactoryPreset> makeFactoryList()
{
    std::vector<FactoryPreset> list;
    // Reserves room for every table row plus the "Init" entry.
    list.reserve (numFactoryRows + 1);
    list.push_back ({ "Init", "Init", {} });

    for (const auto& row : factoryTable)
        list.push_back (make (row));
    return list;
}
} // namespace velmar
