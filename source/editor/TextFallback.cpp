#include "editor/TextFallback.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#define VELMAR_FONTCONFIG_FALLBACK 1
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#else
#define VELMAR_FONTCONFIG_FALLBACK 0
#endif

namespace velmar::textfallback
{
namespace
{
// Far outside any script a font would cover: what a face draws for it is its missing-glyph box.
constexpr juce::juce_wchar surelyMissing = 0x10fffd;

bool needsNoGlyph (juce::juce_wchar c) { return c < 0x20 || juce::CharacterFunctions::isWhitespace (c); }

juce::String faceKey (const juce::Typeface& typeface) { return typeface.getName() + "\n" + typeface.getStyle(); }

// Per face (by name and style), whether it has each character asked about so far.
std::map<juce::String, std::map<juce::juce_wchar, bool>>& coverageCache()
{
    static std::map<juce::String, std::map<juce::juce_wchar, bool>> cache;
    return cache;
}

// The framework's Linux faces draw a missing character with the face's missing-glyph outline (or
// nothing), without saying so: comparing with the outline of a character no face has tells.
bool typefaceHas (juce::Typeface& typeface, juce::juce_wchar c)
{
    auto& known = coverageCache()[faceKey (typeface)];
    if (const auto found = known.find (c); found != known.end())
        return found->second;

    juce::Path glyph, missing;
    typeface.getOutlineForGlyph ((int) c, glyph);
    typeface.getOutlineForGlyph ((int) surelyMissing, missing);
    const auto has = ! glyph.isEmpty() && glyph != missing;
    known[c] = has;
    return has;
}

#if VELMAR_FONTCONFIG_FALLBACK
juce::Font sized (juce::Typeface::Ptr typeface, const juce::Font& like)
{
    juce::Font f (typeface);
    f.setHeight (like.getHeight());
    f.setHorizontalScale (like.getHorizontalScale());
    f.setExtraKerningFactor (like.getExtraKerningFactor());
    f.setUnderline (like.isUnderlined());
    return f;
}

// A face loaded straight from the file fontconfig names. The framework's own font list cannot
// serve here: it knows only the families in the folders its scan reached, and skips font
// collections (.ttc), which is how most CJK faces ship.
class FileTypeface final : public juce::CustomTypeface
{
public:
    FileTypeface (FT_Library library, const juce::String& file, int index, const juce::String& familyName,
                  const juce::String& styleName)
    {
        if (FT_New_Face (library, file.toRawUTF8(), index, &face) != 0)
        {
            face = nullptr;
            return;
        }

        FT_Select_Charmap (face, FT_ENCODING_UNICODE);
        const auto height = (float) (face->ascender - face->descender);
        unitScale = height > 0.0f ? 1.0f / height : 0.0f;
        setCharacteristics (familyName, styleName, height > 0.0f ? (float) face->ascender / height : 0.8f, L' ');
    }

    ~FileTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face (face);
    }

    bool isUsable() const noexcept { return face != nullptr && unitScale > 0.0f; }

    bool loadGlyphIfPossible (juce::juce_wchar c) override
    {
        if (! isUsable())
            return false;

        const auto index = FT_Get_Char_Index (face, (FT_ULong) c);
        if (index == 0)
            return false;

        if (FT_Load_Glyph (face, index,
                           FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM)
                != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        // Outlines in the framework's units: the face's full height is 1 and y grows downwards.
        struct Sink
        {
            juce::Path path;
            float scale;
            float x (const FT_Vector* v) const { return scale * (float) v->x; }
            float y (const FT_Vector* v) const { return -scale * (float) v->y; }
        } sink { {}, unitScale };

        FT_Outline_Funcs funcs {};
        funcs.move_to = [] (const FT_Vector* to, void* user) {
            auto& s = *static_cast<Sink*> (user);
            if (! s.path.isEmpty())
                s.path.closeSubPath();
            s.path.startNewSubPath (s.x (to), s.y (to));
            return 0;
        };
        funcs.line_to = [] (const FT_Vector* to, void* user) {
            auto& s = *static_cast<Sink*> (user);
            s.path.lineTo (s.x (to), s.y (to));
            return 0;
        };
        funcs.conic_to = [] (const FT_Vector* control, const FT_Vector* to, void* user) {
            auto& s = *static_cast<Sink*> (user);
            s.path.quadraticTo (s.x (control), s.y (control), s.x (to), s.y (to));
            return 0;
        };
        funcs.cubic_to = [] (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            auto& s = *static_cast<Sink*> (user);
            s.path.cubicTo (s.x (c1), s.y (c1), s.x (c2), s.y (c2), s.x (to), s.y (to));
            return 0;
        };

        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &sink) != 0)
            return false;
        if (! sink.path.isEmpty())
            sink.path.closeSubPath();

