/*
 * Builds the text of the bundle's four Turtle files from the parameter table, the factory presets,
 * the plug-in's URIs and a Bundle record. Every public function fills an ostringstream that starts
 * with the shared prefix block. Small helpers format IRIs, quoted strings, floats and file
 * references, so all four files write them the same way. Control ports are numbered from
 * ports::firstParameter in params::all() order, which has to match Ports.h. Preset values and
 * scale points are snapped with the same onStep. manifest() and presets() both walk
 * makeFactoryList(), so each preset's URI and label agree between the two files.
 */
#include "lv2/Turtle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "lv2/Ports.h"
#include "lv2/Uris.h"
#include "model/ControlLaws.h"
#include "model/ParameterTable.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetValues.h"

namespace velmar::lv2::turtle
{
namespace
{
// Each file's text begins with this block; plugin() appends a plug: prefix for its own units and
// groups.
const char* const prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                             "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string iri (const std::string& uri) { return "<" + uri + ">"; }

// Only double quotes and backslashes are escaped, each with a backslash, so a"b is written as
// "a\"b".
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The shortest text that reads back as the same float, always a decimal so every reader takes
// it as a number of the same type.
std::string number (float value)
{
    // The buffer is ample for the shortest round-trip form of any finite float.
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    std::string out (text, end);
    // to_chars writes 1.0f as "1", which a reader would take as an integer, so ".0" is added. A
    // value such as 0.25 already has a point, and 1e+20 has an exponent, so both are left as they
    // are.
    if (out.find_first_of (".e") == std::string::npos)
        out += ".0";
    return out;
}

// A relative reference to a file in the bundle, escaped as a URI path.
std::string fileReference (const std::string& fileName)
{
    // Only spaces are escaped, so "libVelmar Twin.so" becomes <libVelmar%20Twin.so>; every other
    // character is copied unchanged.
    std::string out;
    for (const auto c : fileName)
        out += c == ' ' ? std::string ("%20") : std::string (1, c);
    return "<" + out + ">";
}

const char* unitFor (const params::Spec& spec)
{
    // Units are compared as text. Any unit not listed returns nullptr, and the port then gets no
    // units:unit line. plug:dBu resolves only in dsp.ttl, where plugin() declares the plug:
    // prefix.
    const std::string unit = spec.unit;
    if (unit == "dBu")
        return "plug:dBu";
    if (unit == "dB")
        return "units:db";
    if (unit == "ms")
        return "units:ms";
    if (unit == "s")
        return "units:s";
    return nullptr;
}

// A stepped control holds the nearest step; a port shows the value the plug-in runs with.
float onStep (const ranges::Range& r, float value)
{
    // A step of zero or less marks a continuous range, so the value passes through unchanged.
    if (r.step <= 0.0f)
        return value;
    // Rounds to the nearest step counted from min. For example, with min 0 and step 0.5, a value
    // of 1.3 gives floor(2.6 + 0.5) = 3, which is 1.5. The clamp keeps a rounded value inside the
    // range.
    return std::clamp (r.min + r.step * std::floor ((value - r.min) / r.step + 0.5f), r.min, r.max);
}

// The row's labels at the ends of the range and, for the ratio, the panel's marks between them.
std::vector<std::pair<std::string, float>> scalePoints (const params::Spec& spec)
{
    // Points are listed in order: the min label, the ratio marks, then the max label.
    std::vector<std::pair<std::string, float>> points;
    if (spec.labels.atMin != nullptr)
        points.emplace_back (spec.labels.atMin, spec.range.min);
    if (spec.format == params::Format::ratio)
    {
        // The ratio's port is the knob's position, which a host showing only port values would
        // show as a bare number: the panel's marks name the ratios along its travel.
        static const std::pair<const char*, float> marks[] = {
            { "1:1", 1.0f }, { "1.5:1", 1.5f }, { "2:1", 2.0f }, { "4:1", 4.0f }, { "8:1", 8.0f }, { "20:1", 20.0f },
        };
        for (const auto& [label, ratio] : marks)
            points.emplace_back (label, onStep (spec.range, laws::knobForRatio (ratio)));
    }
    if (spec.labels.atMax != nullptr)
        points.emplace_back (spec.labels.atMax, spec.range.max);
    return points;
}

// Writes one port's blank node but no separator after it; the caller adds " ,\n".
void writeControlInput (std::ostringstream& out, uint32_t index, const params::Entry& entry)
{
    const auto& spec = *entry.spec;
    const auto& range = spec.range;
    out << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted (entry.id) << " ;\n"
        << "\t\tlv2:name " << quoted (entry.name) << " ;\n"
        << "\t\tlv2:default " << number (range.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << number (range.min) << " ;\n"
        << "\t\tlv2:maximum " << number (range.max) << " ;\n";
    // A negative channelIndex means no group, 0 means channel A, and any other value means B.
    if (entry.channelIndex >= 0)
        out << "\t\tpg:group plug:channel_" << (entry.channelIndex == 0 ? "A" : "B") << " ;\n";
    if (range.isSwitch)
        out << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
    if (range.logarithmic)
        out << "\t\tlv2:portProperty pprop:logarithmic ;\n";
    // The unit line is written only when unitFor() knows the unit.
    if (const auto* unit = unitFor (spec))
        out << "\t\tunits:unit " << unit << " ;\n";
    for (const auto& [label, value] : scalePoints (spec))
        out << "\t\tlv2:scalePoint [ rdfs:label " << quoted (label) << " ; rdf:value " << number (value) << " ] ;\n";
    out << "\t]";
}

// Each value the preset sets as the plug-in's own preset loading resolves it.
std::vector<std::pair<std::string, float>> portValues (const FactoryPreset& preset)
{
    std::vector<std::pair<std::string, float>> values;
    // Values are keyed by id, which presets() writes as each port's lv2:symbol.
    for (auto [parameter, value] : resolvedValues (preset))
    {
        // The ratio's knob position from a real ratio seldom is a step.
        values.emplace_back (parameter.id, onStep (parameter.spec->range, value));
    }
    return values;
}
} // namespace

// The index is counted from zero but the URI from one, so program 0 becomes "<plugin
// URI>:preset1".
std::string presetUri (int programIndex) { return uris::plugin + ":preset" + std::to_string (programIndex + 1); }

std::string manifest (const Bundle& bundle)
{
    std::ostringstream out;
    out << prefixes;
    // The plug-in and its UI name the same binary. The seeAlso file names must match those
    // TurtleTool writes.
    out << iri (uris::plugin) << "\n\ta lv2:Plugin ;\n\tlv2:binary " << fileReference (bundle.binaryFileName)
        << " ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    out << iri (uris::ui) << "\n\ta ui:X11UI ;\n\tlv2:binary " << fileReference (bundle.binaryFileName)
        << " ;\n\trdfs:seeAlso <ui.ttl> .\n\n";

    const auto factory = makeFactoryList();
    // Each factory preset is listed with its label, in the same order and with the same URIs that
    // presets() uses.
    for (size_t i = 0; i < factory.size(); ++i)
        out << iri (presetUri ((int) i)) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << iri (uris::plugin)
            << " ;\n\trdfs:label " << quoted (factory[i].name.toStdString())
            << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    return out.str();
}

std::string plugin (const Bundle& bundle)
{
    std::ostringstream out;
    // plug: expands to the plug-in URI followed by a colon, so plug:dBu and the groups are named
    // under it.
    out << prefixes << "@prefix plug:  <" << uris::plugin << ":> .\n\n";

    // This is the unit unitFor() returns for "dBu", printed with one decimal.
    out << "plug:dBu\n\ta units:Unit ;\n\trdfs:label \"decibels relative to 0.775 V\" ;\n"
           "\tunits:symbol \"dBu\" ;\n\tunits:render \"%.1f dBu\" .\n\n";
    // The meters' decibels with one decimal: the standard unit renders six, which hosts' narrow
    // meter readouts cut off.
    out << "plug:meterDb\n\ta units:Unit ;\n\trdfs:label \"decibels\" ;\n"
           "\tunits:symbol \"dB\" ;\n\tunits:render \"%.1f dB\" .\n\n";
    // Control ports with a channelIndex, and the gain-reduction outputs, refer to these groups.
    for (const auto* group : { "A", "B" })
        out << "plug:channel_" << group << "\n\ta pg:Group ;\n\tlv2:symbol \"channel_" << group
            << "\" ;\n\tlv2:name \"Channel " << group << "\" .\n\n";
    // The side-chain pair is declared a side chain of the main input, and the output declares the
    // input as its source.
    out << "plug:input\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"input\" ;\n\tlv2:name \"Input\" .\n\n"
        << "plug:sidechain\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"sidechain\" ;\n"
           "\tlv2:name \"Sidechain\" ;\n\tpg:sideChainOf plug:input .\n\n"
        << "plug:output\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"output\" ;\n\tlv2:name \"Output\" ;\n"
           "\tpg:source plug:input .\n\n";

    out << iri (uris::plugin) << "\n\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted (bundle.productName) << " ;\n"
        << "\tdoap:license " << iri (bundle.licenseUri) << " ;\n"
        << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << quoted (bundle.vendorName)
        << " ;\n\t\tfoaf:homepage " << iri (bundle.vendorHomepage) << " ;\n\t\tfoaf:mbox <mailto:" << bundle.contact
        << "> ;\n\t] ;\n"
        << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << quoted (bundle.releaseVersion)
        << " ;\n\t] ;\n"
        << "\tlv2:minorVersion " << bundle.minorVersion << " ;\n\tlv2:microVersion " << bundle.microVersion << " ;\n"
        << "\tlv2:requiredFeature urid:map ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , log:log ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
        << "\tui:ui " << iri (uris::ui) << " ;\n"
        << "\tpg:mainInput plug:input ;\n\tpg:mainOutput plug:output ;\n"
        << "\tlv2:port\n";

    // Each audio port ends with " ," because the control ports follow it in the same lv2:port
    // list.
    const auto audio = [&] (uint32_t index, bool input, const char* symbol, const char* name, const char* group,
                            bool left, bool sidechain) {
        out << "\t[\n\t\ta " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << index << " ;\n\t\tlv2:symbol \"" << symbol << "\" ;\n\t\tlv2:name \"" << name
            << "\" ;\n\t\tpg:group plug:" << group << " ;\n\t\tlv2:designation " << (left ? "pg:left" : "pg:right")
            << " ;\n";
        if (sidechain)
            out << "\t\tlv2:portProperty lv2:isSideChain ;\n";
        out << "\t] ,\n";
    };
    audio (ports::mainIn, true, "audio_in_1", "Input Left", "input", true, false);
    audio (ports::mainIn + 1, true, "audio_in_2", "Input Right", "input", false, false);
    audio (ports::sidechainIn, true, "audio_in_3", "Sidechain Left", "sidechain", true, true);
    audio (ports::sidechainIn + 1, true, "audio_in_4", "Sidechain Right", "sidechain", false, true);
    audio (ports::mainOut, false, "audio_out_1", "Output Left", "output", true, false);
    audio (ports::mainOut + 1, false, "audio_out_2", "Output Right", "output", false, false);

    // Port firstParameter + n is the n-th entry of params::all(). Reordering the table renumbers
    // every control port after it.
    uint32_t index = ports::firstParameter;
    for (const auto& entry : params::all())
    {
        writeControlInput (out, index++, entry);
        out << " ,\n";
    }

    out << "\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " << ports::latency
        << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
           "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 0 ;\n"
           "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n\t\tunits:unit units:frame "
           ";\n\t] ,\n";
    // The two meters take ports gainReduction and gainReduction + 1, channel A then B. Each spans
    // 0 to maxGainReductionDb in the one-decimal meter unit.
    for (uint32_t c = 0; c < 2; ++c)
    {
        const char* channel = c == 0 ? "A" : "B";
        out << "\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " << ports::gainReduction + c
            << " ;\n\t\tlv2:symbol \"gainReduction_" << channel << "\" ;\n\t\tlv2:name \"Gain Reduction " << channel
            << "\" ;\n\t\tpg:group plug:channel_" << channel << " ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum "
            << number (ports::maxGainReductionDb) << " ;\n\t\tunits:unit plug:meterDb ;\n\t] ,\n";
    }
    out << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << ports::freeWheeling
        << " ;\n\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n\t\tlv2:designation "
           "lv2:freeWheeling ;\n\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
           "\t\tlv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n\t] ,\n";
    // The enabled port is written last and ends with " .", which closes the plug-in's statement.
    // Any port added after it has to take over that terminator.
    out << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << ports::enabled
        << " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
           "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
           "\t\tlv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n\t] .\n";
    return out.str();
}

std::string ui()
{
    std::ostringstream out;
    out << prefixes;
    // Instance access is required because UiInstance reaches the plug-in object directly rather
    // than through ports.
    out << iri (uris::ui) << "\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , urid:map ,\n"
           "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , opts:options , log:log ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface ;\n"
        << "\topts:supportedOption ui:scaleFactor .\n";
    return out.str();
}

std::string presets()
{
    std::ostringstream out;
    out << prefixes;
    // Declares the program property that each preset's state carries, typed as xsd:int.
    out << iri (uris::program) << "\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n"
        << "\trdfs:comment \"The index of the factory program a preset recalls.\" ;\n\trdfs:range xsd:int .\n\n";

    const auto factory = makeFactoryList();
    for (size_t i = 0; i < factory.size(); ++i)
    {
        out << iri (presetUri ((int) i)) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << iri (uris::plugin)
            << " ;\n\trdfs:label " << quoted (factory[i].name.toStdString()) << " ;\n\tlv2:port\n";
        const auto values = portValues (factory[i]);
        // Port values are separated by " ," and the last one ends with " ;", because state:state
        // follows it in the same statement.
        for (size_t v = 0; v < values.size(); ++v)
            out << "\t\t[ lv2:symbol " << quoted (values[v].first) << " ; pset:value " << number (values[v].second)
                << " ]" << (v + 1 < values.size() ? " ,\n" : " ;\n");
        // The program's index too: the plug-in then names the preset on its panel, as it did when
        // its presets carried nothing else.
        out << "\tstate:state [ " << iri (uris::program) << " \"" << i << "\"^^xsd:int ] .\n\n";
    }
    return out.str();
}
} // namespace velmar::lv2::turtle
