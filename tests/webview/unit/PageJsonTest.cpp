#include "webview/PageJson.h"
#include "webview/PageScripts.h"

#include <gtest/gtest.h>

TEST (PageJson, WritesStrictJsonForEveryValue)
{
    struct Case
    {
        juce::var value;
        const char* expected;
    };

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("a", 1);
    object->setProperty ("b", juce::Array<juce::var> { true, juce::var(), "x" });

    const Case cases[] = {
        { juce::var(), "null" },
        { juce::var::undefined(), "null" },
        { true, "true" },
        { 42, "42" },
        { (juce::int64) 1 << 40, "1099511627776" },
        { 0.1, "0.1" },
        { -2.5e-300, "-2.5e-300" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
        { juce::String ("q\"b\\s/"), R"("q\"b\\s/")" },
        { juce::String ("\a\b\f\n\r\t\x01"), R"("\u0007\u0008\u000c\n\r\t\u0001")" },
        { juce::var (object.release()), R"({"a":1,"b":[true,null,"x"]})" },
        { juce::var (juce::MemoryBlock (3)), "null" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toPageJson (c.value), juce::String (c.expected));
}

TEST (PageJson, KeepsNonAsciiTextAndEscapesLineSeparators)
{
    const auto text = juce::String (juce::CharPointer_UTF8 ("ü€😀\u2028\u2029"));
    EXPECT_EQ (toPageJson (text), juce::String (juce::CharPointer_UTF8 ("\"ü€😀\\u2028\\u2029\"")));

    // What JUCE's own parser reads back is what went in.
    EXPECT_EQ (juce::JSON::parse (toPageJson (juce::Array<juce::var> { text })) [0].toString(), text);
}

TEST (PageScripts, ResourcePathsKeepTheQueryAndDropTheFragment)
{
    EXPECT_EQ (PageScripts::resourcePathFor ("sonalto://app/"), "/");
    EXPECT_EQ (PageScripts::resourcePathFor ("sonalto://app/assets/app.js?v=3"), "/assets/app.js?v=3");
    EXPECT_EQ (PageScripts::resourcePathFor ("sonalto://app/index.html#top"), "/index.html");
    EXPECT_EQ (PageScripts::resourcePathFor ("sonalto://app//x.js"), "//x.js");
    EXPECT_EQ (PageScripts::resourcePathFor ("sonalto://other/index.html"), "");
    EXPECT_EQ (PageScripts::resourcePathFor ("sonalto://app.evil/"), "");
    EXPECT_EQ (PageScripts::resourcePathFor ("https://app/"), "");
}

TEST (PageJson, AScriptLiteralOfAJsonDocumentReadsBackAsTheDocument)
{
    // Every kind of byte the escaping treats apart, repeated, in a document escaped twice (JSON,
    // then the script's string literal), as a state document is on its way to the page.
    juce::Array<juce::var> items;
    for (int i = 0; i < 2000; ++i)
        items.add (juce::String (juce::CharPointer_UTF8 ("k\"\\\n\r\t\x01\x1f/\xe2\x82\xac\xe2\x80\xa8\xe2\x80\xa9 ")) + juce::String (i));
    const auto json = toPageJsonBytes (items);
    const auto literal = toScriptStringLiteral (std::string_view (json));
    const auto once = juce::JSON::fromString (juce::String::fromUTF8 (literal.data(), (int) literal.size()));
    ASSERT_TRUE (once.isString());
    EXPECT_EQ (once.toString(), juce::String::fromUTF8 (json.data(), (int) json.size()));
    const auto twice = juce::JSON::parse (once.toString());
    ASSERT_EQ (twice.size(), items.size());
    for (int i = 0; i < items.size(); i += 397)
        EXPECT_EQ (twice[i].toString(), items[i].toString()) << i;
    // A line-separator lead byte cut off at the end stays as it is.
    EXPECT_EQ (toScriptStringLiteral (std::string_view ("a\xe2\x80")), std::string ("\"a\xe2\x80\""));
}
