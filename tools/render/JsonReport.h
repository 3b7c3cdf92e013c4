#pragma once

#include "RenderJob.h"

namespace velmar::render
{
// The report of a whole run as one JSON document, for scripts: per file its paths, formats,
// settings and, per channel, the figures of the text table (levels in dBFS, silence as null,
// gain reduction in dB, the gated share from 0 to 1); a file that failed carries its reason.
//
// { "program": "velmar-render", "version": "0.9.0", "files": [ { "input": "/in/drums.wav",
//   "output": "/out/drums.wav", "ok": true, "seconds": 12.4, "sampleRate": 48000, "channels": 2,
//   "format": "WAV", "sampleFormat": "24-bit integer", "plugin": "...",
//   "settings": { "preset": null, "state": null, "summary": "changed from default: ...",
//                 "parameters": { "threshold_A": -20, "link": true, ... } },
//   "levels": [ { "channel": "A", "peakIn": -3.01, "peakOut": -6.2, "rmsIn": -18.4, "rmsOut": -20.1,
//                 "gainReductionMax": 8.3, "gainReductionAverage": 2.1, "gatedShare": 0.12 }, ... ] },
//   { "input": "/in/bad.wav", "output": "/out/bad.wav", "ok": false, "error": "..." } ],
//   "rendered": 1, "failed": 1 }
juce::String jsonReport (const std::vector<RenderOutcome>&, const RenderOptions&);
} // namespace velmar::render
