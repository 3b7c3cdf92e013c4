#pragma once

#include "input/Utf8Input.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <memory>

// Reads XML that comes from outside (a host's saved state, a user's preset file) around the
// faults of the framework's parser (JUCE 7.0.5):
// - A processing instruction inside an element followed by text ("<a><?x?>b</a>") sends it
//   into an endless loop, so one damaged state or preset file would hang the host.
// - Its UTF-8 walker steps over as many bytes as a lead byte announces without checking them,
//   while its searches step over only the continuation bytes really there, so text that is not
//   UTF-8 (a file cut off inside a character, or written in Latin-1) is read past its end.
//   Such text, and the overlong forms the framework's own check lets through, is refused as
//   unreadable; the plug-in and its tools only ever write UTF-8.
// - A character reference cut off by the end of the text ("&#x" last) steps it over the
//   terminating zero and on into whatever follows. The text it is given therefore ends at the
//   first zero byte of the data and is followed by more zeros, where it stops.
// - A reference it cannot resolve ("&<a>&#x;", or one a document type declares) comes back as
//   markup that it parses from a string of its own, where the cut-off reference above runs off
//   the end of the heap block.
// The plug-in and its tools write only the opening declaration as a processing instruction, no
// document type, and references only as XML spells them (the five named ones and character
// numbers), so text with anything else is not ours and is refused before it is parsed.
namespace velmar::xml
{
inline bool hasLaterProcessingInstruction (const juce::String& text)
{
    auto start = text.indexOf ("<?");
    if (start < 0)
        return false;
    if (text.substring (0, start).trim().isNotEmpty())
        return true;
    const auto end = text.indexOf (start + 2, "?>");
    return end < 0 || text.indexOf (end + 2, "<?") >= 0;
}

// True unless every '&' opens "&name;" or "&#number;" / "&#xhex;" naming a character.
inline bool hasMalformedReference (const juce::String& text)
{
    using juce::CharacterFunctions;
    const auto isNameStart = [] (juce::juce_wchar c) {
        return CharacterFunctions::isLetter (c) || c == '_' || c == ':';
    };
    const auto isNameChar = [&] (juce::juce_wchar c) {
        return isNameStart (c) || CharacterFunctions::isDigit (c) || c == '-' || c == '.';
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '&')
            continue;

        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;

            juce::int64 code = 0;
            int digits = 0;
            for (; *p != ';'; ++p, ++digits)
            {
                const auto digit = hex ? CharacterFunctions::getHexDigitValue (*p)
                                       : (CharacterFunctions::isDigit (*p) ? (int) (*p - '0') : -1);
                if (digit < 0)
                    return true;
                code = code * (hex ? 16 : 10) + digit;
                if (code > 0x10ffff)
                    return true;
            }

            if (digits == 0 || code == 0)
                return true;
        }
        else
        {
            if (! isNameStart (*p))
                return true;
            while (isNameChar (*p))
                ++p;
            if (*p != ';')
                return true;
        }

        ++p;
    }

    return false;
}

// True when a number's exponent has ten or more digits after its leading zeros ("1e4666666666").
// The framework's number reader gathers them in an int that such an exponent overflows; the
// plug-in and its tools never write one.
inline bool hasOverlongExponent (const juce::String& text)
{
    using juce::CharacterFunctions;
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if ((c == 'e' || c == 'E') && (CharacterFunctions::isDigit (previous) || previous == '.'))
        {
            auto q = p;
            if (*q == '+' || *q == '-')
                ++q;
            while (*q == '0')
                ++q;
            int digits = 0;
            for (; CharacterFunctions::isDigit (*q); ++q)
                if (++digits >= 10)
                    return true;
        }
        previous = c;
    }
    return false;
}

// The framework's parser reads each child element with a recursive call, and frees and copies
// trees the same way, so a document nested tens of thousands of levels deep overflows the stack
// of whatever thread reads it. Nothing the plug-in writes goes past a few levels; the limit is
// far above that and far below what the smallest thread stack a host gives could hold.
inline constexpr int maxNesting = 64;

