// Loads the Windows VST3 module the way a Windows host starts: LoadLibrary, InitDll, the factory,
// its classes, one instance of the processor, ExitDll. Run under Wine by the Windows build script;
// prints what it saw and exits non-zero on the first mismatch.
//
// Usage: velmar_module_probe.exe "<path to Velmar Twin.vst3 module>"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

using namespace Steinberg;

namespace
{
int failures = 0;

void check (bool ok, const char* what, const std::string& seen)
{
    std::printf ("%s %s: %s\n", ok ? "ok  " : "FAIL", what, seen.c_str());
    failures += ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velmar_module_probe MODULE\n");
        return 2;
    }

    HMODULE module = LoadLibraryA (argv[1]);
    check (module != nullptr, "LoadLibrary", argv[1]);
    if (module == nullptr)
        return 1;

    using Entry = bool (PLUGIN_API*)();
    using GetFactory = IPluginFactory*(PLUGIN_API*) ();
    auto initDll = reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    auto exitDll = reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto getFactory =
        reinterpret_cast<GetFactory> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    check (initDll != nullptr && exitDll != nullptr && getFactory != nullptr, "entry points",
           "InitDll, ExitDll, GetPluginFactory");
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        return 1;

    check (initDll(), "InitDll", "returned true");
    IPluginFactory* factory = getFactory();
    check (factory != nullptr, "GetPluginFactory", "a factory");
    if (factory == nullptr)
        return 1;

    PFactoryInfo info;
    factory->getFactoryInfo (&info);
    check (std::strcmp (info.vendor, "Orrowell") == 0, "vendor", info.vendor);

    // The processor and its edit controller, as the two classes JUCE's client registers.
    bool sawProcessor = false, sawController = false;
    PClassInfo processor;
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo c;
        factory->getClassInfo (i, &c);
        if (std::strcmp (c.category, "Audio Module Class") == 0)
        {
            sawProcessor = true;
            processor = c;
        }
        sawController = sawController || std::strcmp (c.category, "Component Controller Class") == 0;
    }
    check (sawProcessor && std::strcmp (processor.name, "Velmar Twin") == 0, "processor class", processor.name);
    check (sawController, "edit controller class", sawController ? "present" : "missing");

    // The processor's constructor runs: parameters, presets, the gang's timer.
    if (sawProcessor)
    {
        void* object = nullptr;
        const auto result = factory->createInstance (processor.cid, FUnknown::iid, &object);
        check (result == kResultOk && object != nullptr, "processor instance",
               result == kResultOk ? "created" : "refused");
        if (object != nullptr)
            static_cast<FUnknown*> (object)->release();
    }

    factory->release();
    check (exitDll(), "ExitDll", "returned true");
    FreeLibrary (module);

    std::printf ("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
