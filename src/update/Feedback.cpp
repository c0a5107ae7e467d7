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

// The largest length in 0..upTo whose mail fits, or -1 when even an empty prefix does not; a longer
// prefix never makes a shorter address, so a bisection finds it.
int longestFittingPrefix (const std::function<juce::String (int)>& mailWith, int upTo)
{
    if (! fits (mailWith (0)))
        return -1;
    int lo = 0, hi = upTo; // mailWith (lo) fits
    while (lo < hi)
    {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits (mailWith (mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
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
    auto withNote = [&] (int length) { return compose (body.substring (0, length) + note); };
    int tried = body.length();
    for (int cuts = 0;;)
    {
        if (const auto shortened = withNote (tried); fits (shortened))
            return shortened;
        if (tried <= shortestCutBody || ++cuts >= maxCuts || (2 * tried) / 3 == 0)
            break;
        tried = (2 * tried) / 3;
    }
    // The cuts can stop short of a fit (text that escapes long, such as Chinese): then the longest
    // prefix that still fits, so that the mail never loses more of the text than it must.
    if (const int kept = longestFittingPrefix (withNote, tried - 1); kept >= 0)
        return withNote (kept);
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
