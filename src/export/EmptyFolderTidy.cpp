#include "export/EmptyFolderTidy.h"

#include <algorithm>
#include <vector>

EmptyFolderTidy::EmptyFolderTidy (const juce::File& folder)
    : top (folder),
      missingAbove (missingFoldersUpTo (folder.getParentDirectory()))
{
    if (! top.isDirectory())
        return;
    existing.insert (top.getFullPathName());
    for (const auto& item : juce::RangedDirectoryIterator (top, true, "*", juce::File::findDirectories))
        existing.insert (item.getFile().getFullPathName());
}

int EmptyFolderTidy::removeEmptyNewFolders() const
{
    int removed = 0;
    std::vector<juce::File> folders;
    if (top != juce::File() && top.isDirectory())
        folders.push_back (top);
    else
        return removeEmpty (missingAbove);
    for (const auto& item : juce::RangedDirectoryIterator (top, true, "*", juce::File::findDirectories))
        if (! item.getFile().isSymbolicLink())
            folders.push_back (item.getFile());
    // Deepest first, so that a parent is empty once its new children are gone.
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().length() > b.getFullPathName().length();
    });
    for (const auto& folder : folders)
    {
        if (existing.count (folder.getFullPathName()) != 0)
            continue;
        if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0 && folder.deleteFile())
            ++removed;
    }
    return removed + removeEmpty (missingAbove);
}

int EmptyFolderTidy::removeEmpty (const juce::Array<juce::File>& deepestFirst)
{
    int removed = 0;
    for (const auto& folder : deepestFirst)
        if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0 && folder.deleteFile())
            ++removed;
    return removed;
}

juce::Array<juce::File> EmptyFolderTidy::missingFoldersUpTo (const juce::File& folder)
{
    juce::Array<juce::File> missing;
    for (auto f = folder; f != juce::File() && ! f.exists() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.add (f);
    return missing;
}
