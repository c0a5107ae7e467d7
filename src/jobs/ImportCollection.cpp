#include "jobs/ImportCollection.h"

#include "analysis/FileAnalysis.h"
#include "jobs/ImportPath.h"
#include "texts/Words.h"

#include <algorithm>

namespace
{
namespace PassOverWords
{
inline constexpr LocalisedText permissionDenied { "Permission denied", "没有读取权限" };
inline constexpr LocalisedText notRegularFile { "Not a regular file (a pipe, socket or device)", "不是普通文件（管道、套接字或设备）" };
inline constexpr LocalisedText unreadable { "Unsupported or unreadable format", "格式不受支持或无法读取" };
inline constexpr LocalisedText exportFolder { "Folder named like an export folder (\"_leveled\"): not imported",
                                              "文件夹名称与导出文件夹相同（“_leveled”）：未导入" };
} // namespace PassOverWords

juce::String passOverReason (const ChannelCheckResult& check)
{
    switch (check.failure)
    {
        case ChannelCheckResult::permissionDenied: return tr (PassOverWords::permissionDenied);
        case ChannelCheckResult::notARegularFile: return tr (PassOverWords::notRegularFile);
        case ChannelCheckResult::tooManyChannels:
            return "Unsupported channel count: " + juce::String (check.channels) + " (only mono and stereo are supported)";
        default: return tr (PassOverWords::unreadable);
    }
}

// The folders the export writes its levelled copies into.
bool isExportFolderName (const juce::String& name)
{
    return name.contains ("_leveled_") || name.endsWithIgnoreCase ("_leveled");
}

// A folder's items by name as file managers show them (natural, ignoring case), so that rows and
// numbered output names come out the same whatever order the file system lists them in.
juce::Array<juce::File> childrenByName (const juce::File& folder)
{
    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b) {
        const auto nameA = a.getFileName(), nameB = b.getFileName();
        const int natural = nameA.compareNatural (nameB, false);
        return natural != 0 ? natural < 0 : nameA.compare (nameB) < 0;
    });
    return children;
}

class ImportCollector
{
public:
    ImportCollector (juce::AudioFormatManager& f, const std::atomic<bool>& cancel, const std::atomic<bool>& exit,
                     const std::function<void()>& beforeFile)
        : formats (f), extensions (supportedExtensions (f)), cancelFlag (cancel), exitFlag (exit), beforeEachFile (beforeFile)
    {
    }

    void addPath (const juce::String& text)
    {
        const auto item = resolveImportPath (text);
        if (! item.has_value())
            return;

        if (item->isDirectory())
        {
            noteRoot (*item);
            walk (*item, *item);
        }
        else
        {
            addDroppedFile (*item);
        }
    }

    bool shouldStop() const noexcept { return cancelFlag.load() || exitFlag.load(); }

    ImportResult take()
    {
        result.acceptedCount = (int) result.entries.size();
        return std::move (result);
    }

private:
    void noteRoot (const juce::File& folder)
    {
        if (result.rootFolder.isEmpty())
            result.rootFolder = folder.getFullPathName();
    }

    void addDroppedFile (const juce::File& file)
    {
        if (! isSupportedExtension (extensions, file.getFileExtension()))
            return;
        // A path that names nothing does not decide where the batch lives.
        if (file.existsAsFile())
            noteRoot (file.getParentDirectory());

        addChecked (file, file.getFileName(), file.getParentDirectory().getFullPathName());
    }

    void walk (const juce::File& item, const juce::File& base)
    {
        if (shouldStop())
            return;

        if (item.isDirectory())
        {
            if (item != base && item.isSymbolicLink())
                return;
            if (item != base && isExportFolderName (item.getFileName()))
            {
                result.passedOver.push_back ({ item.getFullPathName(), tr (PassOverWords::exportFolder), PassedOverFile::Kind::exportFolder });
                return;
            }

            for (const auto& child : childrenByName (item))
                walk (child, base);
            return;
        }

        if (! isSupportedExtension (extensions, item.getFileExtension()))
            return;

        const auto relativePath = base.isDirectory() ? item.getRelativePathFrom (base) : item.getFileName();
        addChecked (item, relativePath, groupKeyForRelativePath (relativePath));
    }

    void addChecked (const juce::File& file, const juce::String& relativePath, const juce::String& groupKey)
    {
        if (beforeEachFile)
            beforeEachFile();
        if (shouldStop())
            return;
        const auto check = checkChannels (formats, file);
        if (check.ok)
        {
            FileEntry entry;
            entry.file = file;
            entry.relativePath = relativePath;
            entry.groupKey = groupKey;
            result.entries.push_back (std::move (entry));
        }
        else
        {
            if (check.failure == ChannelCheckResult::tooManyChannels)
                result.multichannelFiles.emplace_back (file.getFullPathName(), check.channels);
            // A path given that names nothing was never found, so it is not passed over.
            if (check.failure != ChannelCheckResult::notFound)
                result.passedOver.push_back ({ file.getFullPathName(), passOverReason (check),
                                               check.failure == ChannelCheckResult::tooManyChannels
                                                   ? PassedOverFile::Kind::multichannel
                                                   : PassedOverFile::Kind::unreadable });
        }
    }

    juce::AudioFormatManager& formats;
    const juce::StringArray extensions; // listed once: a folder walk tests every file against it
    const std::atomic<bool>& cancelFlag;
    const std::atomic<bool>& exitFlag;
    const std::function<void()>& beforeEachFile;
    ImportResult result;
};
} // namespace

juce::String groupKeyForRelativePath (const juce::String& relativePath)
{
    // Only this platform's separator is a separator: on Linux a "\" is part of a name.
    const auto path = relativePath.replaceCharacter (juce::File::getSeparatorChar(), '/');
    const int lastSlash = path.lastIndexOfChar ('/');
    return lastSlash > 0 ? path.substring (0, lastSlash) : juce::String();
}

ImportResult collectImport (juce::AudioFormatManager& formats,
                            const juce::StringArray& paths,
                            const std::atomic<bool>& cancelFlag,
                            const std::atomic<bool>& exitFlag,
                            const std::function<void()>& beforeEachFile)
{
    ImportCollector collector (formats, cancelFlag, exitFlag, beforeEachFile);
    for (const auto& path : paths)
    {
        if (collector.shouldStop())
            break;
        collector.addPath (path);
    }
    return collector.take();
}
