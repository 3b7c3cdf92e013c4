#pragma once

#include <string>

// The LV2 bundle's Turtle files, written from the parameter table, the factory presets and the
// plug-in's URIs (Uris.h) so the description a host reads can never disagree with the code it
// loads.
namespace velmar::lv2::turtle
{
struct Bundle
{
    std::string binaryFileName; // as on disk, e.g. "libVelmar Twin.so"
    std::string productName;
    std::string vendorName;
    std::string vendorHomepage;
    std::string contact; // e-mail address
    std::string licenseUri;
    int minorVersion = 0, microVersion = 0;
    std::string releaseVersion; // "0.9.0"
};

std::string manifest (const Bundle&);
std::string plugin (const Bundle&); // dsp.ttl: the plug-in and its ports
std::string ui();
std::string presets();

// The preset a host's preset menu lists at `programIndex`, as "<plugin URI>:presetN".
std::string presetUri (int programIndex);
} // namespace velmar::lv2::turtle
