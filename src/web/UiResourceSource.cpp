#include "web/UiResourceSource.h"

#include <sonalto/BuildSettings.h>

#include <filesystem>

namespace
{
juce::File absoluteFileOrNone (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

std::vector<std::byte> toBytes (const juce::MemoryBlock& block)
{
    const auto* begin = static_cast<const std::byte*> (block.getData());
    return { begin, begin + block.getSize() };
}

// The real location of an existing file: ".." steps and symbolic links resolved. Empty on failure.
std::optional<std::filesystem::path> realPath (const juce::File& file)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    if (error)
        return std::nullopt;
    return resolved;
}

// Only files that really lie inside the root are served: a path that merely starts with the root's
// text would reach sibling folders (ui-old/ next to ui/), and symbolic links could point anywhere.
std::optional<juce::File> resolveInsideRoot (const juce::File& root, const juce::File& requested)
{
    const auto realRoot = realPath (root);
    const auto realFile = realPath (requested);
    if (! realRoot || ! realFile)
        return std::nullopt;
    const juce::File rootFile (juce::String (realRoot->string()));
    const juce::File file (juce::String (realFile->string()));
    if (! file.isAChildOf (rootFile))
        return std::nullopt;
    return file;
}

juce::String archiveExtension (const juce::String& path)
{
    const auto segment = path.fromLastOccurrenceOf ("/", false, false);
    return segment.containsChar ('.') ? segment.fromLastOccurrenceOf (".", false, false) : segment;
}
} // namespace

UiResourceSource::Locations UiResourceSource::Locations::standard()
{
    Locations l;
    // The kernel's record of the running program, links resolved: JUCE's own executable location
    // takes a program started through PATH as relative to the working folder.
    l.archiveBesideExecutable = juce::File::getSpecialLocation (juce::File::hostApplicationPath)
                                    .getSiblingFile ("ui-prototype.zip");
    l.developerArchive = absoluteFileOrNone (sonalto::build::devUiArchive);
    l.environmentFolder = juce::SystemStats::getEnvironmentVariable ("SONALTO_UI_PROTOTYPE_DIR", {});
    l.developerFolder = absoluteFileOrNone (sonalto::build::devUiFolder);
    return l;
}

UiResourceSource::UiResourceSource() : UiResourceSource (Locations::standard()) {}

UiResourceSource::UiResourceSource (const Locations& locations)
{
    available = openArchive (locations.archiveBesideExecutable) || openArchive (locations.developerArchive)
             || (locations.environmentFolder.isNotEmpty()
                 && openFolder (juce::File::getCurrentWorkingDirectory().getChildFile (locations.environmentFolder)))
             || openFolder (locations.developerFolder);
}

UiResourceSource::~UiResourceSource() = default;

bool UiResourceSource::openArchive (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return false;
    auto zip = std::make_unique<juce::ZipFile> (*stream);
    if (zip->getNumEntries() == 0)
        return false; // zip and stream close here, before the next candidate
    archiveStream = std::move (stream);
    archive = std::move (zip);
    return true;
}

bool UiResourceSource::openFolder (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return false;
    rootFolder = folder;
    return true;
}

juce::String UiResourceSource::normaliseRequestPath (const juce::String& requestPath)
{
    auto path = requestPath.trim().upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    if (path.isEmpty() || path == "/")
        return "index.html";
    return path.startsWithChar ('/') ? path.substring (1) : path;
}

juce::String UiResourceSource::mimeTypeForExtension (const juce::String& extension)
{
    static const std::pair<const char*, const char*> table[] = {
        { "html", "text/html" },   { "htm", "text/html" },         { "css", "text/css" },
        { "js", "text/javascript" }, { "svg", "image/svg+xml" },   { "png", "image/png" },
        { "json", "application/json" }, { "woff2", "font/woff2" }, { "woff", "font/woff" },
    };
    const auto lower = extension.toLowerCase();
    for (const auto& [ext, mime] : table)
        if (lower == ext)
            return mime;
    return "application/octet-stream";
}

std::optional<UiResourceSource::Resource> UiResourceSource::lookup (const juce::String& requestPath) const
{
    const auto path = normaliseRequestPath (requestPath);
    if (archive != nullptr)
        return lookupInArchive (path);
    if (rootFolder != juce::File())
        return lookupInFolder (path);
    return std::nullopt;
}

std::optional<UiResourceSource::Resource> UiResourceSource::lookupInArchive (const juce::String& path) const
{
    const auto index = archive->getIndexOfFileName (path, false);
    if (index < 0)
        return std::nullopt;
    std::unique_ptr<juce::InputStream> entry (archive->createStreamForEntry (index));
    if (entry == nullptr)
        return std::nullopt;
    juce::MemoryBlock block;
    entry->readIntoMemoryBlock (block);
    return Resource { toBytes (block), mimeTypeForExtension (archiveExtension (path)) };
}

std::optional<UiResourceSource::Resource> UiResourceSource::lookupInFolder (const juce::String& path) const
{
    const auto requested = rootFolder.getChildFile (path);
    if (requested.getFullPathName().isEmpty() || ! requested.existsAsFile())
        return std::nullopt;
    const auto file = resolveInsideRoot (rootFolder, requested);
    if (! file)
        return std::nullopt;

    juce::FileInputStream in (*file);
    if (! in.openedOk())
        return std::nullopt;
    const auto size = file->getSize();
    juce::MemoryBlock block;
    if (in.readIntoMemoryBlock (block) != (size_t) size)
        return std::nullopt;
    return Resource { toBytes (block), mimeTypeForExtension (requested.getFileExtension().trimCharactersAtStart (".")) };
}
