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
#include "support/Vst3FactoryCheck.h"

using namespace Steinberg;
using namespace velmar::probe;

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

    PClassInfo processor;
    const bool sawProcessor = checkFactory (*factory, processor);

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

    return finish();
}