        addGlyph (c, sink.path, (float) face->glyph->metrics.horiAdvance * unitScale);
        return true;
    }

private:
    FT_Face face = nullptr;
    float unitScale = 0.0f;
};

struct SystemFace
{
    juce::Typeface::Ptr typeface;
    juce::String family, file;
    int index = 0; // of the face within its file, for collections
    bool bold = false;
    FcCharSet* charset = nullptr;
};

// The faces found so far and which one draws each character, for the life of the process: the
// set of fonts on a machine does not change under a running editor often enough to matter.
class SystemFaces
{
public:
    static SystemFaces& get()
    {
        static SystemFaces instance;
        return instance;
    }

    ~SystemFaces()
    {
        for (auto& face : faces)
            FcCharSetDestroy (face->charset);
    }

    const SystemFace* faceFor (juce::juce_wchar c, const juce::String& preferredFamily, bool bold)
    {
        const auto key = std::make_pair (c, preferredFamily + (bold ? "\nbold" : "\n"));
        if (const auto found = byCharacter.find (key); found != byCharacter.end())
            return found->second;

        const SystemFace* chosen = nullptr;

        // A face already chosen for a neighbour keeps a run of one script in one face.
        for (auto& face : faces)
            if (face->bold == bold && FcCharSetHasChar (face->charset, (FcChar32) c))
            {
                chosen = face.get();
                break;
            }

        if (chosen == nullptr)
        {
            auto* need = FcCharSetCreate();
            FcCharSetAddChar (need, (FcChar32) c);
            chosen = bestMatch (need, preferredFamily, bold, true);
            FcCharSetDestroy (need);
        }

        byCharacter[key] = chosen;
        return chosen;
    }

    // The face closest to the preferred family among those covering all of `need` or, with
    // `complete` false and none covering all, the one covering the most.
    const SystemFace* bestMatch (FcCharSet* need, const juce::String& preferredFamily, bool bold, bool complete)
    {
        if (! FcInit() || library == nullptr)
            return nullptr;

        auto* pattern = FcPatternCreate();
        if (preferredFamily.isNotEmpty())
            FcPatternAddString (pattern, FC_FAMILY, (const FcChar8*) preferredFamily.toRawUTF8());
        FcPatternAddInteger (pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddCharSet (pattern, FC_CHARSET, need);
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result = FcResultNoMatch;
        auto* sorted = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy (pattern);
        if (sorted == nullptr)
            return nullptr;

        FcPattern* best = nullptr;
        FcChar32 bestCount = 0;
        for (int i = 0; i < sorted->nfont; ++i)
        {
            auto* candidate = sorted->fonts[i];
            FcCharSet* charset = nullptr;
            FcBool outline = FcFalse, colour = FcFalse;
            if (FcPatternGetCharSet (candidate, FC_CHARSET, 0, &charset) != FcResultMatch
                || FcPatternGetBool (candidate, FC_OUTLINE, 0, &outline) != FcResultMatch || ! outline)
                continue;
            // Colour faces (emoji) hold bitmaps, not outlines this loader can draw.
            if (FcPatternGetBool (candidate, FC_COLOR, 0, &colour) == FcResultMatch && colour)
                continue;

            if (FcCharSetIsSubset (need, charset))
            {
                best = candidate;
                break;
            }

            if (! complete)
                if (const auto count = FcCharSetIntersectCount (need, charset); count > bestCount)
                {
                    best = candidate;
                    bestCount = count;
                }
        }

        const SystemFace* face = best != nullptr ? load (best, bold) : nullptr;
        FcFontSetDestroy (sorted);
        return face;
    }

private:
    SystemFaces() = default;

    // The FreeType library stays for the life of the process, held where a leak checker still
    // sees it at exit: fonts copied into the framework's glyph caches may keep a face alive past
    // this object, and a face must go before its library.
    static FT_Library sharedLibrary()
    {
        static const FT_Library instance = [] {
            FT_Library l = nullptr;
            return FT_Init_FreeType (&l) == 0 ? l : nullptr;
        }();
        return instance;
    }

    const SystemFace* load (FcPattern* font, bool bold)
    {
        FcChar8 *file = nullptr, *family = nullptr, *style = nullptr;
        int index = 0;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetCharSet (font, FC_CHARSET, 0, &charset) != FcResultMatch)
            return nullptr;
        FcPatternGetInteger (font, FC_INDEX, 0, &index);
        FcPatternGetString (font, FC_FAMILY, 0, &family);
        FcPatternGetString (font, FC_STYLE, 0, &style);

        const auto path = juce::String::fromUTF8 ((const char*) file);
        for (auto& face : faces)
            if (face->file == path && face->index == index && face->bold == bold)
                return face.get();

        const auto familyName = family != nullptr ? juce::String::fromUTF8 ((const char*) family) : path;
        const auto styleName =
            style != nullptr ? juce::String::fromUTF8 ((const char*) style) : juce::String ("Regular");
        auto typeface = std::make_unique<FileTypeface> (library, path, index, familyName, styleName);
        if (! typeface->isUsable())
            return nullptr;

        auto face = std::make_unique<SystemFace>();
        face->typeface = juce::Typeface::Ptr (typeface.release());
        face->family = familyName;
        face->file = path;
        face->index = index;
        face->bold = bold;
        face->charset = FcCharSetCopy (charset);
        faces.push_back (std::move (face));
        return faces.back().get();
    }

