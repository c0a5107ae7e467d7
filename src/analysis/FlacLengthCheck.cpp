#include "analysis/FlacLengthCheck.h"

#include <FLAC/stream_decoder.h>

#include <cstdio>
#include <unistd.h>

namespace
{
FLAC__StreamDecoderWriteStatus ignoreAudio (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
};
} // namespace

bool flacHoldsFrame (int fileDescriptor, juce::int64 sample)
{
    if (sample < 0)
        return true;
    const int copy = ::dup (fileDescriptor);
    if (copy < 0)
        return false;
    FILE* in = ::fdopen (copy, "rb");
    if (in == nullptr)
    {
        ::close (copy);
        return false;
    }
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
    {
        std::fclose (in);
        return false;
    }
    std::rewind (in);
    // The decoder closes the FILE when it finishes (or when its initialisation fails).
    if (FLAC__stream_decoder_init_FILE (decoder.get(), in, ignoreAudio, nullptr, ignoreError, nullptr)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    const bool found = FLAC__stream_decoder_process_until_end_of_metadata (decoder.get())
                    && FLAC__stream_decoder_seek_absolute (decoder.get(), (FLAC__uint64) sample);
    FLAC__stream_decoder_finish (decoder.get());
    return found;
}
