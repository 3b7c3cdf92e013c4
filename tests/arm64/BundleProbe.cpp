// Loads the Linux VST3 module the way a host starts, and runs audio through it: dlopen,
// ModuleEntry, the factory and its classes, one processor set up at 48 kHz, a few blocks of a loud
// stereo tone, ModuleExit. The ARM64 build script runs the arm64 build of it under qemu-aarch64 on
// the arm64 module, so the bundle itself is shown to load and process, not only the engine.
// Prints what it saw and exits non-zero on any mismatch.
//
// Usage: velmar_bundle_probe "<path to the module inside Velmar Twin.vst3/Contents/<arch>-linux>"

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProbeSignal.h"
#include "support/Vst3FactoryCheck.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

// The audio interfaces' identifiers, defined once here; the base ones come from coreiids.cpp.
namespace Steinberg::Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
} // namespace Steinberg::Vst

using namespace Steinberg;
using namespace velmar::probe;

namespace
{
// One processor: set up, activated, fed a loud tone whose level the compressor has to bring down
// (its default threshold sits far below it), torn down again.
void processAudio (Vst::IComponent& component)
{
    Vst::IAudioProcessor* processor = nullptr;
    component.queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    check (processor != nullptr, "IAudioProcessor", processor != nullptr ? "present" : "missing");
    if (processor == nullptr)
        return;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    check (processor->canProcessSampleSize (Vst::kSample32) == kResultTrue, "32-bit samples", "accepted");
    check (processor->setupProcessing (setup) == kResultOk, "setupProcessing", "48 kHz, 512 samples");
    // The main buses, as every host switches them on; the side-chain input stays off.
    check (component.activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
               && component.activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk,
           "main buses", "activated");
    check (component.setActive (true) == kResultOk, "setActive", "on");
    processor->setProcessing (true);

    std::vector<float> in[2], out[2];
    for (auto* channels : { in, out })
        for (int c = 0; c < 2; ++c)
            channels[c].assign (blockSize, 0.0f);
    float* inputs[2] = { in[0].data(), in[1].data() };
    float* outputs[2] = { out[0].data(), out[1].data() };

    Vst::AudioBusBuffers inputBus {}, outputBus {};
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    outputBus.channelBuffers32 = outputs;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;

    Levels levels;
    bool everyCallOk = true;
    long long n = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++n)
        {
            in[0][static_cast<size_t> (i)] = leftSample (n);
            in[1][static_cast<size_t> (i)] = rightSample (n);
            levels.input (leftSample (n));
        }
        everyCallOk = processor->process (data) == kResultOk && everyCallOk;

        levels.startOutputBlock();
        for (auto& channel : out)
            for (auto y : channel)
                levels.output (y);
    }

    check (everyCallOk, "process", std::to_string (blocks) + " blocks of " + std::to_string (blockSize));
    levels.checkOutput();

    processor->setProcessing (false);
    check (component.setActive (false) == kResultOk, "setActive", "off");
    processor->release();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velmar_bundle_probe MODULE\n");
        return 2;
    }

    // Each line as it happens, so a run that stops under the emulator shows how far it came.
    std::setvbuf (stdout, nullptr, _IONBF, 0);

    void* module = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    check (module != nullptr, "dlopen", module != nullptr ? argv[1] : dlerror());
    if (module == nullptr)
        return 1;

    using Entry = bool (*) (void*);
    using Exit = bool (*)();
    using GetFactory = IPluginFactory*(PLUGIN_API*) ();
    auto moduleEntry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<Exit> (dlsym (module, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    check (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr, "entry points",
           "ModuleEntry, ModuleExit, GetPluginFactory");
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        return 1;

    check (moduleEntry (module), "ModuleEntry", "returned true");
    IPluginFactory* factory = getFactory();
    check (factory != nullptr, "GetPluginFactory", "a factory");
    if (factory == nullptr)
        return 1;

    PClassInfo processorClass;
    const bool sawProcessor = checkFactory (*factory, processorClass);

    if (sawProcessor)
    {
        Vst::IComponent* component = nullptr;
        const auto result =
            factory->createInstance (processorClass.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        check (result == kResultOk && component != nullptr, "processor instance",
               result == kResultOk ? "created" : "refused");
        if (component != nullptr)
        {
            check (component->initialize (nullptr) == kResultOk, "initialize", "without a host context");
            processAudio (*component);
            component->terminate();
            component->release();
        }
    }

    factory->release();
    check (moduleExit(), "ModuleExit", "returned true");
    dlclose (module);

    return finish();
}
