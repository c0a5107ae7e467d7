#include "support/TestAudio.h"
#include "web/UiResourceSource.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Files = std::vector<std::pair<juce::String, std::string>>;

// The page every source serves, by stored name. Names are case-sensitive, and "x.js" exists so
// that "//x.js" shows the single dropped slash.
const Files page = {
    { "index.html", "<html>index</html>" }, { "assets/app.js", "console.log(1);" }, { "assets/styles.css", "body{}" },
    { "Styles/Main.css", "main{}" },        { "x.js", "x" },                        { "logo.PNG", "png-bytes" },
    { "notes.txt", "notes" },               { "icon.svg", "<svg/>" },               { "data.json", "{}" },
    { "fonts/a.woff2", "w2" },              { "fonts/a.woff", "w1" },               { "page.htm", "htm" },
    { "README", "readme" },                 { "a b.html", "spaced" },               { "empty.js", "" },
};

std::string text (const std::optional<UiResourceSource::Resource>& r)
{
    return r ? std::string (reinterpret_cast<const char*> (r->data.data()), r->data.size()) : std::string ("<none>");
}

void makeZip (const juce::File& zip, const Files& files)
{
    juce::ZipFile::Builder builder;
    int level = 0;
    for (const auto& [name, content] : files)
        builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), (level++ % 2) * 9, name,
                          juce::Time::getCurrentTime());
    ASSERT_TRUE (zip.getParentDirectory().createDirectory());
    zip.deleteFile();
    juce::FileOutputStream out (zip);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

void makeFolder (const juce::File& folder, const Files& files)
{
    for (const auto& [name, content] : files)
    {
        const auto f = folder.getChildFile (name);
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        // (replaceWithData deletes the file for no data)
        ASSERT_TRUE (content.empty() ? f.create().wasOk() : f.replaceWithData (content.data(), content.size()));
    }
}

void symlink (const juce::File& target, const juce::File& link)
{
    ASSERT_TRUE (target.createSymbolicLink (link, true)) << link.getFullPathName();
}

UiResourceSource::Locations nowhere()
{
    return {};
}

class UiResourceSourceTest : public ::testing::Test
{
protected:
    TempFolder temp;
};
} // namespace

TEST_F (UiResourceSourceTest, RequestPathsServeTheirFileWithItsMimeType)
{
    makeZip (temp.file ("ui-prototype.zip"), page);
    makeFolder (temp.file ("ui"), page);
    auto inArchive = nowhere();
    inArchive.archiveBesideExecutable = temp.file ("ui-prototype.zip");
    auto inFolder = nowhere();
    inFolder.developerFolder = temp.file ("ui");

    struct Case
    {
        const char* request;
        const char* content; // nullptr: not found
        const char* mime;
    };
    const Case cases[] = {
        { "", "<html>index</html>", "text/html" },
        { "/", "<html>index</html>", "text/html" },
        { "/?v=2", "<html>index</html>", "text/html" },
        { "/#top", "<html>index</html>", "text/html" },
        { "  /index.html \n", "<html>index</html>", "text/html" },
        { "/assets/app.js?v=3", "console.log(1);", "text/javascript" },
        { "assets/app.js", "console.log(1);", "text/javascript" },
        { "/assets/styles.css#x?y", "body{}", "text/css" },
        { "//x.js", nullptr, "" },
        { "/x.js", "x", "text/javascript" },
        { "/logo.PNG", "png-bytes", "image/png" },
        { "/notes.txt", "notes", "application/octet-stream" },
        { "/icon.svg", "<svg/>", "image/svg+xml" },
        { "/data.json", "{}", "application/json" },
        { "/fonts/a.woff2", "w2", "font/woff2" },
        { "/fonts/a.woff", "w1", "font/woff" },
        { "/page.htm", "htm", "text/html" },
        { "/README", "readme", "application/octet-stream" },
        { "/Styles/Main.css", "main{}", "text/css" },
        { "/styles/main.css", nullptr, "" },
        { "/a b.html", "spaced", "text/html" },
        { "/a%20b.html", nullptr, "" },
        { "/empty.js", "", "text/javascript" },
        { "/missing.html", nullptr, "" },
        { "/assets", nullptr, "" },
    };
    for (const auto* locations : { &inArchive, &inFolder })
    {
        const UiResourceSource source (*locations);
        ASSERT_TRUE (source.isAvailable());
        SCOPED_TRACE (source.isServingArchive() ? "archive" : "folder");
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.request);
            const auto resource = source.lookup (c.request);
            EXPECT_EQ (text (resource), c.content != nullptr ? c.content : "<none>");
            if (resource)
                EXPECT_EQ (resource->mimeType, c.mime);
        }
    }
}

TEST_F (UiResourceSourceTest, ArchiveNamesAreComparedAsStored)
{
    makeZip (temp.file ("mixed.zip"), { { "Assets/App.js", "mixed" } });
    auto locations = nowhere();
    locations.developerArchive = temp.file ("mixed.zip");
    const UiResourceSource source (locations);
    EXPECT_EQ (text (source.lookup ("/Assets/App.js")), "mixed");
    EXPECT_EQ (text (source.lookup ("/assets/app.js")), "<none>");
    EXPECT_EQ (text (source.lookup ("/")), "<none>");
}

