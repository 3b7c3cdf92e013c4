#pragma once

// A small LV2 host on Debian's lilv, shaped like jalv: one world holding the bundle under test, a
// URID map shared by every instance and saved state, instances whose ports the host owns, and
// state saved and restored through lilv as hosts do. Free of the framework, so the lilv the test
// links is the system's and no copy compiled into a framework library stands in for it.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmar::lv2test
{
inline constexpr const char* pluginUri = "https://orrowell.example/plugins/velmar-twin";

// Two channels of samples, as rendered or to be rendered.
struct Stereo
{
    std::vector<float> left, right;
    size_t frames() const { return left.size(); }
};

class UridMap
{
public:
    UridMap();
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const std::string& uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris; // stable storage: unmap hands out pointers into it
};

// The bundle under test: $VELMAR_LV2_BUNDLE, else the one the build made.
std::string bundleFolder();

// A lilv world that knows the bundle under test and nothing else installed on the machine.
class LilvHost
{
public:
    explicit LilvHost (const std::string& bundleFolder);
    ~LilvHost();
    LilvHost (const LilvHost&) = delete;
    LilvHost& operator= (const LilvHost&) = delete;

    LilvWorld* world() const { return worldPtr; }
    const LilvPlugin* plugin() const { return pluginPtr; }
    UridMap& urids() { return uridMap; }

    // A node for `uri`, owned by the host for its lifetime.
    const LilvNode* uri (const std::string& uri);

    // The port with `symbol`, or null.
    const LilvPort* port (const std::string& symbol);

private:
    LilvWorld* worldPtr = nullptr;
    const LilvPlugin* pluginPtr = nullptr;
    UridMap uridMap;
    std::map<std::string, LilvNode*> nodes;
};

// What the host tells an instance about the blocks it will get.
struct BlockAnnouncement
{
    bool withOptions = true; // false: the host passes urid:map alone
    int maxBlockLength = 512;
    int nominalBlockLength = 512;
};

// A value the plug-in's state interface handed the host on save, by type.
struct StoredValue
{
    std::string type; // the atom type's URI
    std::string text; // atom:String, atom:URI, atom:Path
    double number = 0; // atom:Int, atom:Long, atom:Float, atom:Double, atom:Bool
};

// One instance of the plug-in with its ports connected to buffers the host owns.
class Instance
{
public:
    Instance (LilvHost& host, double sampleRate, BlockAnnouncement announcement = {});
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool valid() const { return instance != nullptr; }

    float& control (const std::string& symbol);
    float control (uint32_t index) const { return controls[index]; }
    float& control (uint32_t index) { return controls[index]; }

    // The plug-in's own handle, as instance access hands it to a UI.
    void* handle() const { return lilv_instance_get_handle (instance); }

    // Renders `input` (and `sidechain`, silence without one) block by block, each block the next of
    // `blockLengths` (repeated from its start until the input is used up).
    Stereo render (const Stereo& input, const std::vector<uint32_t>& blockLengths, const Stereo* sidechain = nullptr);

    // Through lilv: a state snapshot with the input ports' values, and one applied to this instance.
    LilvState* saveState (const std::string& folder);
    void restore (const LilvState* state);

    // The plug-in's own save, read back key by key (its URI) as a host's store callback gets them.
    std::map<std::string, StoredValue> savedProperties();

private:
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    LilvHost& host;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::deque<std::vector<uint64_t>> sequences; // 8 KiB each, aligned as atoms must be
    std::vector<LV2_Options_Option> options;
    int32_t maxBlock = 0, nominalBlock = 0;
    float sampleRateValue = 0;
    LV2_Feature mapFeature, unmapFeature, optionsFeature;
    std::vector<const LV2_Feature*> features;
};
} // namespace velmar::lv2test
