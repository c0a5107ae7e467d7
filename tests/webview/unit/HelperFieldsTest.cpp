#include "webview/HelperFields.h"

#include <gtest/gtest.h>

TEST (HelperFields, OnlyValidUtf8BecomesText)
{
    const auto m = makeHelperMessage (HelperMessageType::drop, 7, "/music/caf\xc3\xa9.wav", "/music/bad\xfb", "",
                                      "/music/cut\xe2\x82", "/music/b.flac");
    EXPECT_EQ (fieldText (m, 1), juce::String::fromUTF8 ("/music/caf\xc3\xa9.wav"));
    EXPECT_EQ (fieldText (m, 2), "");
    EXPECT_EQ (fieldText (m, 9), "");
    // Overlong, out-of-range and surrogate forms, which JUCE's own check lets through.
    const auto overlong = makeHelperMessage (HelperMessageType::drop, 7, "/a\xc0\x89" "b", "/a\xe0\x80\xaf" "b",
                                             "/a\xf4\x90\x80\x80" "b", "/music/\xe4\xb8\xad.wav", "/a\xed\xa0\x80" "b");
    EXPECT_EQ (fieldText (overlong, 1), "");
    EXPECT_EQ (fieldText (overlong, 2), "");
    EXPECT_EQ (fieldText (overlong, 3), "");
    EXPECT_EQ (fieldText (overlong, 4), juce::String::fromUTF8 ("/music/\xe4\xb8\xad.wav"));
    EXPECT_EQ (fieldText (overlong, 5), "");
    EXPECT_EQ (dragPaths (m), (juce::StringArray { juce::String::fromUTF8 ("/music/caf\xc3\xa9.wav"), "/music/b.flac" }));
}
