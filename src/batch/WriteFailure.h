#pragma once

#include <juce_core/juce_core.h>

/** Why a levelled file or the report could not be written: the writer's result code with what
    the words need (the path, the system's own reason, the writer's format). Turned into words only
    where a text leaves the program (texts/FailureTexts.h). */
struct WriteFailure
{
    enum class Reason
    {
        none,
        cannotReadSource,
        unsupportedChannelCount, // channels
        sourceHasNoAudio,
        sourceNotRegularFile,    // a FIFO, socket or device
        sourcePermissionDenied,
        sourceTruncated,         // ends before the length its header gives
        sourceChanged,           // replaced or rewritten since it was measured, or while it was read
        sourceNotFinite,         // NaN or infinite samples
        cannotCreateFolder,      // path, systemReason
        outputNotWritable,       // path
        outputIsSource,          // path: through a link the copy would land on its own source
        outputIsOtherSource,     // path: through a link it would land on another source of the batch
        cannotCreateFile,        // path, systemReason
        cannotCreateWriter,      // channels, bitDepth
        cancelled,
        readFailed,
        writeFailed
    };

    WriteFailure() = default;
    WriteFailure (Reason why, juce::String concerned = {}, juce::String systemText = {})
        : reason (why), path (std::move (concerned)), systemReason (std::move (systemText))
    {
    }

    Reason reason = Reason::none;
    juce::String path;         // the folder or file concerned
    juce::String systemReason; // the system's own text, passed through; may be empty
    int channels = 0;
    int bitDepth = 0;

    bool failed() const noexcept { return reason != Reason::none; }
};
