#pragma once

#include <string>

#include "ProductIdentity.h"

// The plug-in's URI (the one the bundle has always had) and the keys of what its saved state
// holds besides the ports.
namespace velmar::lv2::uris
{
inline const std::string plugin = identity::lv2Uri;
inline const std::string ui = plugin + ":UI";

// What this plug-in saves: the preset the session names, and the panel's scale.
inline const std::string presetName = plugin + ":presetName";
inline const std::string presetIsUser = plugin + ":presetIsUser";
inline const std::string uiScale = plugin + ":uiScale";

// What earlier releases saved, and their presets named: the whole processor state as the
// framework's base64 text, or a factory program's index.
inline const std::string legacyState = plugin + ":StateString";
inline const std::string program = plugin + ":Program";
} // namespace velmar::lv2::uris
