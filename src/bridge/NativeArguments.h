#pragma once

#include <juce_core/juce_core.h>

// The argument conversions of the page's native functions. Position i counts from 0; an argument
// is present when the list has more than i elements. Pure; message thread in use.

namespace nativeArgs
{
/** toString() of argument i, else the empty text. */
juce::String text (const juce::Array<juce::var>& args, int i);

/** toDouble() of argument i narrowed to float, else fallback. */
float number (const juce::Array<juce::var>& args, int i, float fallback);

/** toBool() of argument i, else fallback. */
bool flag (const juce::Array<juce::var>& args, int i, bool fallback);

/** text(i) read as C's atoi reads it (blanks, a sign, digits up to the first other character; 0 when
    nothing parses), saturated at the int range instead of overflowing. */
int index (const juce::Array<juce::var>& args, int i);

/** The leading decimal integer of a text, as index() reads it. */
int leadingInteger (const juce::String& text);

/** A path list from one argument: a list's elements as text, or the text itself; each trimmed,
    empty ones dropped; anything else gives no paths. */
juce::StringArray pathList (const juce::var& argument);

/** round() to the nearest integer, ties to even, of a float product, saturated at the int range;
    a value that is not a number gives 0. */
int roundToEvenInt (float value);
} // namespace nativeArgs
