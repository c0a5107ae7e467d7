#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

/**
    The page's files (HTML, scripts, styles, images, fonts), found once at start in a zip archive or a
    folder and served by request path with their MIME type.

    Created by the web view host and kept until the host goes. The web view's resource provider calls
    lookup() on the message thread, one request at a time; nothing here locks or reports errors.
*/
class UiResourceSource
{
public:
    /** One served file: its whole content and its MIME type. */
    struct Resource
    {
        std::vector<std::byte> data;
        juce::String mimeType;
    };

    /** The candidates of the start-up lookup, tried in this order; an empty one is passed over. */
    struct Locations
    {
        juce::File archiveBesideExecutable; ///< "ui-prototype.zip" in the running executable's folder
        juce::File developerArchive;        ///< a build setting; may be empty
        juce::String environmentFolder;     ///< the value of SONALTO_UI_PROTOTYPE_DIR; empty when unset
        juce::File developerFolder;         ///< a build setting; may be empty

        /** The running program's candidates: beside the executable, the build settings, the environment. */
        static Locations standard();
    };

    /** Opens the first candidate of Locations::standard() that works. Never fails: at worst it is empty. */
    UiResourceSource();
    explicit UiResourceSource (const Locations&);
    ~UiResourceSource();

    /** True when an archive or a folder was accepted. */
    bool isAvailable() const noexcept { return available; }

    /** The folder being served, or an empty File when serving an archive or nothing. */
    const juce::File& getRootFolder() const noexcept { return rootFolder; }
    bool isServingArchive() const noexcept { return archive != nullptr; }

    /** The file for a request path, or nothing (the page then sees "not found"). */
    std::optional<Resource> lookup (const juce::String& requestPath) const;

    /** Trimmed, cut before "?" and then "#", one leading "/" dropped; "" and "/" become "index.html". */
    static juce::String normaliseRequestPath (const juce::String& requestPath);

    /** The MIME type for a file extension without its dot, in any case. */
    static juce::String mimeTypeForExtension (const juce::String& extension);

private:
    bool openArchive (const juce::File&);
    bool openFolder (const juce::File&);
    std::optional<Resource> lookupInArchive (const juce::String& path) const;
    std::optional<Resource> lookupInFolder (const juce::String& path) const;

    bool available = false;
    juce::File rootFolder;
    std::unique_ptr<juce::FileInputStream> archiveStream; // declared first: the archive reads from it
    std::unique_ptr<juce::ZipFile> archive;

    JUCE_DECLARE_NON_COPYABLE (UiResourceSource)
};
