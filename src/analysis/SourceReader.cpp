#include "analysis/SourceReader.h"

#include "analysis/FlacLengthCheck.h"
#include "analysis/Mp3Gapless.h"
#include "settings/XmlText.h"

#include <algorithm>
#include <string_view>

namespace
{
SourceProblem problemFor (SourceInputStream::Failure failure)
{
    switch (failure)
    {
        case SourceInputStream::Failure::none: return SourceProblem::none;
        case SourceInputStream::Failure::notFound: return SourceProblem::notFound;
        case SourceInputStream::Failure::notRegularFile: return SourceProblem::notRegularFile;
        case SourceInputStream::Failure::permissionDenied: return SourceProblem::permissionDenied;
        case SourceInputStream::Failure::unreadable:
        default: return SourceProblem::unsupported;
    }
}

// An MP3 decoder's output starts with the encoder's and its own delay and ends with padding: the
// copy of an MP3 must have the length and alignment that gapless decoders give.
juce::AudioFormatReader* withoutMp3DelayAndPadding (juce::AudioFormatReader* reader, SourceInputStream& stream)
{
    if (reader->getFormatName() != "MP3 file")
        return reader;
    const auto span = mp3AudioSpan (stream, reader->lengthInSamples);
    if (! span.has_value() || span->length < 1)
        return reader;
    return new juce::AudioSubsectionReader (reader, span->skip, span->length, true);
}

// JUCE's WAV and AIFF readers read as many whole frames as fit in a buffer of 5 760 bytes: a frame
// larger than that (a sample size of 0xffff read as 4 294 967 295 bits, or thousands of channels)
// makes them read nothing and loop for ever.
constexpr juce::int64 juceReadBufferBytes = 480 * 3 * 4;

// A WAV format chunk whose frame would not fit that buffer is refused before JUCE reads it: its
// reader also walks the claimed channels against the channel mask, in time that grows with the
// square of their number (a 320-byte file claiming 26 112 channels took 250 ms under the fuzzer,
// 22 272 channels of 0 bits over a second). Samples under 8 bits count as one byte: no reader here
// reads them, and without it their channels would go uncounted.
bool formatFits (juce::InputStream& in, juce::int64 chunkSize)
{
    if (chunkSize < 16)
        return true; // JUCE refuses it itself
    in.skipNextBytes (2); // the format tag
    const auto channels = (juce::int64) (juce::uint16) in.readShort();
    in.skipNextBytes (8); // the sample rate and bytes per second
    in.skipNextBytes (2); // the block size
    const auto bits = (juce::int64) (juce::uint16) in.readShort();
    return channels * std::max<juce::int64> (1, (bits + 7) / 8) <= juceReadBufferBytes;
}

// JUCE's AIFF reader loops over as many comments or markers as their chunk's count claims (up to
// 65 535), reading each from wherever the stream is, so 39 bytes can keep it busy for seconds.
// Each entry takes at least 8 bytes (comment: time, marker, text length; marker: id, position,
// name length and its pad byte), after the 2-byte count.
bool entriesFit (juce::InputStream& in, juce::int64 chunkSize)
{
    if (chunkSize < 2)
        return false;
    const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();
    return 2 + 8 * count <= chunkSize;
}

// JUCE's reader of the category chunk (Apple's tags) looks at three bytes wherever its walk through
// the tags lands, without checking that three remain, and turns the rest of the chunk into text
// from each valid tag on; a size under 4 makes it read the rest of the file instead. The walk is
// retraced here, and a chunk it would read past, or that is not plain ASCII (as tags are), is refused.
bool categoriesFit (juce::InputStream& in, juce::int64 chunkSize)
{
    if (chunkSize < 4)
        return false;
    juce::MemoryBlock block;
    in.skipNextBytes (4);
    if (in.readIntoMemoryBlock (block, (ssize_t) (chunkSize - 4)) != (size_t) (chunkSize - 4))
        return false;
    const auto* d = static_cast<const unsigned char*> (block.getData());
    const auto n = (juce::int64) block.getSize();
    if (std::any_of (d, d + n, [] (unsigned char c) { return c >= 0x80; }))
        return false;
    const auto validTag = [d, n] (juce::int64 p) {
        return p + 3 <= n && d[p] >= 'A' && d[p] <= 'Z' && d[p + 1] >= 'a' && d[p + 1] <= 'z' && d[p + 2] >= 'a' && d[p + 2] <= 'z';
    };
    const auto isGenre = [d, n] (juce::int64 p) {
        const auto* text = reinterpret_cast<const char*> (d + p);
        const std::string_view tag (text, (size_t) (std::find (d + p, d + n, 0) - (d + p)));
        for (const auto* genre : { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic", "Cinematic/New Age",
                                   "Orchestral", "Country/Folk", "Experimental", "Other Genre" })
            if (tag == genre)
                return true;
        return false;
    };
    for (juce::int64 p = 0; p < n;)
    {
        if (p + 3 > n)
            return false;
        p += validTag (p) && isGenre (p) ? 118 : 50;
        if (p < n && d[p] == 0)
        {
            if (p + 52 < n && validTag (p + 50))
                p += 50;
            else if (p + 120 < n && validTag (p + 118))
                p += 118;
            else if (p + 170 < n && validTag (p + 168))
                p += 168;
        }
    }
    return true;
}

// JUCE's WAV reader hands the text of its XML chunks (broadcast axml, iXML) to its XML reader,
// which must not see some texts (isReadableAsXmlText): such a chunk is refused.
bool xmlFits (juce::InputStream& in, juce::int64 chunkSize)
{
    juce::MemoryBlock block;
    if (in.readIntoMemoryBlock (block, (ssize_t) chunkSize) != (size_t) chunkSize)
        return false;
    // JUCE reads the text up to its first zero byte.
    const auto* text = static_cast<const char*> (block.getData());
    return isReadableAsXmlText (text, (size_t) (std::find (text, text + block.getSize(), '\0') - text));
}

// JUCE's WAV and AIFF readers allocate what a chunk's header claims before reading it (and fill
// some of it), so a few hundred bytes can ask for gigabytes. Every chunk but the sound data, whose
// shortfall checkDeclaredLength reports, must fit in the file. RF64 keeps its sizes elsewhere.
bool chunksFit (juce::InputStream& in)
{
    const auto total = in.getTotalLength();
    char form[12];
    if (in.read (form, 12) != 12)
        return true; // too short for any reader
    const auto container = juce::String (form, 4);
    const bool bigEndian = container == "FORM";
    if (! bigEndian && container != "RIFF")
        return true;
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        char id[4];
        if (! in.setPosition (position) || in.read (id, 4) != 4)
            break;
        const auto size = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        const auto name = juce::String (id, 4);
        if (name != "SSND" && name != "data" && size > total - position - 8)
            return false;
        if (bigEndian && (name == "COMT" || name == "MARK") && ! entriesFit (in, size))
            return false;
        if (! bigEndian && name == "fmt " && ! formatFits (in, size))
            return false;
        if (bigEndian && name == "cate" && ! categoriesFit (in, size))
            return false;
        if (! bigEndian && (name == "iXML" || name == "axml") && ! xmlFits (in, size))
            return false;
        position += 8 + size + (size & 1);
    }
    return true;
}

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