    FT_Library library = sharedLibrary();
    std::vector<std::unique_ptr<SystemFace>> faces;
    std::map<std::pair<juce::juce_wchar, juce::String>, const SystemFace*> byCharacter;
};

const SystemFace* systemFaceFor (juce::juce_wchar c, const juce::Font& preferred)
{
    if (hasGlyph (preferred, c))
        return nullptr;

    auto typeface = preferred.getTypefacePtr();
    return SystemFaces::get().faceFor (c, typeface != nullptr ? typeface->getName() : juce::String(),
                                       preferred.isBold());
}
#endif
} // namespace

bool hasGlyph (const juce::Font& preferred, juce::juce_wchar c)
{
    if (needsNoGlyph (c))
        return true;

    auto typeface = preferred.getTypefacePtr();
    return typeface != nullptr && typefaceHas (*typeface, c);
}

juce::Font fontFor (juce::juce_wchar c, const juce::Font& preferred)
{
#if VELMAR_FONTCONFIG_FALLBACK
    if (const auto* face = systemFaceFor (c, preferred))
        return sized (face->typeface, preferred);
#else
    juce::ignoreUnused (c);
#endif
    return preferred;
}

FallbackFace fallbackFaceFor (juce::juce_wchar c, const juce::Font& preferred)
{
#if VELMAR_FONTCONFIG_FALLBACK
    if (const auto* face = systemFaceFor (c, preferred))
        return { face->family, face->file };
#else
    juce::ignoreUnused (c, preferred);
#endif
    return {};
}

namespace
{
// The framework lays every string out left to right, one code point per glyph. Hebrew and Arabic
// read right to left, and Arabic letters change shape with their neighbours; the two steps below
// give a single line the order and, where a face has them, the joined letter forms a reader
// expects, without a shaping engine.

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

juce::AttributedString runsOf (const juce::String& text, const juce::Font& preferred, juce::Colour colour)
{
    juce::AttributedString runs;
    runs.setWordWrap (juce::AttributedString::none);

    juce::String run;
    juce::Font runFont = preferred;
    bool runHasFace = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (needsNoGlyph (c))
        {
            run += c;
            continue;
        }

        const auto f = fontFor (c, preferred);
        if (runHasFace && f != runFont)
        {
            runs.append (run, runFont, colour);
            run.clear();
        }

        run += c;
        runFont = f;
        runHasFace = true;
    }

    if (run.isNotEmpty())
        runs.append (run, runFont, colour);

    return runs;
}

