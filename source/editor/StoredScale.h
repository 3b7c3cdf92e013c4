#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace velmar
{
// Reads the editor scale a saved state carries. States come back from hosts, other builds and
// hand edits, so the value may be anything: a number, a number as text, an infinity, NaN, text
// that is no number at all, or nothing. Only a finite number or an infinity is taken (and clamped
// into [minScale, maxScale]); anything else opens the window at its natural size, never at 0 × 0.
inline float storedScale (const juce::var& stored, float minScale, float maxScale)
{
    constexpr float natural = 1.0f;

    const auto parse = [] (const juce::String& raw) -> double {
        const auto text = raw.trim().toLowerCase();
        const auto unsignedPart = text.startsWithChar ('+') || text.startsWithChar ('-') ? text.substring (1) : text;
        if (unsignedPart == "inf" || unsignedPart == "infinity")
            return text.startsWithChar ('-') ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();

        // The framework's conversion reads a number's leading part and gives 0 for the rest, so
        // the whole text is checked first: digits with at most one point, then an optional
        // exponent.
        int digits = 0, points = 0, i = 0;
        for (; i < unsignedPart.length(); ++i)
        {
            const auto c = unsignedPart[i];
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.' && ++points == 1)
                continue;
            else
                break;
        }
        if (digits == 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (i < unsignedPart.length())
        {
            if (unsignedPart[i] != 'e')
                return std::numeric_limits<double>::quiet_NaN();
            auto exponent = unsignedPart.substring (i + 1);
            if (exponent.startsWithChar ('+') || exponent.startsWithChar ('-'))
                exponent = exponent.substring (1);
            if (exponent.isEmpty() || ! exponent.containsOnly ("0123456789"))
                return std::numeric_limits<double>::quiet_NaN();
        }
        return text.getDoubleValue();
    };

    double value = natural;
    if (stored.isString())
        value = parse (stored.toString());
    else if (stored.isDouble() || stored.isInt() || stored.isInt64())
        value = static_cast<double> (stored);

    if (std::isnan (value))
        return natural;
    return (float) juce::jlimit ((double) minScale, (double) maxScale, value);
}
} // namespace velmar
