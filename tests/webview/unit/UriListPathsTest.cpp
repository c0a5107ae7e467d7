#include "webview/UriListPaths.h"

#include <gtest/gtest.h>

#include <string_view>

namespace
{
juce::StringArray paths (std::string_view list)
{
    return pathsFromUriList (list.data(), list.size());
}
} // namespace

TEST (UriListPaths, FileUrlsBecomeLocalPathsAndTheRestIsPassedOver)
{
    EXPECT_EQ (paths ("# from a file manager\r\nfile:///music/a%20b.wav\r\nfile://localhost/music/c%2Bd+e.flac\r\n"
                      "https://example.com/x.wav\r\nfile://server/share/y.wav\r\n\r\nfile:///music/%E4%B8%AD.ogg\r\n"),
               (juce::StringArray { "/music/a b.wav", "/music/c+d+e.flac", juce::String::fromUTF8 ("/music/\xe4\xb8\xad.ogg") }));
    EXPECT_EQ (paths (""), juce::StringArray());
}

TEST (UriListPaths, BytesOrEscapesThatAreNoStrictUtf8GiveNoPath)
{
    // Any X client may offer a drop: raw or escaped overlong, surrogate and cut-off forms, which
    // JUCE's own check and its URL decoding pass into strings that are then mis-sized.
    EXPECT_EQ (paths ("file:///music/a.wav\r\nfile:///music/\xc0\xaf.wav\r\n"), juce::StringArray());
    EXPECT_EQ (paths ("file:///music/\xed\xa0\x80.wav"), juce::StringArray());
    EXPECT_EQ (paths ("file:///music/a.wav\r\nfile:///music/..%C0%AF..%C0%AFetc.wav\r\nfile:///music/%ED%A0%80.wav\r\n"
                      "file:///music/%C3.wav\r\nfile:///music/%00.wav\r\n"),
               juce::StringArray { "/music/a.wav" });
}
