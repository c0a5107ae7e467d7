#include "web/HostFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fontconfig/fontconfig.h>

namespace
{
struct FontFile
{
    juce::File file;
    juce::String family;
};

// The font fontconfig picks for simplified Chinese, when it really covers the language (a match is
// always found, even a Latin-only font).
FontFile chineseFontFile()
{
    FontFile found;
    auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> ("sans-serif:lang=zh-cn"));
    if (pattern == nullptr)
        return found;
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);
    FcResult result = FcResultNoMatch;
    if (auto* match = FcFontMatch (nullptr, pattern, &result))
    {
        FcChar8* path = nullptr;
        FcChar8* family = nullptr;
        FcLangSet* languages = nullptr;
        // JUCE makes a typeface from a collection's first face; the faces of the usual Chinese
        // collections (Noto CJK's regional faces, WenQuanYi's proportional and monospaced) all
        // hold the same characters.
        if (FcPatternGetString (match, FC_FILE, 0, &path) == FcResultMatch
            && FcPatternGetLangSet (match, FC_LANG, 0, &languages) == FcResultMatch
            && FcLangSetHasLang (languages, reinterpret_cast<const FcChar8*> ("zh-cn")) == FcLangEqual)
        {
            found.file = juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));
            if (FcPatternGetString (match, FC_FAMILY, 0, &family) == FcResultMatch)
                found.family = juce::String::fromUTF8 (reinterpret_cast<const char*> (family));
        }
        FcPatternDestroy (match);
    }
    FcPatternDestroy (pattern);
    return found;
}
} // namespace

juce::String useTypefaceWithChineseGlyphs()
{
    // Reading the font takes a moment: done when a text first needs it, not on the way to the
    // first frame.
    static const juce::String chosen = []
    {
        const auto font = chineseFontFile();
        juce::MemoryBlock data;
        if (! font.file.existsAsFile() || ! font.file.loadFileAsData (data) || data.isEmpty())
            return juce::String();
        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (typeface == nullptr)
            return juce::String();
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
        juce::Typeface::clearTypefaceCache();
        return font.family.isNotEmpty() ? font.family : typeface->getName();
    }();
    return chosen;
}
