#include "analysis/FileAnalysis.h"
#include "jobs/ImportCollection.h"
#include "jobs/ImportPath.h"
#include "support/TestAudio.h"
#include "texts/UiLanguage.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
using PathToGroup = std::map<juce::String, juce::String>;

class ImportCollectionTest : public ::testing::Test
{
protected:
    ImportCollectionTest() { registerAudioFormats (formats); }

    // A short mono (or wider) WAV file, created with its folders.
    juce::File audio (const juce::String& relativePath, int channels = 1)
    {
        const auto f = temp.file (relativePath);
        EXPECT_TRUE (writeAudioFile (f, sine (channels, 8000, 0.02, 440.0, 0.5), 8000, 16));
        return f;
    }

    ImportResult collect (const juce::StringArray& paths)
    {
        return collectImport (formats, paths, cancel, exit);
    }

    static PathToGroup groupsByRelativePath (const ImportResult& r)
    {
        PathToGroup out;
        for (const auto& e : r.entries)
            out[e.relativePath] = e.groupKey;
        return out;
    }

    juce::AudioFormatManager formats;
    std::atomic<bool> cancel { false }, exit { false };
    TempFolder temp;
};
} // namespace

TEST_F (ImportCollectionTest, FolderWalkTakesSupportedMonoAndStereoFilesAndPassesOverTheRest)
{
    audio ("Music/a.wav");
    audio ("Music/Sub/b.wav", 2);
    audio ("Music/Sub/Deeper/c.aif");
    audio ("Music/.hidden.wav");
    audio ("Music/song.WAV");
    audio ("Music/plain.wav").moveFileTo (temp.file ("Music/song")); // no extension
    temp.file ("Music/notes.txt").replaceWithText ("not audio");
    temp.file ("Music/broken.wav").replaceWithText ("not audio either");
    const auto six = audio ("Music/six.wav", 6);
    audio ("Elsewhere/linked.wav");
    ASSERT_TRUE (temp.file ("Elsewhere").createSymbolicLink (temp.file ("Music/Link"), true));

    const auto r = collect ({ temp.file ("Music").getFullPathName() });

    const PathToGroup expected { { "a.wav", "" },          { "Sub/b.wav", "Sub" },  { "Sub/Deeper/c.aif", "Sub/Deeper" },
                                 { ".hidden.wav", "" },    { "song.WAV", "" } };
    EXPECT_EQ (groupsByRelativePath (r), expected);
    EXPECT_EQ (r.acceptedCount, 5);
    EXPECT_EQ (r.rootFolder, temp.file ("Music").getFullPathName());
    ASSERT_EQ (r.multichannelFiles.size(), 1u);
    EXPECT_EQ (r.multichannelFiles[0].first, six.getFullPathName());
    EXPECT_EQ (r.multichannelFiles[0].second, 6);

    for (const auto& e : r.entries)
    {
        SCOPED_TRACE (e.relativePath);
        EXPECT_EQ (e.file, temp.file ("Music").getChildFile (e.relativePath));
        EXPECT_EQ (e.status, EntryStatus::pending);
        EXPECT_EQ (e.measuredLevelDb, -100.0);
        EXPECT_TRUE (e.statusMessage.isEmpty());
    }
}

TEST_F (ImportCollectionTest, ExportFoldersAreNotEnteredButLookAlikesAre)
{
    struct Case
    {
        const char* folder;
        bool entered;
    };
    const Case cases[] = { { "Mix_leveled", false },         { "Mix_leveled_2", false }, { "mix_LEVELED", false },
                           { "Album_leveled_-23.0LUFS", false }, { "Mix_Leveled_2", true },  { "Mix_leveledX", true },
                           { "leveled", true } };
    for (const auto& c : cases)
        audio (juce::String ("Drop/") + c.folder + "/x.wav");
    audio ("Drop/top.wav");

    const auto groups = groupsByRelativePath (collect ({ temp.file ("Drop").getFullPathName() }));

    EXPECT_EQ (groups.count ("top.wav"), 1u);
    for (const auto& c : cases)
        EXPECT_EQ (groups.count (juce::String (c.folder) + "/x.wav"), c.entered ? 1u : 0u) << c.folder;
}

