#pragma once

// Small bridge so the sources build with Debian's JUCE 7 and with JUCE 8 alike, with identical
// behaviour. Each shim exists only where the older framework lacks the API.

#include <juce_graphics/juce_graphics.h>

#if JUCE_MAJOR_VERSION < 8
namespace juce
{
// JUCE 8 builds fonts from an options object; on JUCE 7 the same options convert to the classic
// Font constructor, so callers write `juce::Font (juce::FontOptions().withHeight (12.0f))` on both.
class FontOptions
{
public:
    FontOptions() = default;
    FontOptions (float fontHeight) : height (fontHeight) {}
    FontOptions (const String& typefaceName, float fontHeight, int styleFlags)
        : name (typefaceName), height (fontHeight), flags (styleFlags)
    {}

    [[nodiscard]] FontOptions withName (const String& x) const
    {
        auto o = *this;
        o.name = x;
        return o;
    }
    [[nodiscard]] FontOptions withHeight (float x) const
    {
        auto o = *this;
        o.height = x;
        return o;
    }
    [[nodiscard]] FontOptions withStyle (const String& x) const
    {
        auto o = *this;
        o.style = x;
        return o;
    }
    [[nodiscard]] FontOptions withKerningFactor (float x) const
    {
        auto o = *this;
        o.kerning = x;
        return o;
    }

    operator Font() const
    {
        Font f = name.isEmpty() ? Font (height, flags) : Font (name, height, flags);
        if (style.isNotEmpty())
            f.setTypefaceStyle (style);
        if (kerning != 0.0f)
            f.setExtraKerningFactor (kerning);
        return f;
    }

private:
    String name, style;
    float height = 14.0f;
    int flags = Font::plain;
    float kerning = 0.0f;
};
} // namespace juce
#endif
