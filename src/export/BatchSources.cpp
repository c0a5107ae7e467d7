#include "export/BatchSources.h"

#include <sys/stat.h>

namespace
{
bool identityOf (const juce::File& file, std::pair<dev_t, ino_t>& identity)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    identity = { info.st_dev, info.st_ino };
    return true;
}
} // namespace

BatchSources::BatchSources (const std::vector<FileEntry>& entries)
{
    for (const auto& e : entries)
        if (std::pair<dev_t, ino_t> identity; identityOf (e.file, identity))
            identities.insert (identity);
}

bool BatchSources::contains (const juce::File& file) const
{
    std::pair<dev_t, ino_t> identity;
    return identityOf (file, identity) && identities.count (identity) != 0;
}
