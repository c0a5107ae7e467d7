#pragma once

// `sonalto-cli level` as users run it: a separate process with a home folder of its own (so that
// the settings it reads are the test's), over a generated album folder tree.

#include "CliRunner.h"
#include "settings/SettingsStore.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <map>

class LevelFixture : public ::testing::Test
{
protected:
    LevelFixture()
    {
        environment.set = { { "HOME", home().getFullPathName() }, { "XDG_CONFIG_HOME", configFolder().getFullPathName() } };
        environment.unset = { "SONALTO_TEST_MODE" }; // the alert goes to stderr, not the test log
        environment.workingFolder = temp.path();
        userSettings.uiLanguage = AppSettings::languageEnglish;
    }

    juce::File home() const { return temp.file ("home"); }
    juce::File configFolder() const { return home().getChildFile (".config"); }
    juce::File album() const { return temp.file ("Album"); }
    juce::File userSettingsFile() const { return SettingsStore (configFolder()).settingsFile(); }

    void saveUserSettings() { ASSERT_TRUE (SettingsStore (configFolder()).save (userSettings)); }

    /** Runs `sonalto-cli level ARGS...` in the temporary folder. */
    CliRun level (juce::StringArray args)
    {
        args.insert (0, "level");
        return runCli (args, environment);
    }

    /** The document of a --json run, or void when it is not JSON. */
    static juce::var documentOf (const CliRun& run) { return juce::JSON::parse (run.out); }

    /** Measures files with the tool's own analyze command: one object per file. */
    juce::Array<juce::var> analyze (const juce::StringArray& files, bool lufs)
    {
        juce::StringArray args { "analyze", "--json", lufs ? "--lufs" : "--rms" };
        args.addArray (files);
        const auto run = runCli (args, environment);
        juce::Array<juce::var> results;
        for (const auto& line : juce::StringArray::fromLines (run.out.trimEnd()))
            results.add (juce::JSON::parse (line));
        EXPECT_EQ (results.size(), files.size()) << run.err;
        return results;
    }

    /**
        The album: files of different levels, formats and folders. a.wav, Sub/b.flac and
        Sub/Deep/c.aiff are plain tones; peaky.wav is a quiet tone under full-scale clicks (its gain
        is pulled back to the ceiling); short.wav is shorter than one loudness block; silent.wav is
        silence; six.wav has six channels and is refused.
    */
    void makeAlbum()
    {
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("a.wav"), sine (2, 44100, 3.0, 1000.0, 0.05), 44100, 24));
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("Sub/b.flac"), sine (1, 48000, 3.0, 440.0, 0.3), 48000, 16));
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("Sub/Deep/c.aiff"), sine (2, 44100, 3.0, 2500.0, 0.1), 44100, 24));
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("peaky.wav"), clicksOverTone(), 44100, 24));
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("short.wav"), sine (2, 44100, 0.3, 1000.0, 0.1), 44100, 16));
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("silent.wav"), silence (2, 44100), 44100, 16));
        ASSERT_TRUE (writeAudioFile (album().getChildFile ("six.wav"), sine (6, 44100, 0.5, 440.0, 0.1), 44100, 16));
    }

    /** Every file under the folder (relative path) with a 64-bit FNV-1a hash of its bytes. */
    static std::map<juce::String, juce::uint64> contentsOf (const juce::File& folder)
    {
        std::map<juce::String, juce::uint64> contents;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            contents[entry.getFile().getRelativePathFrom (folder)] = hashOf (entry.getFile());
        return contents;
    }

    /** Every file and folder under the folder, hidden ones included. */
    static juce::StringArray namesUnder (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    TempFolder temp;
    CliEnvironment environment;
    AppSettings userSettings;

private:
    static juce::uint64 hashOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        juce::uint64 hash = 14695981039346656037ull;
        for (size_t i = 0; i < bytes.getSize(); ++i)
            hash = (hash ^ (juce::uint8) bytes[i]) * 1099511628211ull;
        return hash;
    }

    static Signal clicksOverTone()
    {
        auto signal = sine (2, 44100, 3.0, 1000.0, 0.02);
        for (auto& channel : signal)
            for (size_t i = 0; i < channel.size(); i += 11025)
                channel[i] = 0.9f;
        return signal;
    }
};
