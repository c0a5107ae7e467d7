#include "update/ReleaseDescription.h"
#include "update/ReleaseNotes.h"
#include "update/Versions.h"

#include <gtest/gtest.h>

namespace
{
juce::var parse (const char* json)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (json), v).wasOk()) << json;
    return v;
}

const juce::String bullet = juce::String::fromUTF8 ("\xe2\x80\xa2 ");

ReleaseService testService()
{
    ReleaseService s;
    s.productPage = "https://product.test/sq/";
    s.trustedDownloadDomain = "downloads.test";
    return s;
}
} // namespace

TEST (Versions, NormaliseDropsBlanksAndLeadingVs)
{
    const std::pair<const char*, const char*> cases[] = {
        { " v1.2 ", "1.2" }, { "V 0.9.0", "0.9.0" }, { "vv2", "2" }, { "0.8.3", "0.8.3" }, { "  ", "" }, { "version", "ersion" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (normaliseVersion (in), out) << in;
}

TEST (Versions, CompareByMajorMinorPatchWithAtoiParts)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "v1.2", "1.2.0", 0 },         { "0.8.3-beta.1", "0.8.3", -1 }, { "0.10.0", "0.9.9", 1 },
        { "0.9.9", "0.10.0", -1 },      { "1.2.3.4", "1.2.3.9", 0 },    { "1.x.1", "1.0.1", 0 },
        { "2", "1.99.99", 1 },          { "", "0.0.0", 0 },            { "0.9.0", "0.8.3", 1 },
        { "99999999999.0", "1.0", 1 },  { "1.2.10", "1.2.9", 1 },      { "V3.0", "v3", 0 },
        // Pre-releases: before their release, after the one before it, and among themselves.
        { "0.9.0", "0.9.0-beta.1", 1 }, { "0.9.0-beta.1", "0.8.9", 1 }, { "0.9.0-beta.1", "0.9.0-beta.2", -1 },
        { "0.9.0-beta.10", "0.9.0-beta.9", 1 }, { "0.9.0-alpha", "0.9.0-beta", -1 }, { "0.9.0-beta", "0.9.0-beta.1", -1 },
        { "0.9.0-1", "0.9.0-alpha", -1 }, { "v0.9.0-rc.1", "0.9.0-rc.1", 0 }, { "0.9-rc.1", "0.9.0-rc.1", 0 },
        { "0.9.0+build.7", "0.9.0", 0 }, { "0.9.0-rc.1+a", "0.9.0-rc.1+b", 0 }, { "-1.0", "0.0", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (ReleaseNotes, PlainTextFromLightMarkdown)
{
    const std::pair<const char*, juce::String> cases[] = {
        { "## Fixes\n- **Faster** import", "Fixes\n" + bullet + "Faster import" },
        { "> quoted `code`\r\n\r\n\r\n\r\n* item", "quoted code\n" + bullet + "item" },
        { "#\n###NoBlank\n# Title", "Title" },
        { "  -   spaced  ", bullet + "spaced" },
        { "**-** dash after bold", bullet + "dash after bold" },
        { "\n\n \n", "" },
        { "line one\nline two", "line one\nline two" },
        { "***bold*** and ****", bullet + "bold* and" },
        { "a*`*b `**` c", "a**b  c" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (toPlainText (juce::String::fromUTF8 (in)), out) << in;

    // Long runs from a release's notes (up to the megabyte a fetch reads): each mark costs its own
    // length, not a copy of the rest of the text.
    const auto many = [] (const char* s) { return juce::String::repeatedString (s, 200000); };
    EXPECT_EQ (toPlainText ("x" + many ("\r") + "y"), "x\ny");
    EXPECT_EQ (toPlainText ("- " + many ("**") + "z" + many ("`")), bullet + "z");
}

TEST (ReleaseNotes, LimitKeepsSixHundredCharacters)
{
    EXPECT_EQ (limitNotes ("  short  "), "short");
    const auto exact = juce::String::repeatedString ("n", 600);
    EXPECT_EQ (limitNotes (exact), exact);
    const auto longText = juce::String::repeatedString (juce::String::fromUTF8 ("\xe4\xb8\xad"), 601);
    const auto limited = limitNotes (longText);
    EXPECT_EQ (limited, longText.substring (0, 600) + "...");
}

TEST (ReleaseNotes, UserNotesFirstThenOnlyTheClientSection)
{
    const std::pair<const char*, juce::String> cases[] = {
        { R"({"user_release_notes": " ## Fixes\n- **Faster** import ", "body": "<!-- client -->x<!-- /client -->"})",
          "Fixes\n" + bullet + "Faster import" },
        { R"({"user_release_notes": "", "body": "Internal only, no markers"})", "" },
        { R"({"body": "secret\n<!-- client -->\n- shown\n<!-- /client -->\nalso secret"})", bullet + "shown" },
        { R"({"body": "", "release_notes": "<!-- client -->from release_notes<!-- /client -->"})", "from release_notes" },
        { R"({"body": "<!-- /client -->wrong order<!-- client -->"})", "" },
        { R"({"body": "<!-- client -->no end"})", "" },
        { R"({"body": "<!-- client -->  <!-- /client -->"})", "" },
        { R"({"body": 42})", "" },
    };
    for (const auto& [json, notes] : cases)
        EXPECT_EQ (extractReleaseNotes (parse (json)), notes) << json;
}

TEST (ReleaseDescription, AcceptableLinuxDownloads)
{
    const juce::String page = "https://product.test/sq/";
    const std::pair<const char*, bool> cases[] = {
        { "https://dl.downloads.test/sonalto_0.9.0_amd64.deb", true },
        { "https://dl.downloads.test/Sonalto-0.9.0-x86_64.AppImage", true },
        { "https://dl.downloads.test/sonalto-0.9.0.tar.gz", true },
        { " https://dl.downloads.test/sonalto-0.9.0.TAR.XZ ", true },
        { "https://api.downloads.test/v1/release/download/0.9.0/linux", true },
        { "https://api.downloads.test/v1/release/download/0.9.0/win", false },
        { "https://api.downloads.test/v1/release/download/0.9.0/mac", false },
        { "https://api.downloads.test/v1/release/download/sonalto_0.9.0_amd64.deb", false },
        { "https://dl.downloads.test/Sonalto-0.9.0-win-setup.exe", false },
        { "https://dl.downloads.test/sonalto-0.9.0.msi", false },
        { "https://dl.downloads.test/sonalto-0.9.0-win.zip", false },
        { "https://dl.downloads.test/sonalto-0.9.0.pkg", false },
        { "https://dl.downloads.test/sonalto.dmg", false },
        { "https://dl.downloads.test/sonalto-0.9.0.deb.exe", false },
        { "https://dl.downloads.test/sonalto-0.9.0", false },
        { " HTTPS://PRODUCT.TEST/SQ/ ", false },
        { "", false },
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ (isAcceptableLinuxDownload (url, page), ok) << url;
}

TEST (ReleaseDescription, TrustedHostsAreTheDomainAndItsSubdomains)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://downloads.test/a", true },
        { "https://dl.DOWNLOADS.test:8443/a", true },
        { "https://a.b.downloads.test", true },
        { "https://evildownloads.test/a", false },
        { "https://downloads.test.evil.example/a", false },
        // The host is what follows the user information, whatever that holds.
        { "https://downloads.test@evil.example/a", false },
        { "https://downloads.test:x@evil.example/a", false },
        { "https://evil.example\\@downloads.test/a", false },
        { "https://evil.example#@downloads.test/a", false },
        { "relative/sonalto-win-setup.exe", false },
        { "https:///no-host", false },
    };
    for (const auto& [url, trusted] : cases)
        EXPECT_EQ (isTrustedDownloadHost (url, "downloads.test"), trusted) << url;
}

TEST (ReleaseDescription, ParseReleaseReadsVersionNotesAndDownload)
{
    struct Case
    {
        const char* json;
        bool parsed;
        const char* version;
        const char* downloadUrl;
    };
    const Case cases[] = {
        { R"({"version": " v0.9.0 ", "download_url_linux": "https://dl.downloads.test/sonalto_0.9.0_amd64.deb"})", true,
          "0.9.0", "https://dl.downloads.test/sonalto_0.9.0_amd64.deb" },
        { R"({"version": "0.9.0", "download_url_linux": "https://dl.downloads.test/sonalto-0.9.0.pkg",
             "downloadUrl": "https://dl.downloads.test/sonalto-0.9.0.tar.xz"})", true, "0.9.0", "https://dl.downloads.test/sonalto-0.9.0.tar.xz" },
        { R"({"version": "0.9.0", "downloadUrlLinux": "https://api.downloads.test/v1/release/download/0.9.0/linux"})", true,
          "0.9.0", "https://api.downloads.test/v1/release/download/0.9.0/linux" },
        { R"({"version": "0.9.0", "download_url": "https://mirror.elsewhere.test/sonalto_0.9.0_amd64.deb"})", true,
          "0.9.0", "https://product.test/sq/" },
        // A Windows installer, even in the field a Windows build reads first, is never offered here.
        { R"({"version": "0.9.0", "download_url_win": "https://dl.downloads.test/sonalto-0.9.0-win-setup.exe",
             "download_url": "https://dl.downloads.test/sonalto-0.9.0-win.zip"})", true, "0.9.0", "" },
        { R"({"version": "0.9.0", "download_url_linux": "https://dl.downloads.test/sonalto.dmg"})", true, "0.9.0", "" },
        { R"({"version": "  "})", false, "", "" },
        { R"({"version": 9})", false, "", "" },
        { R"({"tag": "0.9.0"})", false, "", "" },
        { R"(["0.9.0"])", false, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto release = parseRelease (parse (c.json), testService());
        ASSERT_EQ (release.has_value(), c.parsed);
        if (! release)
            continue;
        EXPECT_EQ (release->version, c.version);
        EXPECT_EQ (release->downloadUrl, c.downloadUrl);
    }
}

TEST (ReleaseDescription, ResponseBodiesAreUtf8Json)
{
    auto body = [] (std::string_view bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); };

    const auto release = parseReleaseBody (body ("\r\n {\"version\": \"v1.2.0\", \"user_release_notes\": \"caf\xc3\xa9\"}\n"),
                                           testService());
    ASSERT_TRUE (release.has_value());
    EXPECT_EQ (release->version, "1.2.0");
    EXPECT_EQ (release->releaseNotes, juce::String::fromUTF8 ("caf\xc3\xa9"));

    // Not UTF-8 (a truncated sequence, a lone continuation byte, a five-byte lead; overlong, surrogate
    // and out-of-range forms, which JUCE's own check passes), not JSON, empty.
    for (const std::string_view bad : { std::string_view ("{\"version\": \"1.2.0\xe2\x82\"}"), std::string_view ("\x80{}"),
                                        std::string_view ("\xfb"), std::string_view ("{\"version\": \"1.2.0\xc0\xae\"}"),
                                        std::string_view ("{\"version\": \"1.2.0\", \"body\": \"\xe0\x80\xaf\"}"),
                                        std::string_view ("{\"version\": \"1.2.0\", \"body\": \"\xf0\x80\x80\xaf\"}"),
                                        std::string_view ("{\"version\": \"1.2.0\", \"body\": \"\xed\xa0\x80\"}"),
                                        std::string_view ("{\"version\": \"1.2.0\", \"body\": \"\xf4\x90\x80\x80\"}"),
                                        std::string_view ("version 1.2.0"), std::string_view ("") })
        EXPECT_FALSE (parseReleaseBody (body (bad), testService()).has_value()) << bad;
}
