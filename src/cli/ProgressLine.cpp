/*
 * Redraws one status line in place: show erases the old text and writes the new one cut to the
 * window, clear erases it, and the remembered text tells both whether anything needs writing.
 */
#include "cli/ProgressLine.h"

#include "cli/TextWidth.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
constexpr const char* eraseLine = "\r\033[K";

// Asked at each redraw, so a resized window counts from then on.
int terminalColumns()
{
    winsize size {};
    if (::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
} // namespace

ProgressLine::ProgressLine (std::ostream& stream, bool isTerminal) : out (stream), enabled (isTerminal) {}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show (const juce::String& text)
{
    if (! enabled || text == shown)
        return;
    shown = text;
    // One column stays free: some terminals wrap when the last one is written.
    out << eraseLine << cutToWidth (text, terminalColumns() - 1).toStdString() << std::flush;
}

void ProgressLine::clear()
{
    if (! enabled || shown.isEmpty())
        return;
    shown.clear();
    out << eraseLine << std::flush;
}