juce::int64 bytesPerFrame (const juce::AudioFormatReader& r)
{
    return (juce::int64) r.numChannels * (((juce::int64) r.bitsPerSample + 7) / 8);
}


// JUCE's AIFF reader divides by its bytes per frame, which samples under 8 bits make 0; no reader
// here handles such samples.
bool readable (const juce::AudioFormatReader& r)
{
    return r.bitsPerSample >= 8 && (! isUncompressed (r) || bytesPerFrame (r) <= juceReadBufferBytes);
}
} // namespace

SourceReader::SourceReader (juce::AudioFormatManager& formats, const juce::File& f)
    : file (f)
{
    // As AudioFormatManager::createReaderFor (File) does: the formats that claim the extension, in
    // order, each on a fresh stream.
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        auto in = std::make_unique<SourceInputStream> (file);
        if (! in->openedOk())
        {
            openProblem = problemFor (in->failure());
            return;
        }
        auto* raw = in.get();
        const bool chunked = dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr
                          || dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
        if (chunked && (! chunksFit (*in) || ! in->setPosition (0)))
            return; // unsupported
        if (auto* r = format->createReaderFor (in.release(), true))
        {
            if (! readable (*r)) // refused before any read
            {
                delete r;
                return;
            }
            formatReader.reset (withoutMp3DelayAndPadding (r, *raw));
            stream = raw;
            stream->forgetShortReads();
            stampWhenOpened = stream->stampAtOpen();
            openProblem = SourceProblem::none;
            return;
        }
    }
    openProblem = file.isDirectory() || ! file.exists() ? SourceProblem::notFound : SourceProblem::unsupported;
}

SourceProblem SourceReader::checkDeclaredLength()
{
    if (formatReader == nullptr)
        return openProblem;
    const auto& r = *formatReader;
    if (isUncompressed (r))
    {
        // The sample bytes alone, without any header, must fit in the file.
        if (r.lengthInSamples > stream->getTotalLength() / std::max<juce::int64> (1, bytesPerFrame (r)))
            return SourceProblem::truncated;
    }
    else if (r.getFormatName() == "FLAC file")
    {
        if (! flacHoldsFrame (stream->descriptor(), r.lengthInSamples - 1))
            return SourceProblem::truncated;
    }
    return SourceProblem::none;
}

SourceProblem SourceReader::checkAfterReading() const
{
    if (formatReader == nullptr)
        return openProblem;
    if (stream->ranShort() && isUncompressed (*formatReader))
        return SourceProblem::truncated;
    const auto now = sourceStampOf (file);
    if (! now.has_value() || *now != stampWhenOpened)
        return SourceProblem::changed;
    return SourceProblem::none;
}