TEST_F (ImportCollectionTest, DroppedFolderIsEnteredEvenAsALinkNamedLikeAnExportFolder)
{
    audio ("Real/a.wav");
    const auto link = temp.file ("Album_leveled");
    ASSERT_TRUE (temp.file ("Real").createSymbolicLink (link, true));

    const auto r = collect ({ link.getFullPathName() });

    ASSERT_EQ (r.entries.size(), 1u);
    EXPECT_EQ (r.entries[0].relativePath, "a.wav");
    EXPECT_EQ (r.entries[0].groupKey, "");
    EXPECT_EQ (r.entries[0].file, link.getChildFile ("a.wav"));
    EXPECT_EQ (r.rootFolder, link.getFullPathName());
}

TEST_F (ImportCollectionTest, DroppedFilesKeepTheirNameAndGroupByTheirFolder)
{
    const auto a = audio ("Music/a.wav");
    const auto b = audio ("Other/b.wav");
    const auto six = audio ("Other/six.wav", 6);

    const auto r = collect ({ a.getFullPathName(), six.getFullPathName(), b.getFullPathName() });

    ASSERT_EQ (r.entries.size(), 2u);
    EXPECT_EQ (r.entries[0].file, a);
    EXPECT_EQ (r.entries[0].relativePath, "a.wav");
    EXPECT_EQ (r.entries[0].groupKey, temp.file ("Music").getFullPathName());
    EXPECT_EQ (r.entries[1].relativePath, "b.wav");
    EXPECT_EQ (r.entries[1].groupKey, temp.file ("Other").getFullPathName());
    EXPECT_EQ (r.rootFolder, temp.file ("Music").getFullPathName()); // the first file decides
    ASSERT_EQ (r.multichannelFiles.size(), 1u);
    EXPECT_EQ (r.multichannelFiles[0], std::make_pair (six.getFullPathName(), 6));
}

TEST_F (ImportCollectionTest, ThePathsAreTakenInTheGivenOrderAndTheFirstFolderIsTheRoot)
{
    audio ("One/a.wav");
    audio ("Two/b.wav");
    const auto loose = audio ("Loose/c.wav");

    const auto r = collect ({ temp.file ("Missing/x.wav").getFullPathName(), loose.getFullPathName(),
                              temp.file ("Two").getFullPathName(), temp.file ("One").getFullPathName() });

    ASSERT_EQ (r.entries.size(), 3u);
    EXPECT_EQ (r.entries[0].file, loose);
    EXPECT_EQ (r.entries[1].relativePath, "b.wav");
    EXPECT_EQ (r.entries[2].relativePath, "a.wav");
    // A path that names nothing does not become the root; the first real file does.
    EXPECT_EQ (r.rootFolder, temp.file ("Loose").getFullPathName());
}

TEST_F (ImportCollectionTest, PathsThatNameNothingGiveNothing)
{
    const auto r = collect ({ "", "relative/a.wav", temp.file ("nothing.wav").getFullPathName(),
                              "file://" + temp.file ("nothing.wav").getFullPathName(), "not a path at all" });

    EXPECT_TRUE (r.entries.empty());
    EXPECT_TRUE (r.multichannelFiles.empty());
    EXPECT_EQ (r.rootFolder, "");
    EXPECT_EQ (r.acceptedCount, 0);
}

