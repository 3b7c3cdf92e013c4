#include "model/ValueParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

#include "model/ControlLaws.h"

namespace velmar::text
{
namespace
{
std::string_view trimmed (std::string_view text)
{
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

// ASCII only: the units and words compared against are ASCII, and UTF-8 stays as it is.
std::string lowerCase (std::string_view text)
{
    std::string out (text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return out;
}

bool isOneOf (std::string_view word, std::initializer_list<std::string_view> words)
{
    for (const auto w : words)
        if (word == w)
            return true;
    return false;
}

// A leading decimal number and whatever follows it, trimmed. Read without the C locale, so a
// host that set a decimal comma still gets "0.25" right.
struct Number
{
    float value;
    std::string_view rest;
};

std::optional<Number> leadingNumber (std::string_view text)
{
    text = trimmed (text);
    bool negative = false;
    if (! text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix (1);
    }
    // from_chars would also take "inf" and "nan", which are words here, not numbers.
    if (text.empty() || ! (std::isdigit ((unsigned char) text.front()) || text.front() == '.'))
        return std::nullopt;

    float value = 0.0f;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (error != std::errc() || ! std::isfinite (value))
        return std::nullopt;
    return Number { negative ? -value : value, trimmed (text.substr ((size_t) (end - text.data()))) };
}

// A number in one of the units given as (name, factor to the plain unit); "" is the plain unit.
std::optional<float> numberIn (std::string_view text, std::initializer_list<std::pair<std::string_view, float>> units)
{
    const auto number = leadingNumber (text);
    if (! number)
        return std::nullopt;
    for (const auto& [unit, factor] : units)
        if (number->rest == unit)
            return number->value * factor;
    return std::nullopt;
}

std::optional<float> switchValue (std::string_view word)
{
    if (isOneOf (word, { "on", "yes", "true" }))
        return 1.0f;
    if (isOneOf (word, { "off", "no", "false" }))
        return 0.0f;
    if (const auto number = numberIn (word, { { "", 1.0f } }))
        return *number != 0.0f ? 1.0f : 0.0f;
    return std::nullopt;
}

std::optional<float> ratio (std::string_view word)
{
    if (isOneOf (word, { "inf", "inf:1", "infinity", "limit", "\xe2\x88\x9e" }))
        return laws::knobForRatio (laws::infiniteRatio);

    const auto number = leadingNumber (word);
    if (! number)
        return std::nullopt;
    if (number->rest.empty())
        return number->value; // the knob position itself
    if (auto rest = number->rest; rest.front() == ':' && trimmed (rest.substr (1)) == "1")
        return laws::knobForRatio (std::max (1.0f, number->value)); // nothing is gentler than 1:1
    return std::nullopt;
}
} // namespace

std::optional<float> parse (const params::Spec& spec, std::string_view typed)
{
    const auto word = lowerCase (trimmed (typed));

    // The labels at the ends read back as the ends, whatever the format.
    const auto& labels = spec.labels;
    if (labels.atMin != nullptr && word == lowerCase (labels.atMin))
        return spec.range.min;
    if (labels.atMax != nullptr && word == lowerCase (labels.atMax))
        return spec.range.max;

    switch (spec.format)
    {
        case params::Format::decibels: return numberIn (word, { { "", 1.0f }, { "db", 1.0f }, { "dbu", 1.0f } });
        case params::Format::ratio: return ratio (word);
        case params::Format::milliseconds: return numberIn (word, { { "", 1.0f }, { "ms", 1.0f }, { "s", 1000.0f } });
        case params::Format::seconds:
        case params::Format::millisecondsBelowOneSecond:
            return numberIn (word, { { "", 1.0f }, { "s", 1.0f }, { "ms", 0.001f } });
        case params::Format::onOff: return switchValue (word);
    }
    return std::nullopt;
}
} // namespace velmar::text
