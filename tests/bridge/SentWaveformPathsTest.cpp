#include "bridge/SentWaveformPaths.h"
#include "bridge/StateDocument.h"

#include <gtest/gtest.h>

namespace
{
/** An entry at /music/<name>.wav; a name ending in "-" has no waveform yet. */
FileEntry entry (const std::string& name)
{
    FileEntry e;
    const bool hasWaveform = name.back() != '-';
    e.file = juce::File ("/music").getChildFile (juce::String (hasWaveform ? name : name.substr (0, name.size() - 1)) + ".wav");
    if (hasWaveform)
        e.waveformPeaks = { 0.25f, 0.5f };
    return e;
}

/** Which entries of the next appStateChanged document carry their waveform, as 1 and 0. */
std::string sentIn (const std::vector<std::string>& batch, SentWaveformPaths& sent)
{
    std::vector<FileEntry> entries;
    for (const auto& name : batch)
        entries.push_back (entry (name));
    const auto document = makeStateDocument (StateReadings {}, entries, sent.filter());
    std::string flags;
    for (int i = 0; i < document["entries"].size(); ++i)
        flags += document["entries"][i].hasProperty ("waveformPeaks64") ? '1' : '0';
    return flags;
}
} // namespace

TEST (SentWaveformPaths, EachWaveformGoesOncePerPositionUntilCleared)
{
    struct Step
    {
        bool clearFirst;
        std::vector<std::string> batch;
        std::string expected;
    };
    const Step steps[] = {
        { false, { "a", "b", "c-" }, "110" },
        { false, { "a", "b", "c-" }, "000" },       // unchanged batch: nothing again
        { false, { "a", "b", "c" }, "001" },        // c's waveform arrived
        { false, { "b", "a", "c" }, "110" },        // a swap: both positions changed
        { false, { "b", "a", "c" }, "000" },
        { true, { "b", "a", "c" }, "111" },         // cleared and re-imported: all again
        { false, { "b" }, "0" },                    // a shorter batch keeps what is recorded
        { false, { "b", "d", "c" }, "010" },
        { true, {}, "" },
        { false, { "b", "d", "c" }, "111" },
    };
    SentWaveformPaths sent;
    int n = 0;
    for (const auto& step : steps)
    {
        if (step.clearFirst)
            sent.clear();
        EXPECT_EQ (sentIn (step.batch, sent), step.expected) << "step " << n++;
    }
}

TEST (SentWaveformPaths, AnalysedEntryIsRecordedWithOrWithoutWaveform)
{
    SentWaveformPaths sent;
    sent.recordSent (2, entry ("x-"));
    sent.recordSent (-1, entry ("y"));
    EXPECT_EQ (sent.recorded(), juce::StringArray ({ "", "", "/music/x.wav" }));
    // Its waveform went with the analysed entry, so the next document does not repeat it.
    EXPECT_EQ (sentIn ({ "a", "b", "x" }, sent), "110");
    EXPECT_EQ (sent.recorded(), juce::StringArray ({ "/music/a.wav", "/music/b.wav", "/music/x.wav" }));
}

TEST (SentWaveformPaths, PathsCompareExactly)
{
    SentWaveformPaths sent;
    EXPECT_EQ (sentIn ({ "take" }, sent), "1");
    EXPECT_EQ (sentIn ({ "Take" }, sent), "1");
    EXPECT_EQ (sentIn ({ "Take" }, sent), "0");
}
