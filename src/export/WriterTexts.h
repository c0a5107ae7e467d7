#pragma once

#include <juce_core/juce_core.h>

// The failure texts of the levelled file writer and the report, built in the current UI language
// when called (the channel-count text exists in English only). A reason is the system's own text,
// passed through; its part in parentheses is left out when the system gave none.
// Callable from any thread.

namespace WriterText
{
juce::String cannotReadSource();
juce::String unsupportedChannelCount (int channels);
juce::String sourceHasNoAudio();
juce::String cannotCreateFolder (const juce::String& folder, const juce::String& reason);
juce::String outputNotWritable (const juce::String& path);
juce::String cannotCreateFile (const juce::String& path, const juce::String& reason);
juce::String cannotCreateWriter (int channels, int bitDepth);
juce::String cancelled();
juce::String readFailed();
juce::String writeFailed();
} // namespace WriterText
