#include "ScratchFile.h"

#include <cstdio>
#include <cstdlib>

namespace
{
juce::File makeFolder()
{
    const juce::File shm ("/dev/shm");
    const auto base = shm.isDirectory() && shm.hasWriteAccess() ? shm
                                                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = base.getChildFile ("sonalto-fuzz-" + juce::Uuid().toString());
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create the scratch folder %s\n", folder.getFullPathName().toRawUTF8());
        std::abort();
    }
    return folder;
}

struct FolderOwner
{
    juce::File folder = makeFolder();
    ~FolderOwner() { folder.deleteRecursively(); }
};
} // namespace

juce::File ScratchFile::folder()
{
    static FolderOwner owner;
    return owner.folder;
}

ScratchFile::ScratchFile (const juce::String& name) : path (folder().getChildFile (name))
{
    path.getParentDirectory().createDirectory();
}

void ScratchFile::write (const std::uint8_t* data, std::size_t size) const
{
    // A plain stdio write: JUCE's replaceWithData deletes an empty file instead of emptying it.
    auto* out = std::fopen (path.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr || (size > 0 && std::fwrite (data, 1, size, out) != size) || std::fclose (out) != 0)
    {
        std::fprintf (stderr, "cannot write the scratch file %s\n", path.getFullPathName().toRawUTF8());
        std::abort();
    }
}
