#pragma once

// Shared set-up of the writer tests: a batch root with generated sources, settings, and the
// checks that a write left nothing behind but what it should.

#include "export/LevelledFileWriter.h"
#include "settings/AppSettings.h"
#include "support/TestAudio.h"
#include "texts/UiLanguage.h"

#include <gtest/gtest.h>

#include <atomic>

class WriterFixture : public ::testing::Test
{
public: // the fault cases arrange through these
    void SetUp() override
    {
        formats.registerBasicFormats();
        setCurrentUiLanguage (AppSettings::languageEnglish);
    }

    void TearDown() override { setCurrentUiLanguage (AppSettings::languageChinese); }

    juce::File root() const { return temp.file ("Album"); }

    /** Writes a generated source below the root and returns its entry. */
    FileEntry source (const juce::String& relativePath, const Signal& signal, double sampleRate = 48000.0, int bits = 24)
    {
        FileEntry entry;
        entry.relativePath = relativePath;
        entry.file = root().getChildFile (relativePath);
        entry.status = EntryStatus::analyzed;
        EXPECT_TRUE (writeAudioFile (entry.file, signal, sampleRate, bits));
        return entry;
    }

    static AppSettings exportSettings (ExportFormat format = ExportFormat::wav, int bitDepth = AppSettings::bitDepthSource,
                                       bool dither = true)
    {
        AppSettings settings;
        settings.targetMode = TargetMode::lufs;
        settings.targetLufs = -23.0f;
        settings.namingMode = AppSettings::namingKeep;
        settings.exportFormat = format;
        settings.exportBitDepth = bitDepth;
        settings.ditherOnExport = dither;
        return settings;
    }

    LevelledWriteResult write (const FileEntry& entry, const AppSettings& settings, double gain = 1.0)
    {
        return writeLevelledFile (formats, entry, settings, root().getFullPathName(), gain, &cancel);
    }

    /** Every file below the folder, hidden ones included, as paths relative to it. */
    static juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray files;
        for (const auto& item : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles)) // hidden ones too
            files.add (item.getFile().getRelativePathFrom (folder));
        files.sort (false);
        return files;
    }

    static juce::MemoryBlock contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    TempFolder temp;
    juce::AudioFormatManager formats;
    std::atomic<bool> cancel { false };
};
