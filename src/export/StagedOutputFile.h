#pragma once

#include "export/CheckedFileOutputStream.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    A file written under a hidden temporary name in its target's folder and moved onto the target
    only once it is complete, so that a failed or cancelled write leaves neither a partial file nor
    a damaged previous one. The temporary file is removed when the object goes without commit().
    While it is written it holds an exclusive lock on it, which tells a temporary file still being
    written (by any process) from one a killed process left behind.
    Used by the one thread that writes the file.
*/
class StagedOutputFile
{
public:
    explicit StagedOutputFile (const juce::File& target);
    ~StagedOutputFile();

    StagedOutputFile (const StagedOutputFile&) = delete;
    StagedOutputFile& operator= (const StagedOutputFile&) = delete;

    /** Opens the temporary file. On failure returns nullptr and fills reason when the system gave one. */
    std::unique_ptr<CheckedFileOutputStream> openStream (juce::String& reason);

    /** Whether everything written through the stream, now closed, reached the file. */
    bool writtenCompletely() const;

    /** Moves the finished file onto the target, replacing a file there in one step. */
    juce::Result commit();

    /** Drops what was written. */
    void discard();

    const juce::File& temporaryFile() const noexcept { return temporary; }
    const CheckedFileOutputStream::Health& health() const noexcept { return streamHealth; }

    /** Removes the temporary files of ours in the folder that no writer holds any more: those a
        killed or crashed export left behind. Returns how many went. Call before writing into it. */
    static int removeAbandoned (const juce::File& folder);

private:
    juce::File target;
    juce::File temporary;
    int lockDescriptor = -1;
    CheckedFileOutputStream::Health streamHealth;
    bool committed = false;
};
