#pragma once

#include "texts/UiLanguage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A fixture for texts that exist in both languages: each case is built once per language, at the
// moment that language is current, and the UI language is put back afterwards.
struct TextCase
{
    std::function<juce::String()> build;
    const char* english;
    const char* chinese;
};

class BothLanguagesTest : public ::testing::Test
{
protected:
    static constexpr int english = 1, chinese = 0;

    ~BothLanguagesTest() override { setCurrentUiLanguage (languageBefore); }

    void expectBoth (const std::vector<TextCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE (i);
            setCurrentUiLanguage (english);
            EXPECT_EQ (cases[i].build(), juce::String::fromUTF8 (cases[i].english));
            setCurrentUiLanguage (chinese);
            EXPECT_EQ (cases[i].build(), juce::String::fromUTF8 (cases[i].chinese));
        }
    }

    const int languageBefore = currentUiLanguage();
};
