#include "editor/RightToLeft.h"

#include <algorithm>
#include <map>
#include <vector>

#include "editor/FallbackFaces.h"

namespace velmar::textfallback
{
namespace
{
bool isRightToLeft (juce::juce_wchar c)
{
    return (c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfeff);
}

bool isDigit (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06f0 && c <= 0x06f9);
}

// Marks drawn on the letter before them: vowel points and accents.
bool isMark (juce::juce_wchar c)
{
    return (c >= 0x0300 && c <= 0x036f) || (c >= 0x0591 && c <= 0x05bd) || c == 0x05bf || c == 0x05c1 || c == 0x05c2
        || c == 0x05c4 || c == 0x05c5 || c == 0x05c7 || (c >= 0x064b && c <= 0x065f) || c == 0x0670
        || (c >= 0x06d6 && c <= 0x06ed);
}

bool isStrongLeftToRight (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter (c) && ! isRightToLeft (c) && ! isMark (c);
}

// Forms of the Arabic letters U+0621 to U+064A in the presentation-forms block: the first form's
// code point and how many forms follow it there (isolated, final, initial, medial), 0 for none.
struct ArabicForms
{
    juce::juce_wchar first = 0;
    int count = 0;
};

ArabicForms arabicForms (juce::juce_wchar c)
{
    // Form counts in code point order; the presentation block lists the letters in the same order.
    static const auto table = [] {
        std::map<juce::juce_wchar, ArabicForms> forms;
        const auto twoForms = [] (juce::juce_wchar x) {
            return (x >= 0x0622 && x <= 0x0625) || x == 0x0627 || x == 0x0629 || (x >= 0x062f && x <= 0x0632)
                || x == 0x0648 || x == 0x0649;
        };
        juce::juce_wchar next = 0xfe80;
        for (juce::juce_wchar x = 0x0621; x <= 0x064a; ++x)
        {
            if (x >= 0x063b && x <= 0x0640)
                continue;
            const auto count = x == 0x0621 ? 1 : (twoForms (x) ? 2 : 4);
            forms[x] = { next, count };
            next += (juce::juce_wchar) count;
        }
        return forms;
    }();

    const auto found = table.find (c);
    return found != table.end() ? found->second : ArabicForms {};
}

bool joinsToNext (juce::juce_wchar c) { return c == 0x0640 || arabicForms (c).count == 4; }
bool joinsToPrevious (juce::juce_wchar c) { return c == 0x0640 || arabicForms (c).count >= 2; }

// Arabic letters in the form their neighbours call for, lam-alef as its ligature, wherever the
// line's face (or a fallback face) has the form; logical order in, logical order out.
juce::String shapeArabic (const juce::String& text, const juce::Font& preferred)
{
    std::vector<juce::juce_wchar> in;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        in.push_back (p.getAndAdvance());

    const auto neighbour = [&in] (size_t i, int step) -> juce::juce_wchar {
        for (auto j = (long) i + step; j >= 0 && j < (long) in.size(); j += step)
            if (! isMark (in[(size_t) j]))
                return in[(size_t) j];
        return 0;
    };
    const auto drawable = [&preferred] (juce::juce_wchar c) {
        return hasGlyph (preferred, c) || fontFor (c, preferred) != preferred;
    };

    juce::String out;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const auto c = in[i];
        const auto forms = arabicForms (c);
        if (forms.count < 2)
        {
            out += c;
            continue;
        }

        const auto before = neighbour (i, -1);
        const auto after = neighbour (i, 1);
        const auto joinedBefore = before != 0 && joinsToNext (before);

        // Lam followed by an alef is written as one ligature, isolated or final.
        if (c == 0x0644 && i + 1 < in.size())
        {
            const auto alef = in[i + 1];
            const juce::juce_wchar ligature = alef == 0x0622 ? 0xfef5
                : alef == 0x0623                             ? 0xfef7
                : alef == 0x0625                             ? 0xfef9
                : alef == 0x0627                             ? 0xfefb
                                                             : 0;
            if (ligature != 0 && drawable (ligature + (joinedBefore ? 1 : 0)))
            {
                out += (juce::juce_wchar) (ligature + (joinedBefore ? 1 : 0));
                ++i;
                continue;
            }
        }

        const auto joinedAfter = forms.count == 4 && after != 0 && joinsToPrevious (after);
        const int form = joinedBefore ? (joinedAfter && forms.count == 4 ? 3 : 1) : (joinedAfter ? 2 : 0);
        const auto shaped = (juce::juce_wchar) (forms.first + form);
        out += drawable (shaped) ? shaped : c;
    }
    return out;
}