TEST_F (ImportCollectionTest, FileUrlOfAnExistingFileIsCollectedAsThatFile)
{
    const auto f = audio (juce::String::fromUTF8 ("My Songs/caf\xc3\xa9 + 100%.wav"));
    const auto folderUrl = "file://" + temp.path().getFullPathName() + "/My%20Songs/";

    const auto r = collect ({ folderUrl + "caf%C3%A9%20+%20100%25.wav" });

    ASSERT_EQ (r.entries.size(), 1u);
    EXPECT_EQ (r.entries[0].file, f);
    EXPECT_EQ (r.entries[0].relativePath, f.getFileName());
    EXPECT_EQ (r.rootFolder, f.getParentDirectory().getFullPathName());
}

TEST_F (ImportCollectionTest, FileUrlsDecodeToLocalPaths)
{
    struct Case
    {
        const char* url;
        const char* path; // nullptr: not a local file
    };
    const Case cases[] = {
        { "file:///home/u/a.wav", "/home/u/a.wav" },
        { "FILE:///home/u/a.wav", "/home/u/a.wav" },
        { "file://localhost/home/u/a%20b.wav", "/home/u/a b.wav" },
        { "file:/home/u/a.wav", "/home/u/a.wav" },
        { "file:///home/u/a+b.wav", "/home/u/a+b.wav" },
        { "file:///home/u/%E4%B8%AD.wav", "/home/u/\xe4\xb8\xad.wav" },
        { "file:///home/u/50%.wav", "/home/u/50%.wav" },
        { "file:///home/u/a%23b.wav#frag", "/home/u/a#b.wav" },
        { "file:///home/u/a.wav?x=1", "/home/u/a.wav" },
        { "file://server/share/a.wav", nullptr },
        { "file:relative.wav", nullptr },
        { "file:///home/u/a%00.wav", nullptr },
        { "file:///home/u/%FF.wav", nullptr },
        { "file:///home/u/%C3.wav", nullptr },                  // cut off
        { "file:///home/u/..%C0%AF..%C0%AFetc.wav", nullptr },  // overlong '/'
        { "file:///home/u/%E0%80%AF.wav", nullptr },
        { "file:///home/u/%F0%80%80%AF.wav", nullptr },
        { "file:///home/u/%ED%A0%80.wav", nullptr },            // a surrogate
        { "file:///home/u/%F4%90%80%80.wav", nullptr },         // past U+10FFFF
        { "file:///home/u/%F0%9F%98%80.wav", "/home/u/\xf0\x9f\x98\x80.wav" },
        { "http://host/a.wav", nullptr },
        { "/home/u/a.wav", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        const auto f = fileFromFileUrl (c.url);
        ASSERT_EQ (f.has_value(), c.path != nullptr);
        if (c.path != nullptr)
            EXPECT_EQ (f->getFullPathName(), juce::String::fromUTF8 (c.path));
    }
}

TEST_F (ImportCollectionTest, NamesDifferingOnlyInCaseAreTwoEntries)
{
    audio ("Case/a.wav");
    audio ("Case/A.wav");

    const auto groups = groupsByRelativePath (collect ({ temp.file ("Case").getFullPathName() }));

    EXPECT_EQ (groups, (PathToGroup { { "a.wav", "" }, { "A.wav", "" } }));
}

TEST_F (ImportCollectionTest, FolderItemsAreTakenByNameWhateverTheListingOrder)
{
    // Made out of order: the file system's listing order is its own (creation, hash or reverse).
    for (auto name : { "Album/track10.wav", "Album/b/x.wav", "Album/Track2.wav", "Album/track1.wav", "Album/B.wav",
                       "Album/a.wav", "Album/b/a.wav", "Album/c.wav" })
        audio (name);

    const auto r = collect ({ temp.file ("Album").getFullPathName() });

    juce::StringArray order;
    for (const auto& e : r.entries)
        order.add (e.relativePath);
    EXPECT_EQ (order, (juce::StringArray { "a.wav", "b/a.wav", "b/x.wav", "B.wav", "c.wav", "track1.wav", "Track2.wav",
                                           "track10.wav" }));
}

TEST_F (ImportCollectionTest, GroupKeyIsTheSubFolderWithForwardSlashes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "a.wav", "" }, { "Sub/b.wav", "Sub" }, { "A/B/c.wav", "A/B" }, { "/x.wav", "" }, { "back\\slash.wav", "" },
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ (groupKeyForRelativePath (path), key) << path;
}

