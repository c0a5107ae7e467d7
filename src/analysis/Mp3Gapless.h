#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The part of an MP3 decoder's output that is the encoded audio: what to skip at the start (the
    encoder's delay and the decoder's own) and how many samples follow (without the padding). */
struct Mp3AudioSpan
{
    juce::int64 skip = 0;
    juce::int64 length = 0;
};

/** The decoder delay of an MPEG layer III decoder, in samples. */
inline constexpr int mp3DecoderDelay = 529;

/**
    Reads the LAME (or Xing/Info) header at the start of an MP3 stream: with a LAME tag, the
    encoder delay and padding it gives; without one, the decoder delay only. decodedLength is the
    decoder's output length. Nothing when the stream holds no MPEG-1 layer III frame to start from.
    Reads from the stream's start and puts its position back.
*/
std::optional<Mp3AudioSpan> mp3AudioSpan (juce::InputStream& stream, juce::int64 decodedLength);