juce::juce_wchar mirrored (juce::juce_wchar c)
{
    switch (c)
    {
        case '(': return ')';
        case ')': return '(';
        case '[': return ']';
        case ']': return '[';
        case '{': return '}';
        case '}': return '{';
        case '<': return '>';
        case '>': return '<';
        default: return c;
    }
}

// One line in display order: a simplified form of the bidirectional algorithm for a single
// paragraph. The first strong letter sets the line's direction; right-to-left letters take an
// odd level, left-to-right letters and numbers inside a right-to-left stretch an even one above
// it, and spaces and punctuation the direction of the letters on both sides of them, else the
// line's. Runs are then reversed from the highest level down, marks kept after their letter.
juce::String inDisplayOrder (const juce::String& text)
{
    std::vector<juce::juce_wchar> chars;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());

    if (std::none_of (chars.begin(), chars.end(), isRightToLeft))
        return text;

    bool lineIsRtl = false;
    for (const auto c : chars)
        if (isRightToLeft (c) && ! isMark (c))
        {
            lineIsRtl = true;
            break;
        }
        else if (isStrongLeftToRight (c))
        {
            break;
        }

    // Direction each character resolves to: 1 right to left, 0 left to right, -1 not yet known.
    const auto n = chars.size();
    std::vector<int> rtl (n, -1);
    int lastStrong = lineIsRtl ? 1 : 0;
    for (size_t i = 0; i < n; ++i)
    {
        const auto c = chars[i];
        if (isMark (c))
            rtl[i] = i > 0 ? rtl[i - 1] : lastStrong;
        else if (isRightToLeft (c))
            rtl[i] = lastStrong = 1;
        else if (isStrongLeftToRight (c))
            rtl[i] = lastStrong = 0;
        else if (isDigit (c))
            rtl[i] = 0; // numbers read left to right in any line
    }

    std::vector<int> level (n, 0);
    for (size_t i = 0; i < n; ++i)
    {
        if (rtl[i] < 0)
        {
            // Numbers count as right to left when a neutral decides between its neighbours.
            int before = lineIsRtl ? 1 : 0, after = before;
            for (auto j = (long) i - 1; j >= 0; --j)
                if (rtl[(size_t) j] >= 0)
                {
                    before = isDigit (chars[(size_t) j]) ? 1 : rtl[(size_t) j];
                    break;
                }
            for (auto j = i + 1; j < n; ++j)
                if (rtl[j] >= 0)
                {
                    after = isDigit (chars[j]) ? 1 : rtl[j];
                    break;
                }
            rtl[i] = before == after ? before : (lineIsRtl ? 1 : 0);
        }

        if (rtl[i] == 1)
            level[i] = 1;
        else
            level[i] = lineIsRtl || (isDigit (chars[i]) && (i > 0 && level[i - 1] >= 1)) ? 2 : 0;
    }

    // Clusters: a letter and the marks after it move together.
    struct Cluster
    {
        size_t start, end;
        int level;
    };
    std::vector<Cluster> clusters;
    for (size_t i = 0; i < n; ++i)
    {
        if (isMark (chars[i]) && ! clusters.empty())
            clusters.back().end = i + 1;
        else
            clusters.push_back ({ i, i + 1, level[i] });
    }

    const auto highest =
        std::max_element (clusters.begin(), clusters.end(), [] (auto& a, auto& b) { return a.level < b.level; })->level;
    for (int l = highest; l >= 1; --l)
        for (size_t i = 0; i < clusters.size();)
        {
            if (clusters[i].level < l)
            {
                ++i;
                continue;
            }
            auto j = i;
            while (j < clusters.size() && clusters[j].level >= l)
                ++j;
            std::reverse (clusters.begin() + (long) i, clusters.begin() + (long) j);
            i = j;
        }

    juce::String out;
    for (const auto& cluster : clusters)
        for (auto i = cluster.start; i < cluster.end; ++i)
            out += (cluster.level % 2 == 1) ? mirrored (chars[i]) : chars[i];
    return out;
}
} // namespace

juce::String displayForm (const juce::String& text, const juce::Font& preferred)
{
    return inDisplayOrder (shapeArabic (text, preferred));
}
} // namespace velmar::textfallback