TEST_F (UiResourceSourceTest, FolderFilesOutsideTheRootAreNeverServed)
{
    const auto root = temp.file ("ui");
    makeFolder (root, page);
    makeFolder (temp.path(), { { "secret.txt", "outside" }, { "ui-old/secret.txt", "sibling" }, { "ui-old/index.html", "old" } });
    symlink (temp.file ("secret.txt"), root.getChildFile ("link.txt"));
    symlink (temp.file ("ui-old"), root.getChildFile ("linked-folder"));
    symlink (root.getChildFile ("assets/app.js"), root.getChildFile ("inside-link.js"));
    auto locations = nowhere();
    locations.developerFolder = root;
    const UiResourceSource source (locations);

    const std::pair<juce::String, const char*> cases[] = {
        { "../secret.txt", "<none>" },
        { "/../secret.txt", "<none>" },
        { "../ui-old/secret.txt", "<none>" },
        { "../ui-old/index.html", "<none>" },
        { "assets/../../secret.txt", "<none>" },
        { "link.txt", "<none>" },
        { "linked-folder/secret.txt", "<none>" },
        { "/" + temp.file ("secret.txt").getFullPathName(), "<none>" },
        { "assets/../index.html", "<html>index</html>" },
        { "inside-link.js", "console.log(1);" },
    };
    for (const auto& [request, expected] : cases)
        EXPECT_EQ (text (source.lookup (request)), expected) << request;
}

TEST_F (UiResourceSourceTest, FolderReachedThroughALinkServesItsFilesAndEditsShowAtOnce)
{
    makeFolder (temp.file ("real-ui"), page);
    symlink (temp.file ("real-ui"), temp.file ("ui-link"));
    auto locations = nowhere();
    locations.environmentFolder = temp.file ("ui-link").getFullPathName();
    const UiResourceSource source (locations);
    ASSERT_TRUE (source.isAvailable());
    EXPECT_EQ (text (source.lookup ("/assets/app.js")), "console.log(1);");
    ASSERT_TRUE (temp.file ("real-ui/assets/app.js").replaceWithText ("edited"));
    EXPECT_EQ (text (source.lookup ("/assets/app.js")), "edited");
}

TEST_F (UiResourceSourceTest, TheFirstWorkingCandidateIsUsed)
{
    makeZip (temp.file ("exe/ui-prototype.zip"), { { "index.html", "beside the executable" } });
    makeZip (temp.file ("dev/ui.zip"), { { "index.html", "developer archive" } });
    makeZip (temp.file ("exe/empty.zip"), {});
    ASSERT_TRUE (temp.file ("exe/garbage.zip").replaceWithText ("not a zip archive at all"));
    ASSERT_EQ (juce::ZipFile (temp.file ("exe/empty.zip")).getNumEntries(), 0);
    makeFolder (temp.file ("env"), { { "index.html", "environment folder" } });
    makeFolder (temp.file ("devfolder"), { { "index.html", "developer folder" } });
    ASSERT_TRUE (temp.file ("plain-file").replaceWithText ("x"));

    struct Case
    {
        const char* name;
        const char* besideExecutable;
        const char* developerArchive;
        const char* environment;
        const char* developerFolder;
        const char* served; // nullptr: nothing available
    };
    const Case cases[] = {
        { "archive beside the executable first", "exe/ui-prototype.zip", "dev/ui.zip", "env", "devfolder", "beside the executable" },
        { "then the developer archive", "exe/missing.zip", "dev/ui.zip", "env", "devfolder", "developer archive" },
        { "an empty archive is passed over", "exe/empty.zip", "", "env", "devfolder", "environment folder" },
        { "so is a file that is no archive", "exe/garbage.zip", "exe/empty.zip", "", "devfolder", "developer folder" },
        { "the environment names a file", "", "", "plain-file", "devfolder", "developer folder" },
        { "the environment names nothing", "", "", "no-such-folder", "", nullptr },
        { "nothing at all", "", "", "", "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = [this] (const char* p) { return *p != 0 ? temp.file (p) : juce::File(); };
        UiResourceSource::Locations locations;
        locations.archiveBesideExecutable = file (c.besideExecutable);
        locations.developerArchive = file (c.developerArchive);
        locations.environmentFolder = *c.environment != 0 ? temp.file (c.environment).getFullPathName() : juce::String();
        locations.developerFolder = file (c.developerFolder);
        const UiResourceSource source (locations);
        EXPECT_EQ (source.isAvailable(), c.served != nullptr);
        EXPECT_EQ (text (source.lookup ("/")), c.served != nullptr ? c.served : "<none>");
    }
}

TEST_F (UiResourceSourceTest, StandardLocationsAreBesideTheProgramAndInTheEnvironment)
{
    const auto folder = temp.path().getFullPathName();
    setenv ("SONALTO_UI_PROTOTYPE_DIR", folder.toRawUTF8(), 1);
    const auto withVariable = UiResourceSource::Locations::standard();
    unsetenv ("SONALTO_UI_PROTOTYPE_DIR");
    const auto without = UiResourceSource::Locations::standard();

    EXPECT_EQ (withVariable.environmentFolder, folder);
    EXPECT_EQ (without.environmentFolder, "");
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (withVariable.archiveBesideExecutable, exe.getSiblingFile ("ui-prototype.zip"));
}
