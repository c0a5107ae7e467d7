#include "bridge/ProtocolWords.h"

#include <gtest/gtest.h>

TEST (ProtocolWords, EveryValueHasItsWordAndOthersTheLastWord)
{
    using Word = juce::String (*) (int);
    struct Case
    {
        const char* name;
        Word word;
        std::vector<juce::String> expected; // for -1, 0, 1, …, and one past the last listed value
    };
    const Case cases[] = {
        { "entry status", [] (int v) { return entryStatusWord ((EntryStatus) v); },
          { "pending", "pending", "analyzed", "warning", "skipped", "processing", "done", "failed", "pending" } },
        { "status level", [] (int v) { return statusLevelWord ((StatusLevel) v); }, { "idle", "idle", "busy", "warning", "error", "idle" } },
        { "job kind", [] (int v) { return jobKindWord ((JobKind) v); },
          { "none", "none", "import", "analyze", "preview", "export", "none" } },
        { "target mode", [] (int v) { return targetModeWord ((TargetMode) v); }, { "rms", "rms", "lufs", "rms" } },
        { "gain mode", [] (int v) { return gainModeWord ((GainMode) v); }, { "track", "track", "group", "track" } },
        { "export verification", exportVerifyWord, { "off", "off", "verify", "csv", "off" } },
        { "export format", [] (int v) { return exportFormatWord ((ExportFormat) v); }, { "wav", "wav", "flac", "aiff", "wav" } },
        { "bit depth", exportBitDepthWord, { "source", "source", "16", "24", "32", "source" } },
        { "naming", namingModeWord, { "keep", "keep", "suffix", "keep" } },
        { "language", uiLanguageWord, { "zh", "zh", "en", "zh" } },
        { "theme", [] (int v) { return uiThemeWord (v == 1); }, { "light", "light", "dark", "light" } },
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (c.word ((int) i - 1), c.expected[i]) << c.name << " " << (int) i - 1;
}
