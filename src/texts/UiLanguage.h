#pragma once

#include <juce_core/juce_core.h>

// The process-wide UI language that every localised text is built in.
// Set on the message thread (controller construction, the language command); read from any thread,
// since worker threads build entry messages and report rows too.

/** 1 = English; every other value = Chinese. Starts at 0 (Chinese) until the controller sets it. */
int currentUiLanguage() noexcept;
void setCurrentUiLanguage (int language) noexcept;

/** Whether the current UI language is English. */
bool isEnglishUi() noexcept;

/** "en" when the current UI language is English, else "zh". */
juce::String uiLanguageCode();

/** 1 (English) when the text, trimmed of white space, starts with "en" in any case; else 0 (Chinese). */
int parseUiLanguage (const juce::String& text);

/** An English and a Chinese literal, both UTF-8. */
struct LocalisedText
{
    const char* english;
    const char* chinese;
};

/** The literal of the current UI language, chosen now: the text keeps that language once built. */
juce::String tr (const char* english, const char* chinese);
juce::String tr (const LocalisedText& text);
