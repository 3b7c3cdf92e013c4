/*
 * Picks the one- or two-channel pipeline for a call and runs it. A call with no samples, no
 * channels or no first buffer leaves buffers, state and grMax untouched.
 */
#include "Engine.h"

#include "TwinPipeline.h"

namespace velmar::dsp
{
void runEngine (Kernels kernels, ChannelDspState state[2], const ChannelSettings settings[2],
                const BlockConstants& constants, const BlockIO& io, float grMax[2]) noexcept
{
    if (io.numSamples <= 0 || io.numChannels <= 0 || io.main[0] == nullptr)
        return;

    // A second channel counts only if its buffer is present, so a two-channel call with main[1]
    // null runs channel one alone.
    if (io.numChannels >= 2 && io.main[1] != nullptr)
        TwinPipeline<2> (kernels, state, settings, constants, io.linked).process (io, grMax);
    else
        TwinPipeline<1> (kernels, state, settings, constants, io.linked).process (io, grMax);
}

void runEngine (ChannelDspState state[2], const ChannelSettings settings[2], const BlockConstants& constants,
                const BlockIO& io, float grMax[2]) noexcept
{
    runEngine (kernelsForThisProcessor(), state, settings, constants, io, grMax);
}
} // namespace velmar::dsp
