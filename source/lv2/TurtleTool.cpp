// Writes the LV2 bundle's Turtle files into the bundle folder; run by the build after the module
// is linked. Usage: velmar_lv2_turtle BUNDLE_FOLDER BINARY_FILE_NAME

#include <fstream>
#include <iostream>

#include "lv2/Turtle.h"

#include "ProductIdentity.h"

// Writes the four files one after another into the given folder. It returns 0 when all are
// written, 1 on a write failure and 2 on bad usage.
int main (int argc, char** argv)
{
    // Exactly two arguments are needed: the folder and the binary's file name.
    if (argc != 3)
    {
        std::cerr << "usage: velmar_lv2_turtle BUNDLE_FOLDER BINARY_FILE_NAME\n";
        return 2;
    }

    using namespace velmar::lv2;
    turtle::Bundle bundle;
    bundle.binaryFileName = argv[2];
    bundle.productName = JucePlugin_Name;
    bundle.vendorName = JucePlugin_Manufacturer;
    bundle.vendorHomepage = JucePlugin_ManufacturerWebsite;
    bundle.contact = velmar::identity::contactEmail;
    bundle.licenseUri = VELMAR_LICENSE_URI;
    bundle.releaseVersion = JucePlugin_VersionString;
    // JUCE packs the version code as major, minor and micro, one byte each. For example, 0x010203
    // gives minor 2 and micro 3; the major number is not written.
    bundle.minorVersion = (JucePlugin_VersionCode >> 8) & 0xff;
    bundle.microVersion = JucePlugin_VersionCode & 0xff;

    const std::string folder = argv[1];
    // These names must match the seeAlso references that manifest() writes.
    const std::pair<const char*, std::string> files[] = {
        { "manifest.ttl", turtle::manifest (bundle) },
        { "dsp.ttl", turtle::plugin (bundle) },
        { "ui.ttl", turtle::ui() },
        { "presets.ttl", turtle::presets() },
    };
    for (const auto& [name, text] : files)
    {
        // Opening with trunc replaces any earlier file; binary mode writes the text without
        // newline translation.
        std::ofstream file (folder + "/" + name, std::ios::binary | std::ios::trunc);
        file << text;
        // A stream that failed to open also fails here. The tool stops at the first failure, and
        // files already written stay in place.
        if (! file.flush())
        {
            std::cerr << "velmar_lv2_turtle: cannot write " << folder << "/" << name << "\n";
            return 1;
        }
    }
    return 0;
}
