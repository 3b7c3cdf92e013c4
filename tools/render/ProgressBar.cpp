#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace velmar::render
{
namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (juce::int64 totalToDo, double seconds)
    : total (juce::jmax ((juce::int64) 1, totalToDo)),
      enabled (seconds > minimumSeconds && isatty (STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (juce::int64 done)
{
    if (! enabled)
        return;

    const auto percent = (int) (100 * juce::jlimit ((juce::int64) 0, total, done) / total);
    if (percent == lastPercent)
        return;

    lastPercent = percent;
    const auto filled = percent * barWidth / 100;
    std::fprintf (stderr, "\rrendering [%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (barWidth - filled), '.').c_str(), percent);
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    if (! enabled || lastPercent < 0)
        return;

    std::fprintf (stderr, "\r%*s\r", barWidth + 20, "");
    std::fflush (stderr);
    lastPercent = -1;
}
} // namespace velmar::render
