#include "support/MessageLoop.h"
#include "update/ExternalLinks.h"
#include "update/Feedback.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the browser, the mail program and the clipboard.
struct RecordingSystem
{
    std::vector<juce::String> launched;
    std::vector<juce::String> clipboard;
    bool launchSucceeds = true;

    SystemHandlers handlers()
    {
        return { [this] (const juce::String& url) { launched.push_back (url); return launchSucceeds; },
                 [this] (const juce::String& text) { clipboard.push_back (text); } };
    }
};

const juce::String note = juce::String::fromUTF8 ("\n\n\xe5\xae\x8c\xe6\x95\xb4\xe5\x86\x85\xe5\xae\xb9\xe5\xb7\xb2\xe5\xa4\x8d"
                                                  "\xe5\x88\xb6\xe5\x88\xb0\xe5\x89\xaa\xe8\xb4\xb4\xe6\x9d\xbf\xe3\x80\x82");

juce::String bodyOf (const juce::String& mail)
{
    return mail.contains ("&body=") ? juce::URL::removeEscapeChars (mail.fromFirstOccurrenceOf ("&body=", false, false))
                                    : juce::String();
}

// The alphabet repeated to exactly the given number of characters.
juce::String cycle (const juce::String& alphabet, int length)
{
    return juce::String::repeatedString (alphabet, length / alphabet.length() + 1).substring (0, length);
}
} // namespace

