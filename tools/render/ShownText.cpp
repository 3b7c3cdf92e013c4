/*
 * Escapes outside text so that a terminal shows it as visible characters and obeys none of it.
 * shownLine works on decoded characters, while shownBytes works on raw bytes and passes only
 * well-formed UTF-8 runs to the framework's strings. Both functions share hexEscape for whatever
 * they cannot show as it is.
 */
#include "ShownText.h"

#include "input/Utf8Input.h"

namespace velmar::render
{
namespace
{
juce::String hexEscape (unsigned int code)
{
    // Padding to two digits keeps escapes the same width, so 0x07 gives "\x07" rather than "\x7".
    return "\\x" + juce::String::toHexString ((int) code).paddedLeft ('0', 2);
}
} // namespace

juce::String shownLine (const juce::String& text)
{
    juce::String shown;
    shown.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (unsigned int) p.getAndAdvance();
        if (c == '\n')
            shown << "\\n";
        else if (c == '\t')
            shown << "\\t";
        else if (c == '\r')
            shown << "\\r";
        // C0 controls, DEL and the C1 controls, which some terminals obey as well.
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            shown << hexEscape (c);
        else
            shown += juce::String::charToString ((juce::juce_wchar) c);
    }
    return shown;
}

juce::String shownBytes (const char* bytes)
{
    juce::String shown;
    const auto length = std::strlen (bytes);
    for (size_t i = 0; i < length;)
    {
        // The shortest well-formed character that starts here, if any.
        size_t size = 0;
        // The lowest n that forms a character wins, and the loop stops once one is found, so a
        // lone 0xe9 byte followed by 'A' gives "\xe9A".
        for (size_t n = 1; n <= 4 && i + n <= length && size == 0; ++n)
            if (isWellFormedUtf8 (bytes + i, n))
                size = n;

        if (size == 0)
        {
            // Only this one byte is escaped, and the search starts again at the next byte, so a
            // broken sequence cannot take valid characters after it with it.
            shown << hexEscape ((unsigned char) bytes[i]);
            ++i;
            continue;
        }
        shown += juce::String (juce::CharPointer_UTF8 (bytes + i), juce::CharPointer_UTF8 (bytes + i + size));
        i += size;
    }
    return shown;
}
} // namespace velmar::render
