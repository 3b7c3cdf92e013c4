#pragma once

// A value worked out from some inputs and kept with them, so that it is worked out again only when
// they change: what the processor makes of a channel's parameter values, and the boundaries a
// channel's settings give its gain computer and gate. The inputs are compared with ==, so a NaN
// never matches and is worked out anew every time. Allocates nothing itself.

namespace velmar::dsp
{
template <typename Inputs, typename Value>
class KeptUntilChanged
{
public:
    // The value for `inputs`: the kept one, or workOut (inputs), kept from now on.
    template <typename WorkOut>
    const Value& get (const Inputs& inputs, WorkOut&& workOut) noexcept
    {
        if (! valid || ! (keptInputs == inputs))
        {
            kept = workOut (inputs);
            keptInputs = inputs;
            valid = true;
        }
        return kept;
    }

    // Works the value out again at the next get(), whatever its inputs: for a change that the
    // inputs do not show (a new sample rate).
    void forget() noexcept { valid = false; }

private:
    Inputs keptInputs {};
    Value kept {};
    bool valid = false;
};
} // namespace velmar::dsp
