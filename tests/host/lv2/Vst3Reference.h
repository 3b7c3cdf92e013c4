#pragma once

// What the VST3 makes of the same audio: the built VST3 bundle run by the project's renderer
// (velmar_render, the hosting library's own command-line host) in a process of its own. The LV2
// tests link the system's lilv, and the hosting library carries the framework's copy of the same
// C symbols; one process cannot hold both, so the VST3 is hosted next door.

#include "LilvHost.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmar::lv2test
{
struct Vst3Render
{
    Stereo audio;
    // Every parameter's plain value as the renderer reports it, switches as 0 or 1.
    std::map<std::string, double> parameters;
};

struct Vst3Settings
{
    std::string preset; // a factory preset's name, or empty
    std::vector<std::pair<std::string, std::string>> values; // --set ID=VALUE, in order
};

// Renders `input` (48 kHz) through the VST3; throws with the renderer's error output on failure.
Vst3Render renderVst3 (const Stereo& input, const Vst3Settings& settings, const Stereo* sidechain = nullptr);

// The factory presets' names, in the order the VST3 lists them.
std::vector<std::string> vst3FactoryPresetNames();

// A private folder under the system's temporary folder, removed with the object.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;
    const std::string& path() const { return folder; }

private:
    std::string folder;
};

void writeFloatWav (const std::string& path, const Stereo& audio, int sampleRate);
Stereo readFloatWav (const std::string& path);
} // namespace velmar::lv2test
