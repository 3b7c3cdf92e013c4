#pragma once

#include <optional>
#include <string_view>

#include "model/ParameterTable.h"

// Reads text typed into a host's field back into a plain value: everything the parameter's own
// text shows ("4.0:1", "Off", "250 ms", "External") and the obvious ways of typing it ("4:1",
// "inf", "-20 dB", "0.25 s", "on"). A bare number is the plain value in the parameter's own unit,
// as saved states and the renderer's --set have always written it (for the ratio, the knob
// position). Free of the framework.
namespace velmar::text
{
// The plain value `typed` means for the parameter in `spec`'s row, unclamped; nothing when the
// text means nothing for it.
std::optional<float> parse (const params::Spec& spec, std::string_view typed);
} // namespace velmar::text
