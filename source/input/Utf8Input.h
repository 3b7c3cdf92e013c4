#pragma once

#include <cstddef>

// Text from outside (command-line arguments, state blobs, preset files) has to be well-formed
// UTF-8 before it becomes a juce::String. The framework's own check (JUCE 7.0.5) lets through
// overlong forms such as "\xf0\x88\x9e\x95" for a three-byte character; a String then sizes its
// copy by the shortest form and copies the longer bytes, running off the end of its block.
namespace velmar
{
// True when the bytes are UTF-8 as the Unicode standard defines it: shortest forms only, no
// surrogates, nothing above U+10FFFF and no sequence cut off at the end.
inline bool isWellFormedUtf8 (const char* text, size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < length;)
    {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte fixes how many bytes follow and the range the first of them may take;
        // those ranges are what rule out overlong forms, surrogates and values past U+10FFFF.
        size_t following = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead == 0xe0)
        {
            following = 2;
            low = 0xa0;
        }
        else if (lead == 0xed)
        {
            following = 2;
            high = 0x9f;
        }
        else if (lead >= 0xe1 && lead <= 0xef)
            following = 2;
        else if (lead == 0xf0)
        {
            following = 3;
            low = 0x90;
        }
        else if (lead >= 0xf1 && lead <= 0xf3)
            following = 3;
        else if (lead == 0xf4)
        {
            following = 3;
            high = 0x8f;
        }
        else
            return false;

        if (length - i <= following || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k <= following; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += following + 1;
    }

    return true;
}
} // namespace velmar
