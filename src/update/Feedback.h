#pragma once

#include "update/SystemHandlers.h"

#include <sonalto/BuildSettings.h>

#include <functional>

// The feedback mail: composed as a "mailto:" address for the system's mail program, with the whole
// text also on the clipboard because long texts must be shortened to fit an address.

/** Where feedback goes and through what; the defaults are the build's mailbox and the real system. */
struct FeedbackSettings
{
    juce::String address = sonalto::build::feedbackMailbox;
    /** Appended to the subject when not empty; by default the running application's version. */
    juce::String applicationVersion;
    SystemHandlers handlers = SystemHandlers::system();

    /** The build's mailbox, the running application's version and the real system. */
    static FeedbackSettings standard();
};

/** The note that ends a shortened body (it has no English version). */
inline constexpr const char* clipboardNote = "\n\n完整内容已复制到剪贴板。";

/**
    "mailto:address?subject=...&body=..." within the mailto limit: the body as it is, or cut to two
    thirds again and again (at most eight times, not below 400 characters) and followed by the
    clipboard note; when no cut fits, the longest prefix that does, with the note. No body at all
    only when not even the note fits. Empty when the address has no "@" or nothing passes the gate.
*/
juce::String buildFeedbackMail (const juce::String& address, const juce::String& subject, const juce::String& body);

/** Percent-escaping for the mail address: the same text as juce::URL::addEscapeChars (text, false). */
juce::String escapeForMail (const juce::String& text);

/**
    Sends the trimmed text: copies it to the clipboard and, on a later turn of the message loop, opens
    the mail draft; complete(whether it opened). An empty text calls complete(false) at once and copies
    nothing; a mail address refused by the gate calls complete(false) at once. Message thread only.
*/
void sendFeedback (const juce::String& text, std::function<void (bool)> complete,
                   const FeedbackSettings& settings = FeedbackSettings::standard());
