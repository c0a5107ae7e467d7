#pragma once

#include <juce_core/juce_core.h>

// The release notes shown in the update prompt: light Markdown turned into short plain text.
// Pure functions.

/**
    The notes of a release description: "user_release_notes" when it is not blank; otherwise the
    section between "<!-- client -->" and "<!-- /client -->" of "body" (or of "release_notes" when
    "body" is empty). Text outside the markers is never shown; no section gives empty notes.
*/
juce::String extractReleaseNotes (const juce::var& release);

/**
    Plain lines from light Markdown: blank lines dropped, a leading ">" and heading marks removed,
    "**" and "`" removed, "-" and "*" list marks turned into "• ".
*/
juce::String toPlainText (const juce::String& markdown);

/** Trimmed; longer than 600 characters: the first 600 and "...". */
juce::String limitNotes (const juce::String& text);
