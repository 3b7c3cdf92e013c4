#pragma once

// The 25 parameters as a host must see them, in host order: written out by hand, once for every
// test that checks them (in-process, through the VST3 bundle, through the LV2 bundle), so a change
// to the plug-in's own table shows up here as a failure rather than passing through.
namespace velmar::test
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultPlain;
    float defaultNormalised;
    const char* defaultText; // UTF-8
    const char* unit;
    bool isSwitch;
};

inline constexpr ExpectedParameter expectedParameters[] = {
    { "threshold_A", "Threshold A", -10.0f, 0.5f, "-10.0 dBu", "dBu", false },
    { "ratio_A", "Ratio A", 0.5f, 0.5f, "4.0:1", "", false },
    { "attack_A", "Attack A", 3.0f, 0.4475f, "3.0 ms", "ms", false },
    { "release_A", "Release A", 0.15f, 0.2683f, "0.15 s", "s", false },
    { "output_A", "Output A", 0.0f, 0.5f, "0.0 dB", "dB", false },
    { "gate_A", "Gate A", -70.0f, 0.0f, "Off", "dBu", false },
    { "gateRate_A", "Gate Rate A", 0.05f, 0.1990f, "50 ms", "s", false },
    { "comp_A", "Comp/Limit In A", 1.0f, 1.0f, "On", "", true },
    { "peak_A", "Peak (off = RMS) A", 1.0f, 1.0f, "On", "", true },
    { "hard_A", "Hard Knee (off = Soft) A", 0.0f, 0.0f, "Off", "", true },
    { "meterOut_A", "Meter Output (off = Input) A", 1.0f, 1.0f, "On", "", true },
    { "threshold_B", "Threshold B", -10.0f, 0.5f, "-10.0 dBu", "dBu", false },
    { "ratio_B", "Ratio B", 0.5f, 0.5f, "4.0:1", "", false },
    { "attack_B", "Attack B", 3.0f, 0.4475f, "3.0 ms", "ms", false },
    { "release_B", "Release B", 0.15f, 0.2683f, "0.15 s", "s", false },
    { "output_B", "Output B", 0.0f, 0.5f, "0.0 dB", "dB", false },
    { "gate_B", "Gate B", -70.0f, 0.0f, "Off", "dBu", false },
    { "gateRate_B", "Gate Rate B", 0.05f, 0.1990f, "50 ms", "s", false },
    { "comp_B", "Comp/Limit In B", 1.0f, 1.0f, "On", "", true },
    { "peak_B", "Peak (off = RMS) B", 1.0f, 1.0f, "On", "", true },
    { "hard_B", "Hard Knee (off = Soft) B", 0.0f, 0.0f, "Off", "", true },
    { "meterOut_B", "Meter Output (off = Input) B", 1.0f, 1.0f, "On", "", true },
    { "link", "Stereo Link", 1.0f, 1.0f, "On", "", true },
    { "power", "Power", 1.0f, 1.0f, "On", "", true },
    { "scExternal", "Side-Chain External", 0.0f, 0.0f, "Internal", "", true },
};
} // namespace velmar::test
