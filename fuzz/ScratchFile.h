#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/**
    A file of this process's own that each fuzz input is written into, for code that reads files by
    name. It lives in a folder removed at exit, in memory (/dev/shm) where the system offers it.
*/
class ScratchFile
{
public:
    /** The file named name inside this process's scratch folder (created on first use). */
    explicit ScratchFile (const juce::String& name);

    /** Replaces the file's content with the bytes; aborts when that fails, since no input could run. */
    void write (const std::uint8_t* data, std::size_t size) const;

    const juce::File& file() const noexcept { return path; }

    /** The scratch folder itself, for targets that lay out more than one file. */
    static juce::File folder();

private:
    juce::File path;
};
