#include "update/Feedback.h"

#include "update/ApplicationVersion.h"
#include "update/ExternalLinks.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr int maxCuts = 8;
constexpr int shortestCutBody = 400;

bool fits (const juce::String& mail)
{
    return mail.length() <= maxMailtoLength && isAllowedExternalUrl (mail);
}

juce::String feedbackSubject (const juce::String& version)
{
    return version.isNotEmpty() ? "Sonalto Feedback " + version : juce::String ("Sonalto Feedback");
}
} // namespace

FeedbackSettings FeedbackSettings::standard()
{
    FeedbackSettings settings;
    settings.applicationVersion = runningApplicationVersion();
    return settings;
}

// The output of juce::URL::addEscapeChars (text, false), built in one pass: that one inserts into an
// array per escaped byte, which takes seconds for a long feedback text in Chinese.
juce::String escapeForMail (const juce::String& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    static const juce::String legal (",$_-.*!'()");
    juce::MemoryOutputStream out;
    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isLetterOrDigit (c) || legal.containsChar ((juce::juce_wchar) c))
            out.writeByte (c);
        else
            out << '%' << hex[((unsigned char) c) >> 4] << hex[c & 15];
    }
    return out.toUTF8();
}

juce::String buildFeedbackMail (const juce::String& rawAddress, const juce::String& subject, const juce::String& body)
{
    const auto address = rawAddress.trim();
    if (! address.containsChar ('@'))
        return {};
    const auto head = "mailto:" + address + "?subject=" + escapeForMail (subject);
    auto compose = [&head] (const juce::String& b) { return head + "&body=" + escapeForMail (b); };

    if (const auto whole = compose (body); fits (whole))
        return whole;

    const juce::String note = juce::CharPointer_UTF8 (clipboardNote);
    auto t = body;
    for (int cuts = 0;;)
    {
        if (const auto shortened = compose (t + note); fits (shortened))
            return shortened;
        if (t.length() <= shortestCutBody)
            break;
        t = t.substring (0, (2 * t.length()) / 3);
        if (++cuts >= maxCuts || t.isEmpty())
            break;
    }
    return isAllowedExternalUrl (head) ? head : juce::String();
}

void sendFeedback (const juce::String& text, std::function<void (bool)> complete, const FeedbackSettings& settings)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto feedback = text.trim();
    if (feedback.isEmpty())
    {
        complete (false);
        return;
    }
    if (settings.handlers.copyToClipboard)
        settings.handlers.copyToClipboard (feedback);

    const auto mail = buildFeedbackMail (settings.address, feedbackSubject (settings.applicationVersion), feedback);
    if (! isAllowedExternalUrl (mail))
    {
        complete (false);
        return;
    }
    // Deferred, so that the page's call returns before the shell starts the mail program.
    auto completion = std::make_shared<std::function<void (bool)>> (std::move (complete));
    if (! juce::MessageManager::callAsync ([mail, handlers = settings.handlers, completion] { (*completion) (openUrl (mail, handlers)); }))
        (*completion) (false);
}
