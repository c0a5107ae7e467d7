#include "Rf64Form.h"
#include "WriterFixture.h"
#include "export/ExportVerification.h"
#include "texts/FailureTexts.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include <unistd.h>

namespace
{
// What the tests tag every source with: Latin and CJK text, and gain tags that must not travel.
const std::vector<std::pair<const char*, const char*>> keptFields {
    { "TITLE", "Café déjà vu" }, { "ARTIST", "周杰伦 & 王菲" }, { "ALBUM", "夜曲 Nocturne" },
    { "DATE", "2024" }, { "TRACKNUMBER", "3" },
};
const std::vector<std::pair<const char*, const char*>> gainFields {
    { "REPLAYGAIN_TRACK_GAIN", "-6.50 dB" }, { "REPLAYGAIN_TRACK_PEAK", "0.988" },
    { "REPLAYGAIN_ALBUM_GAIN", "-7.00 dB" }, { "REPLAYGAIN_ALBUM_PEAK", "0.990" },
    { "R128_TRACK_GAIN", "-1664" }, { "R128_ALBUM_GAIN", "-1792" },
};
const auto pictureDescription = TagLib::String ("封面 cover", TagLib::String::UTF8);

TagLib::String utf8 (const char* text) { return TagLib::String (text, TagLib::String::UTF8); }

TagLib::ByteVector pictureBytes()
{
    TagLib::ByteVector bytes ("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 400; ++i)
        bytes.append ((char) (i * 37));
    return bytes;
}

TagLib::PropertyMap sourceProperties()
{
    TagLib::PropertyMap map;
    for (const auto& [key, value] : keptFields)
        map.replace (key, TagLib::StringList (utf8 (value)));
    for (const auto& [key, value] : gainFields)
        map.replace (key, TagLib::StringList (utf8 (value)));
    return map;
}

TagLib::ID3v2::AttachedPictureFrame* apicFrame()
{
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setTextEncoding (TagLib::String::UTF8);
    frame->setPicture (pictureBytes());
    frame->setMimeType ("image/png");
    frame->setType (TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setDescription (pictureDescription);
    return frame;
}

TagLib::FLAC::Picture* flacPicture()
{
    auto* picture = new TagLib::FLAC::Picture();
    picture->setData (pictureBytes());
    picture->setMimeType ("image/png");
    picture->setType (TagLib::FLAC::Picture::FrontCover);
    picture->setDescription (pictureDescription);
    return picture;
}

void tagId3v2 (TagLib::ID3v2::Tag& tag)
{
    tag.setProperties (sourceProperties());
    tag.addFrame (apicFrame());
}

// Tags a generated source the way a tagging program would, in its format's own containers.
bool tagSource (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    const auto extension = file.getFileExtension();
    if (extension == ".wav")
    {
        TagLib::RIFF::WAV::File f (path);
        tagId3v2 (*f.ID3v2Tag());
        return f.save (TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone);
    }
    if (extension == ".aiff")
    {
        TagLib::RIFF::AIFF::File f (path);
        tagId3v2 (*f.tag());
        return f.save();
    }
    if (extension == ".mp3")
    {
        TagLib::MPEG::File f (path);
        tagId3v2 (*f.ID3v2Tag (true));
        return f.save (TagLib::MPEG::File::ID3v2);
    }
    if (extension == ".flac")
    {
        TagLib::FLAC::File f (path);
        f.setProperties (sourceProperties());
        f.addPicture (flacPicture());
        return f.save();
    }
    TagLib::Ogg::Vorbis::File f (path);
    f.tag()->setProperties (sourceProperties());
    f.tag()->addPicture (flacPicture());
    return f.save();
}

struct ReadBack
{
    TagLib::PropertyMap properties;
    int pictures = 0;
    bool pictureMatches = false;
};

void notePicture (ReadBack& r, const TagLib::ByteVector& data, const TagLib::String& mime, int type, const TagLib::String& description)
{
    ++r.pictures;
    r.pictureMatches = data == pictureBytes() && mime == "image/png" && type == 3 && description == pictureDescription;
}

ReadBack readBack (const juce::File& file)
{
    ReadBack r;
    const auto path = file.getFullPathName().toRawUTF8();
    r.properties = TagLib::FileRef (path).file()->properties();
    auto noteApic = [&r] (TagLib::ID3v2::Tag* tag) {
        for (auto* frame : tag->frameList ("APIC"))
            if (auto* p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*> (frame))
                notePicture (r, p->picture(), p->mimeType(), (int) p->type(), p->description());
    };
    if (file.hasFileExtension ("flac"))
    {
        TagLib::FLAC::File f (path); // owns the pictures: it must outlive the loop
        for (auto* p : f.pictureList())
            notePicture (r, p->data(), p->mimeType(), (int) p->type(), p->description());
    }
    else if (file.hasFileExtension ("wav"))
    {
        TagLib::RIFF::WAV::File f (path);
        if (f.hasID3v2Tag())
            noteApic (f.ID3v2Tag());
    }
    else
    {
        TagLib::RIFF::AIFF::File f (path);
        if (f.hasID3v2Tag())
            noteApic (f.tag());
    }
    return r;
}

juce::String lamePath()
{
    for (auto folder : { "/usr/bin", "/usr/local/bin" })
        if (juce::File (folder).getChildFile ("lame").existsAsFile())
            return juce::File (folder).getChildFile ("lame").getFullPathName();
    return {};
}

// MP3 sources are encoded by Debian's lame from a WAV the test writes.
bool writeMp3 (const juce::File& mp3, const Signal& signal)
{
    const auto wav = mp3.withFileExtension ("tmp.wav");
    if (! writeAudioFile (wav, signal, 44100.0, 16))
        return false;
    juce::ChildProcess lame;
    const bool ran = lame.start (juce::StringArray { lamePath(), "--quiet", "-b", "128", wav.getFullPathName(), mp3.getFullPathName() })
                     && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0;
    wav.deleteFile();
    return ran && mp3.existsAsFile();
}

const std::pair<ExportFormat, const char*> outputFormats[] = { { ExportFormat::wav, "wav" },
                                                             { ExportFormat::flac, "flac" },
                                                             { ExportFormat::aiff, "aiff" } };
// Keeps the first bytes a writer writes and only counts the rest: a WAV header without the disk.
class HeaderOnlyStream : public juce::OutputStream
{
public:
    explicit HeaderOnlyStream (juce::MemoryBlock& h) : header (h) { header.setSize (256, true); }

    void flush() override {}
    bool setPosition (juce::int64 p) override { position = p; return true; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t n) override
    {
        if (position < (juce::int64) header.getSize())
            header.copyFrom (data, (int) position, std::min (n, header.getSize() - (size_t) position));
        position += (juce::int64) n;
        return true;
    }

private:
    juce::MemoryBlock& header;
    juce::int64 position = 0;
};
} // namespace

class TagCarryTest : public WriterFixture
{
protected:
    FileEntry taggedSource (const juce::String& name)
    {
        const auto signal = sine (2, 44100.0, 1.2, 440.0, 0.4);
        FileEntry entry;
        if (name.endsWith (".mp3"))
        {
            entry.relativePath = name;
            entry.file = root().getChildFile (name);
            root().createDirectory();
            EXPECT_TRUE (writeMp3 (entry.file, signal)) << "lame is installed by scripts/install-deps";
        }
        else
            entry = source (name, signal, 44100.0, name.endsWith (".ogg") ? 16 : 24);
        EXPECT_TRUE (tagSource (entry.file)) << name;
        return entry;
    }

    juce::File levelled (const FileEntry& entry, ExportFormat format, bool keepTags, const juce::String& folder,
                         const TagCarrierFunction& carrier = carryTags)
    {
        auto settings = exportSettings (format);
        settings.keepTags = keepTags;
        settings.outputDirectory = temp.file (folder).getFullPathName();
        auto e = entry;
        e.outputPath = temp.file (folder).getChildFile (entry.file.getFileNameWithoutExtension()).getFullPathName();
        LevelledWriteContext context;
        context.carryTagsInto = carrier;
        const auto result = writeLevelledFile (formats, e, settings, root().getFullPathName(), 0.5, &cancel, context);
        EXPECT_TRUE (result.ok) << writeFailureText (result.failure);
        return juce::File (result.path);
    }
};

TEST_F (TagCarryTest, EveryFormatPairCarriesTextAndPictureButNoGainTags)
{
    ASSERT_TRUE (lamePath().isNotEmpty()) << "lame is installed by scripts/install-deps";
    for (const auto* name : { "a.wav", "a.aiff", "a.flac", "a.ogg", "a.mp3" })
    {
        const auto entry = taggedSource (name);
        for (const auto& [format, extension] : outputFormats)
        {
            SCOPED_TRACE (juce::String (name) + " to " + extension);
            const auto copy = levelled (entry, format, true, juce::String ("out-") + extension);
            ASSERT_TRUE (copy.hasFileExtension (extension));
            const auto back = readBack (copy);
            for (const auto& [key, value] : keptFields)
                EXPECT_EQ (back.properties[key], TagLib::StringList (utf8 (value))) << key;
            for (const auto& [key, value] : gainFields)
                EXPECT_FALSE (back.properties.contains (key)) << key;
            EXPECT_EQ (back.pictures, 1);
            EXPECT_TRUE (back.pictureMatches);
        }
    }
}

TEST_F (TagCarryTest, SamplesAreTheSameWithAndWithoutTagsAndNothingIsLeftBehind)
{
    for (const auto* name : { "b.wav", "b.flac" })
    {
        const auto entry = taggedSource (name);
        for (const auto& [format, extension] : outputFormats)
        {
            SCOPED_TRACE (juce::String (name) + " to " + extension);
            const auto tagged = levelled (entry, format, true, "tagged");
            const auto plain = levelled (entry, format, false, "plain");
            EXPECT_EQ (readRawSamples (tagged), readRawSamples (plain));
            EXPECT_FALSE (readRawSamples (tagged).empty());
            EXPECT_GT (tagged.getSize(), plain.getSize() + 400); // the picture went into one of them
            const auto untagged = readBack (plain);
            EXPECT_FALSE (untagged.properties.contains ("TITLE"));
            EXPECT_EQ (untagged.pictures, 0);
        }
    }
    // Only the finished copies: no temporary file of the tagging step.
    EXPECT_EQ (filesBelow (temp.file ("tagged")).joinIntoString (" "), "b.aiff b.flac b.wav");
}

TEST_F (TagCarryTest, WavToWavKeepsTheBroadcastWaveDescriptionAndInfoList)
{
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("Take 7, room tone", "Sonalto tests", "REF-0042",
                                                              juce::Time (2024, 4, 5, 10, 30), 123456789, "A=PCM,F=44100");
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Morning take");
    FileEntry entry;
    entry.relativePath = "bwf.wav";
    entry.file = root().getChildFile ("bwf.wav");
    ASSERT_TRUE (writeAudioFile (entry.file, sine (2, 48000.0, 1.0, 440.0, 0.4), 48000.0, 24, metadata));

    for (const bool keep : { true, false })
    {
        SCOPED_TRACE (keep ? "kept" : "not kept");
        const auto copy = levelled (entry, ExportFormat::wav, keep, keep ? "kept" : "plain");
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (copy));
        ASSERT_NE (reader, nullptr);
        const auto& values = reader->metadataValues;
        EXPECT_EQ (values[juce::WavAudioFormat::bwavDescription], keep ? "Take 7, room tone" : "");
        EXPECT_EQ (values[juce::WavAudioFormat::bwavOriginatorRef], keep ? "REF-0042" : "");
        EXPECT_EQ (values[juce::WavAudioFormat::bwavTimeReference], keep ? "123456789" : "");
        EXPECT_EQ (values[juce::WavAudioFormat::bwavCodingHistory], keep ? "A=PCM,F=44100" : "");
        EXPECT_EQ (values[juce::WavAudioFormat::riffInfoTitle], keep ? "Morning take" : "");
        // The INFO title reaches TagLib's neutral properties too.
        EXPECT_EQ (readBack (copy).properties["TITLE"], keep ? TagLib::StringList ("Morning take") : TagLib::StringList());
    }
}

TEST_F (TagCarryTest, AnUntaggedSourceGivesAnUntaggedCopy)
{
    const auto entry = source ("plain.flac", sine (1, 44100.0, 1.0, 440.0, 0.4), 44100.0, 16);
    for (const auto& [format, extension] : outputFormats)
    {
        SCOPED_TRACE (extension);
        const auto copy = levelled (entry, format, true, "out");
        EXPECT_TRUE (readBack (copy).properties.isEmpty());
        EXPECT_EQ (readRawSamples (copy), readRawSamples (levelled (entry, format, false, "plain")));
    }
}

TEST_F (TagCarryTest, ATagSaveThatFailsGivesTheCopyAgainCompleteAndWithoutTags)
{
    for (const auto* name : { "f.wav", "f.flac" })
    {
        const auto entry = taggedSource (name);
        for (const auto& [format, extension] : outputFormats)
        {
            SCOPED_TRACE (juce::String (name) + " to " + extension);
            const auto folder = juce::String ("fallback-") + juce::File (name).getFileExtension().substring (1) + extension;
            int calls = 0;
            juce::File staged;
            // The tags go in, then the save breaks off halfway through the file, as on a full disk.
            const auto failingSave = [&] (const juce::File& source, const juce::String& formatName, const juce::File& copy, ExportFormat exportFormat) {
                ++calls;
                staged = copy;
                EXPECT_EQ (carryTags (source, formatName, copy, exportFormat), TagCarryResult::carried);
                EXPECT_EQ (::truncate (copy.getFullPathName().toRawUTF8(), (off_t) copy.getSize() / 2), 0);
                return TagCarryResult::saveFailed;
            };
            const auto copy = levelled (entry, format, true, folder, failingSave);
            const auto plain = levelled (entry, format, false, juce::String ("plain-") + folder);
            EXPECT_EQ (calls, 1); // the second write carries no tags
            EXPECT_NE (staged, copy);
            EXPECT_FALSE (staged.exists());
            // Complete and untagged: the very file a write without tags gives, and it re-measures.
            EXPECT_TRUE (contentsOf (copy) == contentsOf (plain));
            EXPECT_TRUE (readBack (copy).properties.isEmpty());
            const auto check = verifyExportedFile (formats, copy, exportSettings (format));
            EXPECT_TRUE (check.ok);
            EXPECT_EQ (check.levelDb, verifyExportedFile (formats, plain, exportSettings (format)).levelDb);
            EXPECT_EQ (filesBelow (temp.file (folder)).joinIntoString (" "), juce::String ("f.") + extension);
        }
    }
}

// JUCE's WAV writer turns a file into RF64 once its audio reaches 4 GiB, a size no test writes to
// disk: its header, written into a stream that keeps only the header, shows the switch and what
// the writer then writes, which rf64::convert gives a small file.
TEST (Rf64Copies, JucesWavWriterTurnsToRf64AtFourGibibytesOfAudioAsTheTestsMakeIt)
{
    juce::MemoryBlock riff, rf64;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new HeaderOnlyStream (rf64), 44100.0, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    constexpr int block = 1 << 16;
    const std::vector<int> zeros (block);
    const int* channels[] = { zeros.data(), zeros.data() };
    constexpr juce::int64 frames = (juce::int64) 1 << 29; // 8 bytes a frame: 4 GiB
    for (juce::int64 done = 0; done < frames - 1;)
    {
        const int n = (int) std::min<juce::int64> (block, frames - 1 - done);
        ASSERT_TRUE (writer->write (channels, n));
        done += n;
    }
    ASSERT_TRUE (writer->flush()); // the header of 4 GiB less one frame
    riff = rf64;
    ASSERT_TRUE (writer->write (channels, 1));
    writer.reset();

    ASSERT_TRUE (rf64::idAt (riff, 0, "RIFF"));
    ASSERT_TRUE (rf64::idAt (rf64, 0, "RF64"));
    EXPECT_EQ (rf64::read32 (rf64, 4), 0xffffffffu);
    EXPECT_TRUE (rf64::idAt (rf64, 12, "ds64"));
    EXPECT_EQ (rf64::read64 (rf64, 28), (juce::uint64) 1 << 32);
    const size_t data = rf64::dataChunkAt (rf64);
    ASSERT_GT (data, 0u);
    EXPECT_EQ (rf64::read32 (rf64, data + 4), 0xffffffffu);

    // The test's RF64 form of the header one frame earlier: the same bytes but for the two sizes.
    auto converted = riff;
    ASSERT_TRUE (rf64::convert (converted));
    // (JUCE's 32-bit RIFF size has already wrapped there: only the RF64 form holds the true one.)
    EXPECT_EQ (rf64::read64 (rf64, 20), ((juce::uint64) 1 << 32) + data);
    EXPECT_EQ (rf64::read64 (converted, 28) + 8, rf64::read64 (rf64, 28));
    rf64::write64 (converted, 20, rf64::read64 (rf64, 20));
    rf64::write64 (converted, 28, rf64::read64 (rf64, 28));
    EXPECT_EQ (juce::String::toHexString (converted.getData(), (int) data + 8),
               juce::String::toHexString (rf64.getData(), (int) data + 8));
}

TEST_F (TagCarryTest, AnRf64CopyKeepsItsSamplesAndDropsTheTagsWithoutFailing)
{
    const auto entry = taggedSource ("r.wav");
    const auto plain = levelled (entry, ExportFormat::wav, false, "plain");
    const auto big = temp.file ("big/r.wav");
    ASSERT_TRUE (big.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (plain.copyFileTo (big));
    ASSERT_TRUE (rf64::convertFile (big));
    const auto before = contentsOf (big);
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (big));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::lround (1.2 * 44100.0));
    }

    EXPECT_EQ (carryTags (entry.file, "WAV file", big, ExportFormat::wav), TagCarryResult::carried);
    EXPECT_TRUE (contentsOf (big) == before); // untouched: TagLib would have rewritten 32-bit sizes
    EXPECT_EQ (readRawSamples (big), readRawSamples (plain));

    // Through the writer: a copy that became RF64 is committed as it is, never written twice.
    int calls = 0;
    const auto becomesRf64 = [&] (const juce::File& source, const juce::String& formatName, const juce::File& copy, ExportFormat exportFormat) {
        ++calls;
        EXPECT_TRUE (rf64::convertFile (copy));
        return carryTags (source, formatName, copy, exportFormat);
    };
    const auto copy = levelled (entry, ExportFormat::wav, true, "rf64", becomesRf64);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (rf64::idAt (contentsOf (copy), 0, "RF64"));
    EXPECT_EQ (readRawSamples (copy), readRawSamples (plain));
    EXPECT_EQ (filesBelow (temp.file ("rf64")).joinIntoString (" "), "r.wav");
}
