#include "update/ReleaseNotes.h"

#include <string>

namespace
{
constexpr int maxNoteCharacters = 600;
const juce::String bullet = juce::String::charToString ((juce::juce_wchar) 0x2022) + " ";

juce::String trimmedString (const juce::var& release, const char* name)
{
    const auto& value = release[name];
    return value.isString() ? value.toString().trim() : juce::String();
}

juce::String clientSection (const juce::String& text)
{
    static const juce::String startMarker = "<!-- client -->";
    static const juce::String endMarker = "<!-- /client -->";
    const auto trimmed = text.trim();
    const auto start = trimmed.indexOf (startMarker);
    if (start < 0)
        return {};
    const auto contentStart = start + startMarker.length();
    const auto end = trimmed.indexOf (contentStart, endMarker);
    if (end < 0)
        return {};
    return trimmed.substring (contentStart, end).trim();
}

// Drops every "**", left to right, in one pass (juce::String::replace copies the rest of the text
// for each one, so a long run of them in a release's notes took minutes).
juce::String withoutBoldMarks (const juce::String& line)
{
    const auto text = line.toStdString();
    std::string kept;
    kept.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '*')
            ++i;
        else
            kept += text[i];
    }
    return juce::String::fromUTF8 (kept.data(), (int) kept.size());
}

juce::String plainLine (juce::String line)
{
    line = line.trim();
    if (line.startsWithChar ('>'))
        line = line.substring (1).trim();
    if (line.startsWithChar ('#'))
    {
        const auto blank = line.indexOfAnyOf (" \t");
        line = blank < 0 ? juce::String() : line.substring (blank + 1).trim();
    }
    line = withoutBoldMarks (line).removeCharacters ("`");
    if (line.startsWithChar ('-') || line.startsWithChar ('*'))
        line = bullet + line.substring (1).trim();
    return line;
}
} // namespace

juce::String toPlainText (const juce::String& markdown)
{
    // Blank lines are dropped below, so runs of them need no collapsing first.
    const auto text = markdown.replaceCharacter ('\r', '\n');
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    juce::String out;
    for (const auto& line : lines)
    {
        if (line.trim().isEmpty())
            continue;
        const auto plain = plainLine (line);
        if (plain.isNotEmpty())
            out << plain << "\n";
    }
    return out.trim();
}

juce::String limitNotes (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.length() > maxNoteCharacters ? trimmed.substring (0, maxNoteCharacters) + "..." : trimmed;
}

juce::String extractReleaseNotes (const juce::var& release)
{
    const auto userNotes = trimmedString (release, "user_release_notes");
    if (userNotes.isNotEmpty())
        return limitNotes (toPlainText (userNotes));

    auto body = release["body"].isString() ? release["body"].toString() : juce::String();
    if (body.isEmpty())
        body = release["release_notes"].isString() ? release["release_notes"].toString() : juce::String();
    const auto section = clientSection (body);
    return section.isEmpty() ? juce::String() : limitNotes (toPlainText (section));
}
