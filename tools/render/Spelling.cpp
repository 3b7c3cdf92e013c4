#include "Spelling.h"

#include <vector>

namespace velmar::render
{
namespace
{
// Edits between two words, where swapping two neighbouring letters counts as one edit.
int editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    const auto n = x.length(), m = y.length();
    std::vector<std::vector<int>> d ((size_t) n + 1, std::vector<int> ((size_t) m + 1, 0));

    for (int i = 0; i <= n; ++i)
        d[(size_t) i][0] = i;
    for (int j = 0; j <= m; ++j)
        d[0][(size_t) j] = j;

    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
        {
            const auto cost = x[i - 1] == y[j - 1] ? 0 : 1;
            auto best = juce::jmin (d[(size_t) i - 1][(size_t) j] + 1, d[(size_t) i][(size_t) j - 1] + 1,
                                    d[(size_t) i - 1][(size_t) j - 1] + cost);
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                best = juce::jmin (best, d[(size_t) i - 2][(size_t) j - 2] + 1);
            d[(size_t) i][(size_t) j] = best;
        }

    return d[(size_t) n][(size_t) m];
}
} // namespace

juce::StringArray closestNames (const juce::StringArray& names, const juce::String& typed)
{
    // Long inputs (a pasted path, a whole sentence) are never a typo of a short name.
    if (typed.isEmpty() || typed.length() > 200)
        return {};

    // A name given only in part ("Kick Gate" for "Kick Gate & Punch"), when that part is telling.
    if (typed.trim().length() >= 4)
    {
        juce::StringArray containing;
        for (const auto& name : names)
            if (name.containsIgnoreCase (typed.trim()))
                containing.addIfNotAlreadyThere (name);
        if (containing.size() == 1 || containing.size() == 2)
            return containing;
    }

    // A third of the word may be wrong, at least two letters: "treshold_A", "gaterate_b".
    const auto allowed = juce::jmax (2, typed.length() / 3);
    juce::StringArray best;
    int bestDistance = allowed + 1;

    for (const auto& name : names)
    {
        const auto distance = editDistance (name, typed);
        if (distance < bestDistance)
        {
            best = { name };
            bestDistance = distance;
        }
        else if (distance == bestDistance)
        {
            best.addIfNotAlreadyThere (name);
        }
    }

    return best.size() <= 2 ? best : juce::StringArray();
}

juce::String didYouMean (const juce::StringArray& names, const juce::String& typed)
{
    const auto found = closestNames (names, typed);
    if (found.isEmpty())
        return {};
    return " (did you mean '" + found.joinIntoString ("' or '") + "'?)";
}
} // namespace velmar::render
