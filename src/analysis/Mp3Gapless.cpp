#include "analysis/Mp3Gapless.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int samplesPerFrame = 1152; // MPEG-1 layer III
constexpr int headerScanBytes = 65536;

// Where the first frame starts: after an ID3v2 tag, at the first frame sync.
int firstFrameStart (const juce::uint8* data, int size)
{
    int start = 0;
    if (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3')
    {
        const int tagSize = ((data[6] & 0x7f) << 21) | ((data[7] & 0x7f) << 14) | ((data[8] & 0x7f) << 7) | (data[9] & 0x7f);
        start = 10 + tagSize + ((data[5] & 0x10) != 0 ? 10 : 0);
    }
    for (int i = start; i + 4 <= size; ++i)
        if (data[i] == 0xff && (data[i + 1] & 0xe0) == 0xe0)
            return i;
    return -1;
}

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

struct LameTag
{
    int delay = 0;
    int padding = 0;
    juce::int64 frames = 0;
};

// The Xing/Info frame and its LAME extension, when the first frame is one.
std::optional<LameTag> readLameTag (const juce::uint8* frame, int available)
{
    const bool mono = (frame[3] & 0xc0) == 0xc0;
    const int xing = 4 + (mono ? 17 : 32);
    if (available < xing + 8)
        return std::nullopt;
    const auto* tag = frame + xing;
    if (! (std::equal (tag, tag + 4, "Xing") || std::equal (tag, tag + 4, "Info")))
        return std::nullopt;
    const auto flags = bigEndian32 (tag + 4);
    int offset = xing + 8;
    LameTag result;
    if ((flags & 1) != 0)
    {
        result.frames = bigEndian32 (frame + offset);
        offset += 4;
    }
    offset += ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);
    // LAME's extension (also written by other encoders in its layout): the delays 21 bytes in.
    if (available < offset + 24 || result.frames <= 0)
        return result;
    const auto* delays = frame + offset + 21;
    result.delay = (delays[0] << 4) | (delays[1] >> 4);
    result.padding = ((delays[1] & 0x0f) << 8) | delays[2];
    return result;
}
} // namespace

std::optional<Mp3AudioSpan> mp3AudioSpan (juce::InputStream& stream, juce::int64 decodedLength)
{
    const auto position = stream.getPosition();
    std::vector<juce::uint8> bytes ((size_t) headerScanBytes);
    stream.setPosition (0);
    const int size = stream.read (bytes.data(), (int) bytes.size());
    stream.setPosition (position);

    const int start = size > 0 ? firstFrameStart (bytes.data(), size) : -1;
    if (start < 0 || decodedLength <= mp3DecoderDelay)
        return std::nullopt;
    const auto* frame = bytes.data() + start;
    const bool mpeg1Layer3 = (frame[1] & 0x18) == 0x18 && (frame[1] & 0x06) == 0x02;
    if (! mpeg1Layer3)
        return std::nullopt; // other layers and versions have other frame lengths and delays

    Mp3AudioSpan span { mp3DecoderDelay, decodedLength - mp3DecoderDelay };
    if (const auto tag = readLameTag (frame, size - start); tag.has_value() && tag->frames > 0)
    {
        span.skip = mp3DecoderDelay + tag->delay;
        span.length = tag->frames * samplesPerFrame - tag->delay - tag->padding;
    }
    span.length = std::clamp<juce::int64> (span.length, 0, decodedLength - span.skip);
    return span;
}
