#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace velmar::lv2
{
// The data of the feature `uri` among those a host passed, or null when it passed none.
inline const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}
} // namespace velmar::lv2
