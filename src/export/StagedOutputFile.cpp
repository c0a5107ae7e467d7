#include "export/StagedOutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace
{
// Hidden, with an extension no import takes (a left-over after a crash is never imported), and
// short, so that it fits wherever the target's own name fits.
constexpr const char* temporaryPrefix = ".sonalto-";
constexpr const char* temporaryExtension = ".tmp";

juce::File temporaryFor (const juce::File& target)
{
    const auto tag = juce::Uuid().toString(); // unique across pool threads and processes
    return target.getSiblingFile (temporaryPrefix + tag + temporaryExtension);
}

// An exclusive lock on the file through a descriptor of its own; -1 when the file is in use or
// cannot be opened. The lock goes with the descriptor, so also when its process dies.
int lockExclusively (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

void unlock (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}
} // namespace

StagedOutputFile::StagedOutputFile (const juce::File& t)
    : target (t),
      temporary (temporaryFor (t))
{
}

StagedOutputFile::~StagedOutputFile()
{
    if (! committed)
        discard();
    unlock (lockDescriptor);
}

std::unique_ptr<CheckedFileOutputStream> StagedOutputFile::openStream (juce::String& reason)
{
    auto stream = std::make_unique<CheckedFileOutputStream> (temporary, streamHealth);
    if (stream->openedOk())
    {
        lockDescriptor = lockExclusively (temporary);
        return stream;
    }
    reason = stream->getStatus().getErrorMessage();
    stream.reset();
    discard();
    return nullptr;
}

bool StagedOutputFile::writtenCompletely() const
{
    return streamHealth.closed && ! streamHealth.failed && temporary.getSize() == streamHealth.bytesExpected;
}

juce::Result StagedOutputFile::commit()
{
    // rename() replaces an existing target atomically; JUCE's moveFileTo deletes it first.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (juce::String (std::error_code (errno, std::generic_category()).message()));
    committed = true;
    unlock (lockDescriptor);
    return juce::Result::ok();
}

int StagedOutputFile::removeAbandoned (const juce::File& folder)
{
    int removed = 0;
    const auto pattern = juce::String (temporaryPrefix) + "*" + temporaryExtension;
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, pattern, juce::File::findFiles))
    {
        const auto file = item.getFile();
        if (file.isSymbolicLink())
            continue;
        int fd = lockExclusively (file);
        if (fd < 0)
            continue; // a writer still holds it
        removed += file.deleteFile() ? 1 : 0;
        unlock (fd);
    }
    return removed;
}

void StagedOutputFile::discard()
{
    temporary.deleteFile();
}
