/*
 * Draws the bar on stderr with a carriage return and the terminal's erase-to-end-of-line sequence.
 * It remembers the last percent and note, so a repeated call prints nothing, and clear() only
 * erases a bar that is actually showing.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace velmar::render
{
namespace
{
constexpr int barWidth = 40;
}

bool ProgressBar::isTerminal() { return isatty (STDERR_FILENO) != 0; }

ProgressBar::ProgressBar (bool wanted) : enabled (wanted && isTerminal()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::show (double fraction, const juce::String& note)
{
    if (! enabled)
        return;

    // The fraction is clamped first, so a value above 1 shows 100% and a negative one shows 0%.
    const auto percent = (int) (100.0 * juce::jlimit (0.0, 1.0, fraction));
    if (percent == lastPercent && note == lastNote)
        return;

    lastPercent = percent;
    lastNote = note;
    // Worked number: 50% fills 50 × 40 / 100 = 20 of the 40 cells with '#'.
    const auto filled = percent * barWidth / 100;
    std::fprintf (stderr, "\r\033[Krendering [%s%s] %3d%%%s%s", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (barWidth - filled), '.').c_str(), percent, note.isEmpty() ? "" : "  ",
                  note.toRawUTF8());
    std::fflush (stderr);
}

void ProgressBar::clear()
{
    if (! enabled || lastPercent < 0)
        return;

    std::fprintf (stderr, "\r\033[K");
    std::fflush (stderr);
    // -1 marks that no bar is showing, so the next show() draws even at the same percent and note.
    lastPercent = -1;
    lastNote.clear();
}
} // namespace velmar::render
