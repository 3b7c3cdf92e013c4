/*
 * Turns a state file from the command line into bytes the hosted plug-in accepts, and reads its
 * parameters back. read classifies the file as a VST3 preset, the host's envelope, or the
 * plug-in's own tree, each either in the framework's binary form or as XML text, and rewrites the
 * tree forms into the host envelope. applyTo must follow a successful read, because it uses the
 * file, data and isVstPreset that read left behind. readSavedParameterValues goes the other way:
 * it unwraps the instance's host state down to its PARAM entries.
 */
#include "SavedState.h"

#include "input/FileInput.h"
#include "input/XmlInput.h"

namespace velmar::render
{
namespace
{
constexpr const char* hostEnvelopeTag = "VST3PluginState";
constexpr const char* pluginTreeTag = "VelmarTwin";

// A saved state of this plug-in is a few kilobytes; anything near this size is not one, and a
// pipe or a device behind the name is never read.
constexpr size_t maxStateBytes = 16 * 1024 * 1024;

// Why the reading of outside XML refused the file before parsing it (nested too deep, say), for
// the message; the framework's binary envelope is looked into.
juce::String refusalOf (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    // Data counts as enveloped when it is longer than 8 bytes and starts with the marker that read
    // writes. The 8 bytes skipped are that marker and the 32-bit length after it.
    const auto inEnvelope = data.getSize() > 8 && juce::ByteOrder::littleEndianInt (bytes) == 0x21324356;
    const auto skipped = inEnvelope ? size_t (8) : size_t (0);
    return xml::refusalOf (xml::textFromBytes (bytes + skipped, data.getSize() - skipped));
}

// The envelope the framework's VST3 hosting expects: the component's state as base64 text.
juce::MemoryBlock wrapForHostedInstance (const juce::MemoryBlock& componentState)
{
    juce::XmlElement envelope (hostEnvelopeTag);
    envelope.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock wrapped;
    // The envelope XML goes into the framework's binary form, the same form the binary branch of
    // read accepts.
    juce::AudioProcessor::copyXmlToBinary (envelope, wrapped);
    return wrapped;
}
} // namespace

juce::Result SavedState::read (const juce::File& stateFile)
{
    // The path is kept for the message applyTo gives if a preset is rejected.
    file = stateFile;
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail ("state " + path + " is a folder, not a state file");
    if (! file.existsAsFile())
        return juce::Result::fail ("state " + path + ": no such file");
    auto content = readRegularFile (file, maxStateBytes);
    if (content.problem.isNotEmpty())
        return juce::Result::fail ("cannot read state " + path + ": " + content.problem);
    data = std::move (content.data);
    if (data.isEmpty())
        return juce::Result::fail ("state " + path + " is empty");

    // Preset files are recognised by their leading "VST3" bytes and kept unchanged for applyTo.
    if (data.getSize() > 4 && std::memcmp (data.getData(), "VST3", 4) == 0)
    {
        isVstPreset = true;
        return juce::Result::ok();
    }

    if (auto xml = xml::parseStateBlob (data.getData(), (int) data.getSize()))
    {
        // A host envelope is already in the form the instance expects, so data stays as read.
        if (xml->hasTagName (hostEnvelopeTag))
            return juce::Result::ok();

        if (xml->hasTagName (pluginTreeTag))
        {
            data = wrapForHostedInstance (data);
            return juce::Result::ok();
        }

        return juce::Result::fail ("state " + path + " belongs to something else (its root is <" + xml->getTagName()
                                   + ">, not <" + pluginTreeTag + ">)");
    }

    // Anything that is not a binary blob is tried as plain XML text.
    const auto text = xml::textFromBytes (data.getData(), data.getSize());
    if (auto xml = xml::parseText (text))
    {
        if (xml->hasTagName (pluginTreeTag) || xml->hasTagName (hostEnvelopeTag))
        {
            // The text itself goes into the envelope: the framework's writer can crash (a null
            // line break) on trees it parsed from unusual text.
            juce::MemoryOutputStream binary;
            // This is the same layout that refusalOf looks into: marker, byte count, UTF-8 text
            // and a final zero byte. A 100-byte text becomes 4 + 4 + 100 + 1 = 109 bytes.
            binary.writeInt (0x21324356);
            binary.writeInt ((int) text.getNumBytesAsUTF8());
            binary.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
            binary.writeByte (0);
            data = xml->hasTagName (pluginTreeTag) ? wrapForHostedInstance (binary.getMemoryBlock())
                                                   : binary.getMemoryBlock();
            return juce::Result::ok();
        }

        return juce::Result::fail ("state " + path + " is XML for something else (its root is <" + xml->getTagName()
                                   + ">, not <" + pluginTreeTag + ">)");
    }

    // Neither form parsed; if the XML reader refused the text before parsing it, the reason is
    // added to the message.
    const auto refusal = refusalOf (data);
    return juce::Result::fail ("state " + path + " is not a saved state of Velmar Twin"
                               + (refusal.isNotEmpty() ? ": " + refusal : juce::String()));
}

juce::Result SavedState::applyTo (juce::AudioPluginInstance& plugin) const
{
    if (isVstPreset)
    {
        struct PresetLoader : juce::ExtensionsVisitor
        {
            explicit PresetLoader (const juce::MemoryBlock& d) : preset (d) {}
            // loaded stays false if the instance never visits as a VST3 client or setPreset
            // refuses the preset.
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }

            const juce::MemoryBlock& preset;
            bool loaded = false;
        };

        PresetLoader loader (data);
        plugin.getExtensions (loader);
        if (! loader.loaded)
            return juce::Result::fail ("the plug-in did not accept the preset file " + file.getFullPathName());
        return juce::Result::ok();
    }

    // No result comes back from setStateInformation, so this branch reports success
    // unconditionally.
    plugin.setStateInformation (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

std::map<juce::String, juce::String> readSavedParameterValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, juce::String> values;

    juce::MemoryBlock hostState;
    // What the instance holds now is read back, so the map reflects the state and settings
    // actually applied. A layer that does not parse leaves the map empty.
    plugin.getStateInformation (hostState);
    const auto envelope = xml::parseStateBlob (hostState.getData(), (int) hostState.getSize());
    if (envelope == nullptr)
        return values;

    juce::MemoryBlock componentState;
    if (auto* component = envelope->getChildByName ("IComponent"))
        componentState.fromBase64Encoding (component->getAllSubText());

    if (auto tree = xml::parseStateBlob (componentState.getData(), (int) componentState.getSize()))
        for (auto* param : tree->getChildWithTagNameIterator ("PARAM"))
            if (param->hasAttribute ("id") && param->hasAttribute ("value"))
                values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

    return values;
}
} // namespace velmar::render
