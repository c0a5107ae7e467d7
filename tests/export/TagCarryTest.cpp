#include "WriterFixture.h"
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

    juce::File levelled (const FileEntry& entry, ExportFormat format, bool keepTags, const juce::String& folder)
    {
        auto settings = exportSettings (format);
        settings.keepTags = keepTags;
        settings.outputDirectory = temp.file (folder).getFullPathName();
        auto e = entry;
        e.outputPath = temp.file (folder).getChildFile (entry.file.getFileNameWithoutExtension()).getFullPathName();
        const auto result = write (e, settings, 0.5);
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
