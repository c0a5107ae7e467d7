// Large libraries are levelled one album folder per run, several runs at a time (GNU parallel, a
// batch scheduler): runs on sibling folders sharing one home must not touch each other's work.

#include "LevelFixture.h"

#include <memory>

namespace
{
// The levelled audio of an export folder, without the report (its name carries the time).
std::map<juce::String, juce::uint64> levelledAudioOf (const std::map<juce::String, juce::uint64>& contents)
{
    std::map<juce::String, juce::uint64> audio;
    for (const auto& [path, hash] : contents)
        if (path.contains ("_leveled_"))
            audio.emplace (path, hash);
    return audio;
}
} // namespace

TEST_F (LevelFixture, RunsOnSiblingFoldersAtOnceShareNothing)
{
    saveUserSettings();
    const auto settingsBytes = userSettingsFile().loadFileAsString();
    const auto library = temp.file ("Library");
    const juce::StringArray albums { "First", "Second", "Third" };
    for (int i = 0; i < albums.size(); ++i)
    {
        const auto folder = library.getChildFile (albums[i]);
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("a.wav"), sine (2, 44100, 2.0, 440.0 * (i + 1), 0.05 * (i + 1)), 44100, 24));
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("Disc 2/b.flac"), sine (1, 48000, 2.0, 1000.0, 0.2), 48000, 16));
    }

    // Each album alone first, into a folder of its own: what a run gives when nothing else runs.
    std::map<juce::String, std::map<juce::String, juce::uint64>> alone;
    for (const auto& name : albums)
    {
        const auto out = temp.file ("Alone/" + name);
        const auto run = level ({ "--output", out.getFullPathName(), library.getChildFile (name).getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        alone[name] = levelledAudioOf (contentsOf (out));
        ASSERT_EQ (alone[name].size(), 2u);
    }

    // Then all at once, in place, as `parallel sonalto-cli level ::: Library/*` would.
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (const auto& name : albums)
        runs.push_back (std::make_unique<CliProcess> (juce::StringArray { "level", library.getChildFile (name).getFullPathName() },
                                                      environment));
    for (size_t i = 0; i < runs.size(); ++i)
    {
        ASSERT_TRUE (runs[i]->started());
        const auto run = runs[i]->wait();
        EXPECT_EQ (run.exitCode, 0) << albums[(int) i] << ": " << run.err;
    }

    for (const auto& name : albums)
    {
        SCOPED_TRACE (name.toStdString());
        const auto contents = contentsOf (library.getChildFile (name));
        EXPECT_EQ (levelledAudioOf (contents), alone[name]) << "the same copies as a run on its own, and only its own";
        int reports = 0;
        for (const auto& [path, hash] : contents)
            reports += path.endsWithIgnoreCase (".csv") && ! path.contains (juce::File::getSeparatorString()) ? 1 : 0;
        EXPECT_EQ (reports, 1) << "one report, in the album's own folder";
        EXPECT_EQ (contents.size(), 2u + 2u + 1u) << "sources, copies and the report; nothing left over";
    }
    EXPECT_EQ (userSettingsFile().loadFileAsString(), settingsBytes);
}
