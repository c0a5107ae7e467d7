#include "webview/HelperFields.h"

#include <gtest/gtest.h>

TEST (HelperFields, OnlyValidUtf8BecomesText)
{
    const auto m = makeHelperMessage (HelperMessageType::drop, 7, "/music/caf\xc3\xa9.wav", "/music/bad\xfb", "",
                                      "/music/cut\xe2\x82", "/music/b.flac");
    EXPECT_EQ (fieldText (m, 1), juce::String::fromUTF8 ("/music/caf\xc3\xa9.wav"));
    EXPECT_EQ (fieldText (m, 2), "");
    EXPECT_EQ (fieldText (m, 9), "");
    EXPECT_EQ (dragPaths (m), (juce::StringArray { juce::String::fromUTF8 ("/music/caf\xc3\xa9.wav"), "/music/b.flac" }));
}
