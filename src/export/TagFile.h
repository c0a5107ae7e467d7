#pragma once

// TagLib's side of carrying tags: one audio file's properties and pictures in a format-neutral
// form, read from and written into the kinds of file export meets. Private to export.

#include <juce_core/juce_core.h>

#include <taglib/tbytevector.h>
#include <taglib/tpropertymap.h>

#include <vector>

/** The tag containers of the files TagLib handles here, by the JUCE format that reads them. */
enum class TagFileKind
{
    none,
    wav,
    aiff,
    flac,
    oggVorbis,
    mp3
};

/** An embedded picture: the image bytes, their MIME type, the picture type shared by ID3v2 and
    FLAC (3 = front cover) and its description. */
struct TagPicture
{
    TagLib::ByteVector data;
    TagLib::String mimeType;
    int type = 3;
    TagLib::String description;
};

/** What one file carries. */
struct TagContents
{
    TagLib::PropertyMap properties;
    std::vector<TagPicture> pictures;

    bool empty() const { return properties.isEmpty() && pictures.empty(); }
};

/** The kind for a JUCE reader's format name ("WAV file", "FLAC file", ...); none when unknown. */
TagFileKind tagFileKindForFormatName (const juce::String& formatName);

/** Whether TagLib can place tags in the file: not in an RF64 WAV (a WAV past 4 GiB, whose sizes
    are 64-bit), since TagLib's RIFF code reads and rewrites only 32-bit chunk sizes. */
bool canHoldTags (const juce::File& file, TagFileKind kind);

/** Reads a file's tags; empty contents when it has none or TagLib cannot read it. */
TagContents readTagContents (const juce::File& file, TagFileKind kind);

/** Replaces the file's tags with the contents; false when the file could not be opened or saved. */
bool writeTagContents (const juce::File& file, TagFileKind kind, const TagContents& contents);
