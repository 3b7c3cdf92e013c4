#include "presets/PresetNames.h"

#include <algorithm>
#include <iterator>

namespace velmar::presetnames
{
namespace
{
struct Composition
{
    juce::uint32 first, second, composed;
};

// The whole table is under a thousand pairs, which is lighter than linking a Unicode library for
// one step of one normal form. The framework has no normaliser of its own.
constexpr Composition compositions[] = {
#include "presets/CompositionTable.inc"
};

// Hangul syllables compose by arithmetic rather than by table.
constexpr juce::uint32 hangulBase = 0xac00, leadBase = 0x1100, vowelBase = 0x1161, trailBase = 0x11a7;
constexpr juce::uint32 leadCount = 19, vowelCount = 21, trailCount = 28;

juce::uint32 compose (juce::uint32 first, juce::uint32 second)
{
    if (first >= leadBase && first < leadBase + leadCount && second >= vowelBase && second < vowelBase + vowelCount)
        return hangulBase + ((first - leadBase) * vowelCount + (second - vowelBase)) * trailCount;
    if (first >= hangulBase && first < hangulBase + leadCount * vowelCount * trailCount
        && (first - hangulBase) % trailCount == 0 && second > trailBase && second < trailBase + trailCount)
        return first + (second - trailBase);

    const auto found =
        std::lower_bound (std::begin (compositions), std::end (compositions), Composition { first, second, 0 },
                          [] (const Composition& a, const Composition& b) {
                              return a.first != b.first ? a.first < b.first : a.second < b.second;
                          });
    return found != std::end (compositions) && found->first == first && found->second == second ? found->composed : 0;
}
} // namespace

juce::String composed (const juce::String& name)
{
    // Each character joins the one before it when the pair composes; a mark that follows a
    // non-composing mark stays apart (full canonical ordering is not needed for names typed or
    // saved in one of the two usual spellings).
    juce::Array<juce::juce_wchar> characters;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! characters.isEmpty())
            if (const auto joined = compose ((juce::uint32) characters.getLast(), (juce::uint32) c); joined != 0)
            {
                characters.getReference (characters.size() - 1) = (juce::juce_wchar) joined;
                continue;
            }
        characters.add (c);
    }

    if (characters.size() == name.length())
        return name;

    characters.add (0);
    return juce::String (juce::CharPointer_UTF32 (
        reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (characters.getRawDataPointer())));
}

bool same (const juce::String& a, const juce::String& b, bool ignoringCase)
{
    const auto ca = composed (a), cb = composed (b);
    return ignoringCase ? ca.equalsIgnoreCase (cb) : ca == cb;
}

juce::String oneLine (const juce::String& name)
{
    juce::String line;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0))
            line += c;
        else if (c == '\n')
            line << "\\n";
        else if (c == '\r')
            line << "\\r";
        else if (c == '\t')
            line << "\\t";
        else
            line << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
    }
    return line;
}
} // namespace velmar::presetnames
