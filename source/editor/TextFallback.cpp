#include "editor/TextFallback.h"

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

juce::Font sized (juce::Typeface::Ptr typeface, const juce::Font& like)
{
    juce::Font f (typeface);
    f.setHeight (like.getHeight());
    f.setHorizontalScale (like.getHorizontalScale());
    f.setExtraKerningFactor (like.getExtraKerningFactor());
    f.setUnderline (like.isUnderlined());
    return f;
}

#if VELMAR_FONTCONFIG_FALLBACK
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

    // The FreeType library stays for the life of the process: fonts copied into the framework's
    // glyph caches may keep a face alive past this object, and a face must go before its library.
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
    SystemFaces()
    {
        if (FT_Init_FreeType (&library) != 0)
            library = nullptr;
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
            if (face->file == path && face->bold == bold)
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
        face->bold = bold;
        face->charset = FcCharSetCopy (charset);
        faces.push_back (std::move (face));
        return faces.back().get();
    }

    FT_Library library = nullptr;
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
    const auto runs = runsOf (text, preferred, juce::Colours::black);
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
