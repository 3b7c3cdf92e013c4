#include "editor/FallbackFaces.h"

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
bool needsNoGlyph (juce::juce_wchar c) { return c < 0x20 || juce::CharacterFunctions::isWhitespace (c); }

namespace
{
// Far outside any script a font would cover: what a face draws for it is its missing-glyph box.
constexpr juce::juce_wchar surelyMissing = 0x10fffd;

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
} // namespace velmar::textfallback
