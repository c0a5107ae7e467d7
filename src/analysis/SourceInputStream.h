#pragma once

#include "batch/SourceStamp.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The stamp of the file at a path now; nothing when it cannot be had. */
std::optional<SourceStamp> sourceStampOf (const juce::File&);

/**
    A source file opened for reading. Only a regular file is opened, and the open itself can never
    block: a FIFO, socket or device named like an audio file is refused instead of waiting for a
    writer that never comes. Reads that get fewer bytes than asked are noted, which tells an
    uncompressed file that ends before the length its header gives.

    Used by one thread at a time.
*/
class SourceInputStream : public juce::InputStream
{
public:
    enum class Failure
    {
        none,
        notFound,
        notRegularFile,
        permissionDenied,
        unreadable
    };

    explicit SourceInputStream (const juce::File&);
    ~SourceInputStream() override;

    Failure failure() const noexcept { return openFailure; }
    bool openedOk() const noexcept { return openFailure == Failure::none; }
    /** The file's stamp as it was opened. */
    const SourceStamp& stampAtOpen() const noexcept { return stamp; }
    /** Some read asked for bytes beyond the file's end. */
    bool ranShort() const noexcept { return shortRead; }
    /** Forgets the short reads so far: a reader probing the header may read past a tiny file's end. */
    void forgetShortReads() noexcept { shortRead = false; }
    /** The open descriptor, for a library that reads the same file itself; -1 when not open. */
    int descriptor() const noexcept { return fd; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    Failure openFailure = Failure::unreadable;
    SourceStamp stamp;
    juce::int64 position = 0;
    bool shortRead = false;
};