// How deep the root element nests, counted only up to maxNesting + 1; -1 when its markup takes a
// shape that this walk cannot follow exactly as the parser does. The walk does not recurse: it counts
// open elements through the root's markup, stepping over comments, CDATA sections, processing
// instructions and quoted attribute values, and stops where the root ends, as the parser does.
// Only the markup the framework's writer produces (a name right after '<', attributes as
// name="value" or name='value' separated by plain white space) counts as an element; any other
// shape in a tag is unreadable here, since the parser reads on after its own errors and could
// nest where this walk does not.
inline int markupDepth (const juce::String& text)
{
    constexpr int unreadable = -1;
    const auto isSpace = [] (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto isNameChar = [] (juce::juce_wchar c) {
        if (c < 0x80)
            return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
        return c >= 0xa0 && juce::CharacterFunctions::isLetterOrDigit (c);
    };

    auto p = text.getCharPointer();
    const auto startsWith = [&p] (const char* prefix) {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix))
            == 0;
    };
    // Moves past the next `end`; false when there is none.
    const auto skipPast = [&p] (const char* end) {
        const auto at = p.indexOf (juce::CharPointer_ASCII (end));
        if (at < 0)
            return false;
        p += at + (int) std::strlen (end);
        return true;
    };

    int depth = 0, deepest = 0;
    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith ("<!--"))
        {
            if (! skipPast ("-->"))
                return unreadable;
        }
        else if (startsWith ("<![CDATA["))
        {
            if (! skipPast ("]]>"))
                return unreadable;
        }
        else if (startsWith ("<?"))
        {
            if (! skipPast ("?>"))
                return unreadable;
        }
        else if (startsWith ("</"))
        {
            if (--depth < 0 || ! skipPast (">"))
                return unreadable;
            if (depth == 0)
                return deepest;
        }
        else
        {
            ++p;
            if (! isNameChar (*p))
                return unreadable;
            deepest = std::max (deepest, ++depth);
            if (depth > maxNesting)
                return deepest;
            while (isNameChar (*p))
                ++p;

            for (;;)
            {
                while (isSpace (*p))
                    ++p;

                if (*p == '>')
                {
                    ++p;
                    break;
                }
                if (startsWith ("/>"))
                {
                    p += 2;
                    if (--depth == 0)
                        return deepest;
                    break;
                }
                if (! isNameChar (*p))
                    return unreadable;

                while (isNameChar (*p))
                    ++p;
                while (isSpace (*p))
                    ++p;
                if (*p != '=')
                    return unreadable;
                ++p;
                while (isSpace (*p))
                    ++p;

                const auto quote = *p;
                if (quote != '"' && quote != '\'')
                    return unreadable;
                ++p;
                while (*p != quote)
                    if (p.getAndAdvance() == 0)
                        return unreadable;
                ++p;
            }
        }
    }

    // The text ended inside the root (or held none), which the parser refuses anyway.
    return unreadable;
}

// Why text from outside is not even given to the parser, or empty when it may be.
inline juce::String refusalOf (const juce::String& text)
{
    const auto depth = markupDepth (text);
    if (depth > maxNesting)
        return "it nests elements more than " + juce::String (maxNesting) + " levels deep";
    if (depth < 0 || hasLaterProcessingInstruction (text) || text.contains ("<!DOCTYPE") || hasMalformedReference (text)
        || hasOverlongExponent (text))
        return "it is not readable XML";
    return {};
}

inline std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (refusalOf (text).isNotEmpty())
        return {};
    return juce::parseXML (text);
}

// Text from raw bytes up to a first zero byte, where the text ends; empty unless they are
// UTF-8. Nothing after that zero may reach the parser, and the zeros after the copy keep both
// the check and the parser inside the buffer.
inline juce::String textFromBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (size_t) (std::find (bytes, bytes + size, '\0') - bytes);
    juce::MemoryBlock padded (data, length);
    padded.append ("\0\0\0\0", 4);
    const auto* text = static_cast<const char*> (padded.getData());
    if (! isWellFormedUtf8 (text, length))
        return {};
    return juce::String::createStringFromData (text, (int) padded.getSize());
}

// The framework's binary envelope for XML state (AudioProcessor::copyXmlToBinary): the magic
// number, the text's length, the text. Only the bytes present are read.
inline std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto size = (size_t) juce::jmin (sizeInBytes - 8, length);
    return parseText (textFromBytes (juce::addBytesToPointer (data, 8), size));
}
} // namespace velmar::xml
