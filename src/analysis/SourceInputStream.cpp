#include "analysis/SourceInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
SourceStamp stampFrom (const struct stat& info)
{
    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
             (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec };
}

SourceInputStream::Failure failureForOpenError (int error)
{
    switch (error)
    {
        case ENOENT:
        case ENOTDIR: return SourceInputStream::Failure::notFound;
        case EACCES:
        case EPERM: return SourceInputStream::Failure::permissionDenied;
        case ENXIO: return SourceInputStream::Failure::notRegularFile;
        default: return SourceInputStream::Failure::unreadable;
    }
}
} // namespace

std::optional<SourceStamp> sourceStampOf (const juce::File& file)
{
    struct stat info {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return stampFrom (info);
}

SourceInputStream::SourceInputStream (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        openFailure = Failure::notFound;
        return;
    }
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
    fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        openFailure = failureForOpenError (errno);
        return;
    }
    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        // A folder where a file was named is a file not found, as it always was.
        openFailure = S_ISDIR (info.st_mode) ? Failure::notFound : Failure::notRegularFile;
        ::close (fd);
        fd = -1;
        return;
    }
    stamp = stampFrom (info);
    openFailure = Failure::none;
}

SourceInputStream::~SourceInputStream()
{
    if (fd >= 0)
        ::close (fd);
}

juce::int64 SourceInputStream::getTotalLength()
{
    struct stat info {};
    return fd >= 0 && ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : 0;
}

bool SourceInputStream::isExhausted()
{
    return position >= getTotalLength();
}

int SourceInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (fd < 0 || maxBytesToRead <= 0)
        return 0;
    auto* out = static_cast<char*> (destBuffer);
    int total = 0;
    while (total < maxBytesToRead)
    {
        const auto got = ::pread (fd, out + total, (size_t) (maxBytesToRead - total), (off_t) (position + total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += (int) got;
    }
    shortRead = shortRead || total < maxBytesToRead;
    position += total;
    return total;
}

juce::int64 SourceInputStream::getPosition()
{
    return position;
}

bool SourceInputStream::setPosition (juce::int64 newPosition)
{
    position = std::max<juce::int64> (0, newPosition);
    return true;
}
