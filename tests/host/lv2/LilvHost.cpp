/*
 * Hosts the LV2 bundle under test through lilv, as a plain LV2 host would. UridMap hands out URIDs
 * and backs the map and unmap features. LilvHost loads only this bundle, finds the plug-in and
 * caches the URI nodes it is asked for. An Instance builds its feature list, with options when the
 * test asks for them, and instantiates the plug-in. It ties control ports to its own `controls`
 * array and message ports to buffers it owns, then activates. render then runs the audio in
 * blocks. State goes out through lilv using portValue and comes back through restore using
 * setPortValue; savedProperties calls the plug-in's own save and collects each property by its key
 * URI.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <stdexcept>

namespace velmar::lv2test
{
UridMap::UridMap()
{
    // Captureless lambdas convert to the C function pointers the features need. The handle carries
    // this object's address, so the map must stay where it is while a plug-in holds the features.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid) {
        return static_cast<UridMap*> (self)->unmap (urid);
    };
}

LV2_URID UridMap::map (const std::string& uri)
{
    if (const auto it = ids.find (uri); it != ids.end())
        return it->second;
    uris.push_back (uri);
    // IDs count from 1, as LV2 keeps 0 for "no URID". The first new URI gets 1 and is stored at
    // uris[0], the second gets 2, and so on; a repeated URI gets its old ID back.
    return ids[uri] = (LV2_URID) uris.size();
}

const char* UridMap::unmap (LV2_URID urid) const
{
    // Zero, or an ID never handed out, gives nullptr.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

std::string bundleFolder()
{
    const auto* fromEnvironment = std::getenv ("VELMAR_LV2_BUNDLE");
    return fromEnvironment != nullptr ? fromEnvironment : VELMAR_LV2_BUNDLE;
}

LilvHost::LilvHost (const std::string& bundleFolder) : worldPtr (lilv_world_new())
{
    // Only the bundle under test: no copy installed in ~/.lv2 or system-wide can answer for it.
    auto* bundle = lilv_new_file_uri (worldPtr, nullptr, (bundleFolder + "/").c_str());
    // The file URI ends in a slash, which marks it as a folder.
    lilv_world_load_bundle (worldPtr, bundle);
    lilv_node_free (bundle);

    pluginPtr = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (worldPtr), uri (pluginUri));
    if (pluginPtr == nullptr)
        throw std::runtime_error ("no plug-in " + std::string (pluginUri) + " in " + bundleFolder);
}

LilvHost::~LilvHost()
{
    for (auto& [_, node] : nodes)
        lilv_node_free (node);
    lilv_world_free (worldPtr);
}

const LilvNode* LilvHost::uri (const std::string& text)
{
    // On the first lookup operator[] inserts a null entry, and the node is then created. The cache
    // owns every node and the destructor frees them.
    auto& node = nodes[text];
    if (node == nullptr)
        node = lilv_new_uri (worldPtr, text.c_str());
    return node;
}

const LilvPort* LilvHost::port (const std::string& symbol)
{
    // The symbol node is only needed for the lookup and is freed at once; the port returned
    // belongs to the plug-in, not to the caller.
    auto* node = lilv_new_string (worldPtr, symbol.c_str());
    const auto* found = lilv_plugin_get_port_by_symbol (pluginPtr, node);
    lilv_node_free (node);
    return found;
}

Instance::Instance (LilvHost& h, double sampleRate, BlockAnnouncement announcement)
    : host (h), maxBlock (announcement.maxBlockLength), nominalBlock (announcement.nominalBlockLength),
      sampleRateValue ((float) sampleRate)
{
    auto& urids = host.urids();
    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    // URID map is always offered. Unmap and options are added only when the announcement asks for
    // them.
    features = { &mapFeature };

    if (announcement.withOptions)
    {
        features.push_back (&unmapFeature);
        const auto intType = urids.map (LV2_ATOM__Int);
        const auto floatType = urids.map (LV2_ATOM__Float);
        // The options point at this Instance's own members, which the plug-in may read at any time
        // while it lives. The entry of zeros ends the list.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
              &nominalBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float),
              floatType, &sampleRateValue },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        features.push_back (&optionsFeature);
    }
    // The plug-in reads features up to this null pointer.
    features.push_back (nullptr);

    const auto* plugin = host.plugin();
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    controls.assign (numPorts, 0.0f);
    std::vector<float> defaults (numPorts);
    // A port with no default gets NaN here, which is turned into 0 below.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    // On failure `instance` stays null and the destructor skips deactivation.
    if (instance == nullptr)
        return;

    // Control ports at their defaults; any message port gets an empty sequence (or room for one),
    // since a plug-in may read every port it has.
    const auto* controlPort = host.uri (LV2_CORE__ControlPort);
    const auto* atomPort = host.uri (LV2_ATOM__AtomPort);
    const auto* inputPort = host.uri (LV2_CORE__InputPort);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, controlPort))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            // An input port gets an empty sequence, whose size covers only the body header and so
            // holds no events. An output port is marked Chunk, with its size set to the room the
            // plug-in may write into.
            auto& buffer = sequences.emplace_back (1024);
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
            const auto input = lilv_port_is_a (plugin, port, inputPort);
            sequence->atom.type = input ? urids.map (LV2_ATOM__Sequence) : urids.map (LV2_ATOM__Chunk);
            sequence->atom.size = input ? sizeof (LV2_Atom_Sequence_Body) : 8 * 1024 - sizeof (LV2_Atom);
            lilv_instance_connect_port (instance, i, sequence);
        }
    }
    // Activated only once every non-audio port has a buffer; audio ports are connected in render.
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

float& Instance::control (const std::string& symbol)
{
    const auto* port = host.port (symbol);
    if (port == nullptr)
        throw std::runtime_error ("no port " + symbol);
    // The reference points at the value the control port is connected to, so a write here is what
    // the plug-in reads at its next run.
    return controls[lilv_port_get_index (host.plugin(), port)];
}

Stereo Instance::render (const Stereo& input, const std::vector<uint32_t>& blockLengths, const Stereo* sidechain)
{
    // With no positive length the loop below would never reach the end of the input; zero lengths
    // mixed with others just give empty runs.
    if (std::none_of (blockLengths.begin(), blockLengths.end(), [] (uint32_t n) { return n > 0; }))
        throw std::invalid_argument ("block lengths that never advance");
    const auto frames = input.frames();
    Stereo output { std::vector<float> (frames), std::vector<float> (frames) };
    const Stereo silence { std::vector<float> (frames), std::vector<float> (frames) };
    // With no side-chain given, the key inputs read silence.
    const auto& key = sidechain != nullptr ? *sidechain : silence;

    const auto index = [this] (const char* symbol) {
        const auto* port = host.port (symbol);
        if (port == nullptr)
            throw std::runtime_error (std::string ("no port ") + symbol);
        return lilv_port_get_index (host.plugin(), port);
    };
    const uint32_t inL = index ("audio_in_1"), inR = index ("audio_in_2"), keyL = index ("audio_in_3"),
                   keyR = index ("audio_in_4"), outL = index ("audio_out_1"), outR = index ("audio_out_2");

    // Connected before every run, as hosts do; a zero-length run gets buffers too.
    size_t done = 0;
    for (size_t b = 0; done < frames; ++b)
    {
        // Lengths repeat in turn and the last block is cut to what remains. For 1000 frames and
        // lengths {256, 0, 300}, the runs are 256, 0, 300, 256, 0 and 188.
        const auto n = (uint32_t) std::min<size_t> (blockLengths[b % blockLengths.size()], frames - done);
        // lilv's connect takes a non-const pointer even for input ports.
        const auto at = [done] (const std::vector<float>& v) { return const_cast<float*> (v.data() + done); };
        lilv_instance_connect_port (instance, inL, at (input.left));
        lilv_instance_connect_port (instance, inR, at (input.right));
        lilv_instance_connect_port (instance, keyL, at (key.left));
        lilv_instance_connect_port (instance, keyR, at (key.right));
        lilv_instance_connect_port (instance, outL, output.left.data() + done);
        lilv_instance_connect_port (instance, outR, output.right.data() + done);
        lilv_instance_run (instance, n);
        done += n;
    }
    return output;
}

const void* Instance::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& me = *static_cast<Instance*> (self);
    const auto* plugin = me.host.plugin();
    const auto* port = me.host.port (symbol);
    // Only input control ports go into the saved state, each as a float; returning null leaves any
    // other port out.
    if (port == nullptr || ! lilv_port_is_a (plugin, port, me.host.uri (LV2_CORE__InputPort))
        || ! lilv_port_is_a (plugin, port, me.host.uri (LV2_CORE__ControlPort)))
        return nullptr;
    *size = sizeof (float);
    *type = me.host.urids().map (LV2_ATOM__Float);
    return &me.controls[lilv_port_get_index (plugin, port)];
}

void Instance::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& me = *static_cast<Instance*> (self);
    const auto* port = me.host.port (symbol);
    // The state's port is skipped, and its stored value ignored.
    if (port == nullptr)
        return; // a port an older version had
    auto& urids = me.host.urids();
    float v = 0;
    // Float, Double, Int, Bool and Long values are all turned into the float a control port holds;
    // any other type throws.
    if (type == urids.map (LV2_ATOM__Float) && size == sizeof (float))
        std::memcpy (&v, value, sizeof v);
    else if (type == urids.map (LV2_ATOM__Double) && size == sizeof (double))
        v = (float) *static_cast<const double*> (value);
    else if ((type == urids.map (LV2_ATOM__Int) || type == urids.map (LV2_ATOM__Bool)) && size == sizeof (int32_t))
        v = (float) *static_cast<const int32_t*> (value);
    else if (type == urids.map (LV2_ATOM__Long) && size == sizeof (int64_t))
        v = (float) *static_cast<const int64_t*> (value);
    else
        throw std::runtime_error (std::string ("port value of type ") + urids.unmap (type) + " for " + symbol);
    me.controls[lilv_port_get_index (me.host.plugin(), port)] = v;
}

LilvState* Instance::saveState (const std::string& folder)
{
    // One folder serves lilv as the scratch, copy, link and save directory.
    return lilv_state_new_from_instance (host.plugin(), instance, &host.urids().mapFeature, folder.c_str(),
                                         folder.c_str(), folder.c_str(), folder.c_str(), portValue, this,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Instance::restore (const LilvState* state)
{
    // No flags are passed; the same feature list the instance was created with goes to the
    // plug-in's restore.
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
}

std::map<std::string, StoredValue> Instance::savedProperties()
{
    struct Store
    {
        UridMap& urids;
        std::map<std::string, StoredValue> values;
    } store { host.urids(), {} };

    const auto* iface =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (iface == nullptr)
        throw std::runtime_error ("no state interface");

    // The handle is `store`, so each property the plug-in saves lands in its map.
    const auto storeValue = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                uint32_t) -> LV2_State_Status {
        auto& s = *static_cast<Store*> (handle);
        StoredValue v;
        // A type the map never issued is recorded as an empty type, with no text and no number.
        v.type = s.urids.unmap (type) != nullptr ? s.urids.unmap (type) : "";
        const auto bytes = static_cast<const char*> (value);
        if (v.type == LV2_ATOM__String || v.type == LV2_ATOM__URI || v.type == LV2_ATOM__Path)
            v.text.assign (bytes, strnlen (bytes, size));
        else if (v.type == LV2_ATOM__Int || v.type == LV2_ATOM__Bool)
            v.number = *reinterpret_cast<const int32_t*> (bytes);
        else if (v.type == LV2_ATOM__Long)
            v.number = (double) *reinterpret_cast<const int64_t*> (bytes);
        else if (v.type == LV2_ATOM__Float)
            v.number = *reinterpret_cast<const float*> (bytes);
        else if (v.type == LV2_ATOM__Double)
            v.number = *reinterpret_cast<const double*> (bytes);
        // Keyed by the property's URI, so a second save under the same key replaces the first.
        s.values[s.urids.unmap (key)] = v;
        return LV2_STATE_SUCCESS;
    };
    iface->save (lilv_instance_get_handle (instance), storeValue, &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                 features.data());
    return store.values;
}
} // namespace velmar::lv2test
