#include "export/CheckedFileOutputStream.h"

CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& file, Health& h)
    : stream (file, bufferSize),
      health (h)
{
    health = {};
    check (stream.openedOk());
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    // FileOutputStream::flush writes the buffer and syncs the file: the data is on the disk, or
    // the stream's status says why not, before a finished file may replace an older one.
    flush();
    health.closed = true;
}

bool CheckedFileOutputStream::check (bool ok)
{
    if (ok && stream.getStatus().wasOk())
        return true;
    if (! health.failed)
    {
        health.failed = true;
        health.reason = stream.getStatus().getErrorMessage();
    }
    return false;
}

void CheckedFileOutputStream::noteEnd()
{
    health.bytesExpected = std::max (health.bytesExpected, stream.getPosition());
}

void CheckedFileOutputStream::flush()
{
    stream.flush();
    check (true);
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    return check (stream.setPosition (newPosition));
}

juce::int64 CheckedFileOutputStream::getPosition()
{
    return stream.getPosition();
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    const bool ok = check (stream.write (data, numBytes));
    noteEnd();
    return ok;
}

bool CheckedFileOutputStream::writeRepeatedByte (juce::uint8 byte, size_t numBytes)
{
    const bool ok = check (stream.writeRepeatedByte (byte, numBytes));
    noteEnd();
    return ok;
}
