#pragma once

#include <juce_core/juce_core.h>

/**
    A buffered file output stream that remembers every failure, including those of the final
    flush that happens when an audio writer closes and deletes its stream, where JUCE's writers
    drop the result. The outcome lands in a Health record that outlives the stream.
    Used by one thread, the one writing the file.
*/
class CheckedFileOutputStream : public juce::OutputStream
{
public:
    struct Health
    {
        bool failed = false;
        juce::String reason; // the system's text when it gave one
        juce::int64 bytesExpected = 0; // the end of the data written, seen by the stream
        bool closed = false;
    };

    static constexpr size_t bufferSize = 16384;

    CheckedFileOutputStream (const juce::File& file, Health& health);
    ~CheckedFileOutputStream() override; // flushes to the disk and records the outcome

    bool openedOk() const noexcept { return stream.openedOk(); }
    juce::Result getStatus() const { return stream.getStatus(); }

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;
    bool writeRepeatedByte (juce::uint8 byte, size_t numBytes) override;

private:
    bool check (bool ok);
    void noteEnd();

    juce::FileOutputStream stream;
    Health& health;
};
