#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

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

// The value a host passed among `options` for `key`, when it has the type and size expected;
// null when it passed none such.
inline const void* optionValue (const LV2_Options_Option* options, LV2_URID key, LV2_URID type, uint32_t size)
{
    for (auto* o = options; o != nullptr && (o->key != 0 || o->value != nullptr); ++o)
        if (o->key == key && o->type == type && o->size == size && o->value != nullptr)
            return o->value;
    return nullptr;
}
} // namespace velmar::lv2
