#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/**
    One line of progress on a terminal, redrawn in place: shown only when the stream is a terminal,
    so that logs and pipes never see it. Cut to the terminal's width so that it never wraps.
    Message thread only.
*/
class ProgressLine
{
public:
    /** enabled: the stream is a terminal (the caller asks isatty). */
    ProgressLine (std::ostream& stream, bool enabled);
    ~ProgressLine();

    /** Replaces the line with the text (unchanged text is not redrawn). */
    void show (const juce::String& text);

    /** Removes the line, so that other output starts on a clean line. */
    void clear();

    bool isEnabled() const noexcept { return enabled; }

private:
    std::ostream& out;
    const bool enabled;
    juce::String shown;
};
