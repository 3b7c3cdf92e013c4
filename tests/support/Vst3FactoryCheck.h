// What the probes that load the VST3 module through its bare interfaces check of its factory: the
// vendor, and the processor and edit controller classes the framework's client registers.
#pragma once

#include <cstring>

#include "pluginterfaces/base/ipluginbase.h"
#include "support/ProbeReport.h"

namespace velmar::probe
{
// True, with the processor's class in `processorClass`, when the factory offers the processor.
inline bool checkFactory (Steinberg::IPluginFactory& factory, Steinberg::PClassInfo& processorClass)
{
    Steinberg::PFactoryInfo info;
    factory.getFactoryInfo (&info);
    check (std::strcmp (info.vendor, "Orrowell") == 0, "vendor", info.vendor);

    bool sawProcessor = false, sawController = false;
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
    {
        Steinberg::PClassInfo c;
        factory.getClassInfo (i, &c);
        if (std::strcmp (c.category, "Audio Module Class") == 0)
        {
            sawProcessor = true;
            processorClass = c;
        }
        sawController = sawController || std::strcmp (c.category, "Component Controller Class") == 0;
    }
    check (sawProcessor && std::strcmp (processorClass.name, "Velmar Twin") == 0, "processor class",
           sawProcessor ? processorClass.name : "missing");
    check (sawController, "edit controller class", sawController ? "present" : "missing");
    return sawProcessor;
}
} // namespace velmar::probe
