// The module's entry points: the plug-in's and the panel's descriptors, as LV2 hosts look them up.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <optional>

#include "lv2/Features.h"
#include "lv2/HostLog.h"
#include "lv2/PluginInstance.h"
#include "lv2/UiInstance.h"
#include "lv2/Uris.h"

namespace velmar::lv2
{
namespace
{
// Each handle is the pointer this module gave the host at instantiation, a `PluginInstance` from
// the plug-in's descriptor or a `UiInstance` from the panel's, so the cast only recovers what was
// created here.
PluginInstance* plugin (LV2_Handle handle) { return static_cast<PluginInstance*> (handle); }
UiInstance* ui (LV2UI_Handle handle) { return static_cast<UiInstance*> (handle); }

// The scale factor a host passes among its options, if it passes one as a float.
std::optional<float> scaleFactorIn (const LV2_Options_Option* options, const LV2_URID_Map* map)
{
    // Without a map neither the scale-factor key nor the float type can be turned into URIDs, so
    // no option could match.
    if (map == nullptr)
        return std::nullopt;
    // `optionValue` matches key, type and size together, so a scale factor a host passes as a
    // double is ignored and the result is empty.
    const auto* value = optionValue (options, map->map (map->handle, LV2_UI__scaleFactor),
                                     map->map (map->handle, LV2_ATOM__Float), sizeof (float));
    if (value == nullptr)
        return std::nullopt;
    return *static_cast<const float*> (value);
}

const LV2_Descriptor& pluginDescriptor()
{
    // A function-local static is built once, on first use, and lives as long as the module, so the
    // pointer handed out by `lv2_descriptor` stays valid. Its fields run in the struct's order:
    // URI, instantiate, connect, activate, run, deactivate, cleanup, extension data.
    static const LV2_Descriptor descriptor {
        uris::plugin.c_str(),
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
            if (featureData (features, LV2_URID__map) == nullptr)
            {
                reportToHost (features,
                              "the host offers no URID map (" LV2_URID__map "), which the plug-in needs "
                              "to start; it is not loaded.");
                // A null handle is how the host learns instantiation failed; the reason is
                // reported just before.
                return nullptr;
            }
            // The host owns this instance through its handle until it calls cleanup, which deletes
            // it.
            return new PluginInstance (sampleRate, features);
        },
        [] (LV2_Handle h, uint32_t port, void* data) { plugin (h)->connect (port, data); },
        [] (LV2_Handle h) { plugin (h)->activate(); },
        [] (LV2_Handle h, uint32_t numSamples) { plugin (h)->run (numSamples); },
        [] (LV2_Handle) {},
        [] (LV2_Handle h) { delete plugin (h); },
        [] (const char* uri) -> const void* {
            // The store and retrieve calls go straight to the instance; the flags and features the
            // host passes are ignored.
            static const LV2_State_Interface state {
                [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                    const LV2_Feature* const*) { return plugin (h)->save (store, handle); },
                [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                    const LV2_Feature* const*) { return plugin (h)->restore (retrieve, handle); },
            };
            // Any interface other than state gets null, so the host finds no other extension here.
            return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
        },
    };
    return descriptor;
}

const LV2UI_Descriptor& uiDescriptor()
{
    // Its fields run in the struct's order: URI, instantiate, cleanup, port event, extension data.
    static const LV2UI_Descriptor descriptor {
        uris::ui.c_str(),
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
            // Instance access hands over the plug-in's own handle, the `PluginInstance` made
            // above, so the panel works on the same processor the audio runs.
            auto* instance =
                static_cast<PluginInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
            auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
            // A request for a panel of another plug-in is refused without a message.
            if (pluginUri == nullptr || uris::plugin != pluginUri)
                return nullptr;
            // When both are missing, only the missing instance access is reported.
            if (instance == nullptr || parent == nullptr)
            {
                reportToHost (features,
                              instance == nullptr
                                  ? "the host gives the panel no access to the plug-in (" LV2_INSTANCE_ACCESS_URI
                                    "), so it cannot open; the host's own controls still work."
                                  : "the host gives the panel no window to open in (" LV2_UI__parent
                                    "); the host's own controls still work.");
                return nullptr;
            }

            UiInstance::Host host;
            host.write = write;
            host.controller = controller;
            host.parentWindow = parent;
            // Resize, touch and map stay null where the host offers none; the scale factor stays
            // empty without a map or a float option.
            host.resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
            host.touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
            host.map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
            host.scaleFactor = scaleFactorIn (
                static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options)), host.map);

            // Held by a `unique_ptr` until the widget is known, so a panel that yields no widget
            // is destroyed before the null return.
            auto created = std::make_unique<UiInstance> (*instance, host);
            *widget = created->getWidget();
            if (*widget == nullptr)
                return nullptr;
            // Ownership passes to the host until its cleanup call deletes it.
            return created.release();
        },
        [] (LV2UI_Handle h) {
            // The panel's window goes with the Component base, after the members: the host's thread
            // stays the message thread until then, so the framework's own thread never meets a
            // window half taken down.
            const HostDrivenMessageLoop stillHostDriven;
            delete ui (h);
        },
        [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            // Size and format pass through unchanged; `UiInstance` decides which events it reads.
            ui (h)->portEvent (port, size, format, buffer);
        },
        [] (const char* uri) -> const void* {
            // Returning 0 tells the host the panel is still open and wants further idle calls.
            static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle h) {
                ui (h)->idle();
                return 0;
            } };
            // The host calls this with the panel's own handle, so the struct's handle field is
            // left null.
            static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle h, int width, int height) {
                                                  return ui (h)->hostResized (width, height);
                                              } };
            static const LV2_Options_Interface options {
                [] (LV2_Handle h, LV2_Options_Option* wanted) { return ui (h)->getOptions (wanted); },
                [] (LV2_Handle h, const LV2_Options_Option* given) { return ui (h)->setOptions (given); },
            };
            // An unrecognised interface URI falls through to null.
            if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
                return &idle;
            if (std::strcmp (uri, LV2_UI__resize) == 0)
                return &resize;
            if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
                return &options;
            return nullptr;
        },
    };
    return descriptor;
}
} // namespace
} // namespace velmar::lv2

extern "C"
{
    LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
    {
        // The module holds one plug-in, so index 0 is its only entry; hosts stop enumerating at
        // the first null.
        return index == 0 ? &velmar::lv2::pluginDescriptor() : nullptr;
    }

    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
    {
        // Likewise one panel, at index 0.
        return index == 0 ? &velmar::lv2::uiDescriptor() : nullptr;
    }
}