juce::GlyphArrangement arrangeLine (const juce::String& text, const juce::Font& preferred)
{
    const auto runs = runsOf (displayForm (text, preferred), preferred, juce::Colours::black);
    juce::GlyphArrangement glyphs;
    float x = 0.0f;

    for (int i = 0; i < runs.getNumAttributes(); ++i)
    {
        const auto& attribute = runs.getAttribute (i);
        const auto before = glyphs.getNumGlyphs();
        glyphs.addLineOfText (attribute.font,
                              runs.getText().substring (attribute.range.getStart(), attribute.range.getEnd()), x, 0.0f);
        if (glyphs.getNumGlyphs() > before)
            x = glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight();
    }

    return glyphs;
}

float lineWidth (const juce::String& text, const juce::Font& preferred)
{
    auto glyphs = arrangeLine (text, preferred);
    return glyphs.getNumGlyphs() > 0 ? glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() : 0.0f;
}

void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& preferred, juce::Rectangle<float> area,
               juce::Justification justification, float minimumHorizontalScale)
{
    auto glyphs = arrangeLine (text, preferred);
    auto n = glyphs.getNumGlyphs();
    if (n == 0 || area.getWidth() <= 0.0f)
        return;

    const auto right = [&glyphs] { return glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight(); };

    if (right() > area.getWidth() && minimumHorizontalScale < 1.0f)
        glyphs.stretchRangeOfGlyphs (0, n, std::max (minimumHorizontalScale, area.getWidth() / right()));

    if (right() > area.getWidth())
    {
        // Drop characters from the end until three dots fit after them.
        const auto dotFont = fontFor ('.', preferred);
        juce::GlyphArrangement dots;
        dots.addLineOfText (dotFont, "...", 0.0f, 0.0f);
        const auto dotsWidth = dots.getBoundingBox (0, -1, false).getRight();

        while (glyphs.getNumGlyphs() > 0 && right() + dotsWidth > area.getWidth())
            glyphs.removeRangeOfGlyphs (glyphs.getNumGlyphs() - 1, 1);

        const auto x = glyphs.getNumGlyphs() > 0 ? right() : 0.0f;
        glyphs.addLineOfText (dotFont, "...", x, 0.0f);
        n = glyphs.getNumGlyphs();
    }

    glyphs.justifyGlyphs (0, n, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    glyphs.draw (g);
}

juce::Font fontForWholeText (const juce::String& text, const juce::Font& preferred)
{
#if VELMAR_FONTCONFIG_FALLBACK
    auto* need = FcCharSetCreate();
    bool preferredHasAll = true;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (needsNoGlyph (c))
            continue;
        FcCharSetAddChar (need, (FcChar32) c);
        preferredHasAll = preferredHasAll && hasGlyph (preferred, c);
    }

    const SystemFace* face = nullptr;
    if (! preferredHasAll)
    {
        auto typeface = preferred.getTypefacePtr();
        face = SystemFaces::get().bestMatch (need, typeface != nullptr ? typeface->getName() : juce::String(),
                                             preferred.isBold(), false);
    }
    FcCharSetDestroy (need);

    if (face != nullptr)
        return sized (face->typeface, preferred);
#else
    juce::ignoreUnused (text);
#endif
    return preferred;
}

namespace
{
// Owned by the editor it watches: it deletes itself with it.
class ScriptFollower final : private juce::TextEditor::Listener, private juce::ComponentListener
{
public:
    explicit ScriptFollower (juce::TextEditor& e) : editor (e), preferred (e.getFont())
    {
        editor.addListener (this);
        editor.addComponentListener (this);
        update();
    }

private:
    void textEditorTextChanged (juce::TextEditor&) override { update(); }

    // By now the editor's own members, its listener list among them, are gone; only the
    // component part is left to unregister from.
    void componentBeingDeleted (juce::Component&) override
    {
        editor.removeComponentListener (this);
        delete this;
    }

    void update()
    {
        const auto wanted = fontForWholeText (editor.getText(), preferred);
        if (wanted != editor.getFont())
            editor.applyFontToAllText (wanted, true);
    }

    juce::TextEditor& editor;
    const juce::Font preferred;
};
} // namespace

void followTypedScript (juce::TextEditor& editor) { new ScriptFollower (editor); }
} // namespace velmar::textfallback
