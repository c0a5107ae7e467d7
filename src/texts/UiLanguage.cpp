#include "texts/UiLanguage.h"

#include "settings/AppSettings.h"

#include <atomic>

namespace
{
std::atomic<int> uiLanguage { AppSettings::languageChinese };
} // namespace

int currentUiLanguage() noexcept
{
    return uiLanguage.load (std::memory_order_relaxed);
}

void setCurrentUiLanguage (int language) noexcept
{
    uiLanguage.store (language, std::memory_order_relaxed);
}

bool isEnglishUi() noexcept
{
    return currentUiLanguage() == AppSettings::languageEnglish;
}

juce::String uiLanguageCode()
{
    return isEnglishUi() ? "en" : "zh";
}

int parseUiLanguage (const juce::String& text)
{
    return text.trim().startsWithIgnoreCase ("en") ? AppSettings::languageEnglish : AppSettings::languageChinese;
}

juce::String tr (const char* english, const char* chinese)
{
    return juce::String::fromUTF8 (isEnglishUi() ? english : chinese);
}

juce::String tr (const LocalisedText& text)
{
    return tr (text.english, text.chinese);
}
