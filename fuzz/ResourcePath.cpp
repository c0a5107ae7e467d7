// The page resource path lookup on any address the helper may ask for: the host's reading of the
// request, its address-to-path step, then the resource source serving a folder and an archive. Nothing outside the page's root
// (a sibling folder, a link pointing out) is ever served.

#include "FuzzCheck.h"
#include "ScratchFile.h"

#include "web/UiResourceSource.h"
#include "webview/HelperFields.h"
#include "webview/PageScripts.h"

#include <unistd.h>

namespace
{
constexpr const char* outsideMarker = "outside the page's root";

struct Pages
{
    Pages()
    {
        const auto base = ScratchFile::folder();
        const auto root = base.getChildFile ("ui");
        for (const auto* name : { "index.html", "assets/app.js", "assets/app.css", "fonts/a b.woff2", "..hidden" })
        {
            root.getChildFile (name).getParentDirectory().createDirectory();
            root.getChildFile (name).replaceWithText (name);
        }
        for (const auto* name : { "ui-old/index.html", "secret.txt", "outside/target.js" })
        {
            base.getChildFile (name).getParentDirectory().createDirectory();
            base.getChildFile (name).replaceWithText (outsideMarker);
        }
        const auto archive = base.getChildFile ("ui-prototype.zip");
        {
            juce::ZipFile::Builder builder;
            for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
                builder.addFile (entry.getFile(), 9, entry.getFile().getRelativePathFrom (root));
            juce::FileOutputStream out (archive);
            fuzzRequire (out.openedOk() && builder.writeToStream (out, nullptr), "writing the page archive");
        }

        // Made after the archive, which holds only what lies inside the root.
        fuzzRequire (::symlink (base.getChildFile ("outside").getFullPathName().toRawUTF8(),
                                root.getChildFile ("assets/out").getFullPathName().toRawUTF8()) == 0,
                     "making the link out of the root");


        UiResourceSource::Locations folderOnly;
        folderOnly.developerFolder = root;
        folder = std::make_unique<UiResourceSource> (folderOnly);

        UiResourceSource::Locations archiveOnly;
        archiveOnly.developerArchive = archive;
        zipped = std::make_unique<UiResourceSource> (archiveOnly);
    }

    std::unique_ptr<UiResourceSource> folder, zipped;
};

void checkServed (const std::optional<UiResourceSource::Resource>& resource)
{
    if (! resource.has_value())
        return;
    const std::string body (reinterpret_cast<const char*> (resource->data.data()), resource->data.size());
    fuzzRequire (body != outsideMarker, "a file outside the page's root was served");
    fuzzRequire (resource->mimeType.isNotEmpty(), "a resource without a MIME type");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const Pages pages;
    fuzzRequire (pages.folder->isAvailable() && pages.zipped->isServingArchive(), "the page sources opened");

    // As the helper's resource request reaches the host: the address is field 1 of the message.
    const auto request = makeHelperMessage (HelperMessageType::resourceRequest, 1,
                                            std::string_view (reinterpret_cast<const char*> (data), size));
    const auto path = PageScripts::resourcePathFor (fieldText (request, 1));
    if (path.isEmpty())
        return 0;

    checkServed (pages.folder->lookup (path));
    checkServed (pages.zipped->lookup (path));
    return 0;
}
