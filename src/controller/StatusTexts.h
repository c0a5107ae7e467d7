#pragma once

#include <juce_core/juce_core.h>

// The controller's status lines and summaries, called only by the controller. Each returns the text in the current UI language,
// chosen when it is called; callable from any thread.

juce::String importingText();
juce::String analyzingText();
juce::String analyzingProgressText (int done, int total);
/** The preview-process job: the in-memory check, which writes nothing. */
juce::String checkingProgressText (int done, int total);
juce::String exportingProgressText (int done, int total);
juce::String cancelledText();
juce::String idleSummaryText (int total, int analysed, int warnings, int done, int failed);
juce::String previewSummaryText (int processed, int onTarget, int offTarget, int overCeiling, int clipped);
juce::String exportSummaryText (int exported, int verified, int onTarget, int flagged);
juce::String exportedText (int count);
juce::String exportFailedText (int count);
juce::String multichannelSummaryText (int count);
juce::String multichannelFileLine (const juce::String& fileName, int channels);