namespace
{
// A WAV format that raises a flag once it has been asked for a given number of readers.
class TripwireWavFormat : public juce::WavAudioFormat
{
public:
    TripwireWavFormat (std::atomic<bool>& f, int after) : flag (f), tripAfter (after) {}

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        if (++readers >= tripAfter)
            flag = true;
        return juce::WavAudioFormat::createReaderFor (in, deleteStreamIfOpeningFails);
    }

    int readers = 0;

private:
    std::atomic<bool>& flag;
    const int tripAfter;
};
} // namespace

TEST_F (ImportCollectionTest, EitherFlagStopsTheCollectionBetweenItems)
{
    for (int i = 0; i < 6; ++i)
        audio ("Big/Sub" + juce::String (i % 2) + "/f" + juce::String (i) + ".wav");
    const auto late = audio ("Late/z.wav");

    for (const bool useExitFlag : { false, true })
    {
        SCOPED_TRACE (useExitFlag ? "exit flag" : "cancel flag");
        std::atomic<bool> cancelFlag { false }, exitFlag { false };
        juce::AudioFormatManager tripping;
        auto* format = new TripwireWavFormat (useExitFlag ? exitFlag : cancelFlag, 3);
        tripping.registerFormat (format, true);

        const auto r = collectImport (tripping, { temp.file ("Big").getFullPathName(), late.getFullPathName() },
                                      cancelFlag, exitFlag);

        EXPECT_EQ (format->readers, 3);
        EXPECT_EQ (r.entries.size(), 3u);
        EXPECT_EQ (r.acceptedCount, 3);
        EXPECT_FALSE (useExitFlag ? cancelFlag.load() : exitFlag.load()); // the other flag is left alone
    }
}

TEST_F (ImportCollectionTest, AFlagSetBeforehandCollectsNothing)
{
    const auto a = audio ("a.wav");
    cancel = true;
    EXPECT_TRUE (collect ({ a.getFullPathName(), temp.path().getFullPathName() }).entries.empty());
    cancel = false;
    exit = true;
    EXPECT_TRUE (collect ({ a.getFullPathName() }).entries.empty());
    EXPECT_EQ (collect ({ a.getFullPathName() }).rootFolder, "");
}

TEST_F (ImportCollectionTest, WhatIsPassedOverIsListedWithItsReason)
{
    setCurrentUiLanguage (AppSettings::languageEnglish);
    audio ("Set/good.wav");
    audio ("Set/six.wav", 6);
    temp.file ("Set/broken.flac").replaceWithText ("not audio");
    temp.file ("Set/notes.txt").replaceWithText ("not named like audio: not listed");
    ASSERT_EQ (::mkfifo (temp.file ("Set/pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    audio ("Set/Live_leveled_by_me/inside.wav");

    const auto r = collect ({ temp.file ("Set").getFullPathName(), temp.file ("Set/missing.wav").getFullPathName() });

    ASSERT_EQ (r.entries.size(), 1u);
    const auto at = [this] (const char* relative) { return temp.file (relative).getFullPathName(); };
    const std::vector<PassedOverFile> expected {
        { at ("Set/broken.flac"), "Unsupported or unreadable format" },
        { at ("Set/Live_leveled_by_me"), "Folder named like an export folder (\"_leveled\"): not imported",
          PassedOverFile::Kind::exportFolder },
        { at ("Set/pipe.wav"), "Not a regular file (a pipe, socket or device)" },
        { at ("Set/six.wav"), "Unsupported channel count: 6 (only mono and stereo are supported)",
          PassedOverFile::Kind::multichannel },
    };
    EXPECT_EQ (r.passedOver, expected);
    setCurrentUiLanguage (AppSettings::languageChinese);
}
