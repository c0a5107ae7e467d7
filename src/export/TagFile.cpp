#include "export/TagFile.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace
{
// TagLib reports oddities of the files it reads on stderr; nothing is logged in normal operation.
class SilentDebugListener : public TagLib::DebugListener
{
public:
    void printMessage (const TagLib::String&) override {}
};

const char* pathOf (const juce::File& file)
{
    static SilentDebugListener silent;
    static const bool installed = (TagLib::setDebugListener (&silent), true);
    juce::ignoreUnused (installed);
    return file.getFullPathName().toRawUTF8();
}

std::vector<TagPicture> picturesOf (const TagLib::ID3v2::Tag* tag)
{
    std::vector<TagPicture> pictures;
    if (tag == nullptr)
        return pictures;
    for (auto* frame : tag->frameList ("APIC"))
        if (const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*> (frame))
            pictures.push_back ({ apic->picture(), apic->mimeType(), (int) apic->type(), apic->description() });
    return pictures;
}

std::vector<TagPicture> picturesOf (const TagLib::List<TagLib::FLAC::Picture*>& list)
{
    std::vector<TagPicture> pictures;
    for (const auto* p : list)
        pictures.push_back ({ p->data(), p->mimeType(), (int) p->type(), p->description() });
    return pictures;
}

void addPictures (TagLib::ID3v2::Tag& tag, const std::vector<TagPicture>& pictures)
{
    for (const auto& p : pictures)
    {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame(); // the tag owns its frames
        frame->setTextEncoding (TagLib::String::UTF8);
        frame->setPicture (p.data);
        frame->setMimeType (p.mimeType);
        frame->setType ((TagLib::ID3v2::AttachedPictureFrame::Type) p.type);
        frame->setDescription (p.description);
        tag.addFrame (frame);
    }
}

TagLib::FLAC::Picture* flacPictureOf (const TagPicture& p)
{
    auto* picture = new TagLib::FLAC::Picture();
    picture->setData (p.data);
    picture->setMimeType (p.mimeType);
    picture->setType ((TagLib::FLAC::Picture::Type) p.type);
    picture->setDescription (p.description);
    return picture;
}

// A WAV file's ID3v2 tag first; its RIFF INFO list fills the fields the ID3v2 tag lacks.
TagContents readWav (const juce::File& file)
{
    if (! canHoldTags (file, TagFileKind::wav))
        return {};
    TagLib::RIFF::WAV::File f (pathOf (file), false);
    if (! f.isValid())
        return {};
    TagContents contents;
    if (f.hasID3v2Tag())
    {
        contents.properties = f.ID3v2Tag()->properties();
        contents.pictures = picturesOf (f.ID3v2Tag());
    }
    if (f.hasInfoTag())
        for (const auto& [key, values] : f.InfoTag()->properties())
            if (! contents.properties.contains (key))
                contents.properties.insert (key, values);
    return contents;
}

TagContents readAiff (const juce::File& file)
{
    TagLib::RIFF::AIFF::File f (pathOf (file), false);
    if (! f.isValid() || ! f.hasID3v2Tag())
        return {};
    return { f.tag()->properties(), picturesOf (f.tag()) };
}

TagContents readFlac (const juce::File& file)
{
    TagLib::FLAC::File f (pathOf (file), false);
    if (! f.isValid())
        return {};
    return { f.properties(), picturesOf (f.pictureList()) };
}

TagContents readOggVorbis (const juce::File& file)
{
    TagLib::Ogg::Vorbis::File f (pathOf (file), false);
    if (! f.isValid() || f.tag() == nullptr)
        return {};
    return { f.tag()->properties(), picturesOf (f.tag()->pictureList()) };
}

TagContents readMp3 (const juce::File& file)
{
    TagLib::MPEG::File f (pathOf (file), false);
    if (! f.isValid())
        return {};
    return { f.properties(), picturesOf (f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr) };
}

void replaceId3v2 (TagLib::ID3v2::Tag& tag, const TagContents& contents)
{
    tag.removeFrames ("APIC");
    tag.setProperties (contents.properties); // what ID3v2 has no frame for comes back unset
    addPictures (tag, contents.pictures);
}

// Only the ID3v2 tag is written: a RIFF INFO list that JUCE's writer carried over stays as it was.
bool writeWav (const juce::File& file, const TagContents& contents)
{
    TagLib::RIFF::WAV::File f (pathOf (file), false);
    if (! f.isValid() || f.readOnly())
        return false;
    replaceId3v2 (*f.ID3v2Tag(), contents);
    return f.save (TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone);
}

bool writeAiff (const juce::File& file, const TagContents& contents)
{
    TagLib::RIFF::AIFF::File f (pathOf (file), false);
    if (! f.isValid() || f.readOnly())
        return false;
    replaceId3v2 (*f.tag(), contents);
    return f.save();
}

bool writeFlac (const juce::File& file, const TagContents& contents)
{
    TagLib::FLAC::File f (pathOf (file), false);
    if (! f.isValid() || f.readOnly())
        return false;
    f.xiphComment (true)->setProperties (contents.properties);
    f.removePictures();
    for (const auto& p : contents.pictures)
        f.addPicture (flacPictureOf (p)); // the file owns its pictures
    return f.save();
}
} // namespace

TagFileKind tagFileKindForFormatName (const juce::String& formatName)
{
    if (formatName == "WAV file")
        return TagFileKind::wav;
    if (formatName == "AIFF file")
        return TagFileKind::aiff;
    if (formatName == "FLAC file")
        return TagFileKind::flac;
    if (formatName == "Ogg-Vorbis file")
        return TagFileKind::oggVorbis;
    if (formatName == "MP3 file")
        return TagFileKind::mp3;
    return TagFileKind::none;
}

bool canHoldTags (const juce::File& file, TagFileKind kind)
{
    if (kind != TagFileKind::wav)
        return true;
    char magic[4] {};
    juce::FileInputStream in (file);
    return ! (in.openedOk() && in.read (magic, 4) == 4 && juce::String (magic, 4) == "RF64");
}

TagContents readTagContents (const juce::File& file, TagFileKind kind)
{
    switch (kind)
    {
        case TagFileKind::wav: return readWav (file);
        case TagFileKind::aiff: return readAiff (file);
        case TagFileKind::flac: return readFlac (file);
        case TagFileKind::oggVorbis: return readOggVorbis (file);
        case TagFileKind::mp3: return readMp3 (file);
        case TagFileKind::none:
        default: return {};
    }
}

bool writeTagContents (const juce::File& file, TagFileKind kind, const TagContents& contents)
{
    switch (kind)
    {
        case TagFileKind::wav: return writeWav (file, contents);
        case TagFileKind::aiff: return writeAiff (file, contents);
        case TagFileKind::flac: return writeFlac (file, contents);
        case TagFileKind::oggVorbis:
        case TagFileKind::mp3:
        case TagFileKind::none:
        default: return false; // export writes none of these
    }
}