TEST (ExternalLinks, TheGateAllowsWebAndMailAddressesOnly)
{
    const auto longPath = juce::String::repeatedString ("a", 2048);
    const std::pair<juce::String, bool> cases[] = {
        { "https://sonalto.example/help", true },
        { "  HTTP://sonalto.example  ", true },
        { "mailto:feedback@sonalto.example?subject=x", true },
        { "MAILTO:someone@host", true },
        { "https:///path-without-host", false },
        { "https://", false },
        { "ftp://sonalto.example/file", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "http://sonalto.example/" + longPath, false },
        { "http://s.example/" + juce::String::repeatedString ("a", 2048 - 17), true },
        { "mailto:nobody?to=a@b", false },
        { "mailto:a@b?body=" + juce::String::repeatedString ("x", 12000 - 16), true },
        { "mailto:a@b?body=" + juce::String::repeatedString ("x", 12000 - 15), false },
        { "h2tp://sonalto.example", false },
        { "web+app://sonalto.example", false },
        { ":no-scheme", false },
        { "no colon at all", false },
        { "", false },
        { "   ", false },
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ (isAllowedExternalUrl (url), allowed) << url.substring (0, 80) << " (" << url.length() << ")";
}

TEST (ExternalLinks, OpenUrlHandsOnlyAllowedTrimmedAddressesToTheSystem)
{
    RecordingSystem system;
    EXPECT_TRUE (openUrl ("  https://sonalto.example/help ", system.handlers()));
    EXPECT_FALSE (openUrl ("file:///etc/passwd", system.handlers()));
    system.launchSucceeds = false;
    EXPECT_FALSE (openUrl ("https://sonalto.example/other", system.handlers()));
    EXPECT_EQ (system.launched, (std::vector<juce::String> { "https://sonalto.example/help", "https://sonalto.example/other" }));
}

TEST (Feedback, ShortTextGoesWholeIntoTheMail)
{
    const auto mail = buildFeedbackMail (" feedback@sonalto.example ", "Sonalto Feedback 0.8.3", "Hello & thanks?\nLine 2");
    EXPECT_EQ (mail, "mailto:feedback@sonalto.example?subject=Sonalto%20Feedback%200.8.3&body=Hello%20%26%20thanks%3F%0ALine%202");
    EXPECT_EQ (buildFeedbackMail ("no-at-sign", "s", "b"), "");
}

TEST (Feedback, LongTextIsCutToTwoThirdsUntilItFitsElseToTheLongestPrefixThatFits)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int keptCharacters; // -1: no body at all
        bool mostThatFits = false; // past the cuts: one more character would not fit
    };
    const Case cases[] = {
        // 20000 → 13333 → 8888 letters fit within 12000 characters.
        { "letters", cycle ("abcdefghijklmnopqrstuvwxyz", 20000), 8888 },
        // Each escapes to three characters: 20000 → ... → 2633, the first to fit (3 × 2633 + head and note).
        { "blanks and punctuation", cycle (" ?&", 20000), 2633 },
        // Chinese escapes to nine characters each: down to 1170.
        { "Chinese", cycle (juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"), 20000), 1170 },
        // Where the cuts stop short of a fit, the longest prefix that fits: about 12000 / 9 Chinese
        // characters, (12000 - 64 - 114) / 9 (20000 keeps 1170 by the cuts; 22500 .. 33600 used to keep nothing).
        { "Chinese past the cuts", cycle (juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"), 22500), 1313, true },
        { "Chinese far past the cuts", cycle (juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"), 33600), 1313, true },
        // Emoji escape to twelve characters: eight cuts of 100000 still leave too much.
        { "emoji", cycle (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), 100000), 985, true },
        // A subject so long that not even the note fits: no body at all.
        { "no room", juce::String::repeatedString ("x", 100), -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String subject = c.keptCharacters < 0 ? juce::String::repeatedString ("s", 11900) : "Sonalto Feedback";
        const auto mail = buildFeedbackMail ("feedback@sonalto.example", subject, c.text);
        EXPECT_LE (mail.length(), 12000);
        EXPECT_TRUE (isAllowedExternalUrl (mail));
        if (c.keptCharacters < 0)
            EXPECT_EQ (mail, "mailto:feedback@sonalto.example?subject=" + subject);
        else
            EXPECT_EQ (bodyOf (mail), c.text.substring (0, c.keptCharacters) + note);
        // Past the cuts, as much as fits: one more character of the text would not.
        if (c.mostThatFits)
            EXPECT_GT (mail.upToFirstOccurrenceOf ("&body=", true, false).length()
                           + escapeForMail (c.text.substring (0, c.keptCharacters + 1) + note).length(),
                       12000);
    }
}

TEST (Feedback, EscapingIsJucesAddEscapeChars)
{
    const juce::String samples[] = { "", "plain", "a b&c=d?e#f+g%h/i\\j\n", ",$_-.*!'()~",
                                     juce::String::fromUTF8 ("\xe4\xb8\xad\xf0\x9f\x98\x80\xc3\xa9") };
    for (const auto& s : samples)
        EXPECT_EQ (escapeForMail (s), juce::URL::addEscapeChars (s, false)) << s;
}

TEST (Feedback, SendCopiesTheWholeTextAndOpensTheMailLater)
{
    becomeMessageThread();
    RecordingSystem system;
    FeedbackSettings settings { "feedback@sonalto.example", "0.8.3", system.handlers() };
    const auto text = cycle ("abcdefghijklmnopqrstuvwxyz", 20000);
    std::vector<bool> completions;
    sendFeedback ("  " + text + "\n", [&] (bool ok) { completions.push_back (ok); }, settings);
    EXPECT_TRUE (completions.empty()) << "the mail opens on a later turn of the message loop";
    EXPECT_EQ (system.clipboard, std::vector<juce::String> { text });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! completions.empty(); }, 5000));
    EXPECT_EQ (completions, std::vector<bool> { true });
    ASSERT_EQ (system.launched.size(), 1u);
    EXPECT_TRUE (system.launched[0].startsWith ("mailto:feedback@sonalto.example?subject=Sonalto%20Feedback%200.8.3&body="));
    EXPECT_EQ (bodyOf (system.launched[0]), text.substring (0, 8888) + note);
}

TEST (Feedback, SendRefusesBlankTextAndBadAddressesAtOnce)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* address;
        bool copied;
    };
    const Case cases[] = { { "blanks only", " \n\t ", "feedback@sonalto.example", false },
                           { "no mailbox", "Hello", "nobody", true } };
    becomeMessageThread();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingSystem system;
        std::vector<bool> completions;
        sendFeedback (c.text, [&] (bool ok) { completions.push_back (ok); }, { c.address, "0.8.3", system.handlers() });
        EXPECT_EQ (completions, std::vector<bool> { false });
        EXPECT_EQ (system.clipboard.size(), c.copied ? 1u : 0u);
        runMessageLoopFor (50);
        EXPECT_TRUE (system.launched.empty());
        EXPECT_EQ (completions.size(), 1u);
    }
}

TEST (Feedback, SubjectCarriesTheVersionWhenThereIsOne)
{
    becomeMessageThread();
    for (const auto& [version, subject] : { std::pair<const char*, const char*> { "", "Sonalto%20Feedback" },
                                            std::pair<const char*, const char*> { "0.8.3", "Sonalto%20Feedback%200.8.3" } })
    {
        RecordingSystem system;
        system.launchSucceeds = false;
        bool completed = false, result = true;
        sendFeedback ("Hi", [&] (bool ok) { completed = true; result = ok; }, { "f@sonalto.example", version, system.handlers() });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return completed; }, 5000));
        EXPECT_FALSE (result) << "a failed launch is reported";
        ASSERT_EQ (system.launched.size(), 1u);
        EXPECT_EQ (system.launched[0], juce::String ("mailto:f@sonalto.example?subject=") + subject + "&body=Hi");
    }
    EXPECT_EQ (FeedbackSettings::standard().applicationVersion, "") << "no application object in tests";
}
