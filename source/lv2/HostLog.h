#pragma once

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cstdio>

#include "lv2/Features.h"

#include "ProductIdentity.h"

namespace velmar::lv2
{
// Tells the user why the plug-in or its panel cannot start in this host: through the host's log
// where it offers one, so the message lands where the host shows its messages, else on standard
// error. Only ever called while instantiating, never from a run.
inline void reportToHost (const LV2_Feature* const* features, const char* message)
{
    const auto* log = static_cast<const LV2_Log_Log*> (featureData (features, LV2_LOG__log));
    if (log == nullptr || log->printf == nullptr)
    {
        std::fprintf (stderr, "%s: %s\n", identity::productName, message);
        return;
    }
    // Without a map to name it an error, the entry goes without a type, which hosts print as is.
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto type = map != nullptr ? map->map (map->handle, LV2_LOG__Error) : LV2_URID {};
    log->printf (log->handle, type, "%s: %s\n", identity::productName, message);
}
} // namespace velmar::lv2
