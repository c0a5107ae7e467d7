#pragma once

#include "analysis/SourceInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Why a source cannot be read as the audio its header describes. */
enum class SourceProblem
{
    none,
    notFound,
    notRegularFile,   // a FIFO, socket, device or folder
    permissionDenied,
    unsupported,      // no registered format reads it
    truncated,        // it ends before the length its header gives
    changed           // it was replaced or rewritten since it was opened (or measured)
};

/**
    One source file opened through the formats that claim its extension, on a SourceInputStream,
    so that the open never blocks and a file that ends early or changes under the reader is told
    apart from one that reads to its end. Readers pad a short file with silence up to its header's
    length; these checks refuse it instead.

    Used by one thread at a time; the format manager must outlive it.
*/
class SourceReader
{
public:
    SourceReader (juce::AudioFormatManager&, const juce::File&);

    /** none when a reader is open. */
    SourceProblem problem() const noexcept { return openProblem; }
    juce::AudioFormatReader* reader() const noexcept { return formatReader.get(); }
    const SourceStamp& stampAtOpen() const noexcept { return stampWhenOpened; }

    /** Before reading: whether the file holds as much audio as its header gives. Cheap: a size
        comparison for uncompressed files, one seek to the last frame for FLAC. */
    SourceProblem checkDeclaredLength();

    /** After reading it all: whether every read found its bytes and the file is still the one
        opened, unchanged. */
    SourceProblem checkAfterReading() const;

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatReader> formatReader;
    SourceInputStream* stream = nullptr; // owned by formatReader
    SourceStamp stampWhenOpened;
    SourceProblem openProblem = SourceProblem::unsupported;
};
