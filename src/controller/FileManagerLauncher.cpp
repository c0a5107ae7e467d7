#include "controller/FileManagerLauncher.h"

namespace
{
constexpr int helperTimeoutMs = 10000;

/** Runs a program with its arguments (no shell) and returns its exit code, or -1 when it could
    not be started or did not finish in time. Blocking. */
int runHelper (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, 0))
        return -1;
    if (! process.waitForProcessToFinish (helperTimeoutMs))
        return -1;
    return (int) process.getExitCode();
}

void openFolderNow (const juce::File& folder)
{
    runHelper ({ "xdg-open", folder.getFullPathName() });
}

bool showItemOverDBus (const juce::File& file)
{
    return runHelper ({ "dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                        "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
                        "org.freedesktop.FileManager1.ShowItems", "array:string:" + fileUriForPath (file.getFullPathName()),
                        "string:sonalto" })
        == 0;
}

/** The helpers may take a while (D-Bus activation, a file manager starting): never on the caller's thread. */
void launchDetached (std::function<void()> work)
{
    juce::Thread::launch (std::move (work));
}
} // namespace

juce::String fileUriForPath (const juce::String& fullPath)
{
    juce::String uri ("file://");
    const auto* bytes = fullPath.toRawUTF8();
    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                             || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            uri += (char) c;
        else
            uri += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return uri;
}

FileManagerLauncher FileManagerLauncher::system()
{
    FileManagerLauncher launcher;
    launcher.openFolder = [] (const juce::File& folder) { launchDetached ([folder] { openFolderNow (folder); }); };
    launcher.showFile = [] (const juce::File& file) {
        launchDetached ([file] {
            if (! showItemOverDBus (file))
                openFolderNow (file.getParentDirectory());
        });
    };
    return launcher;
}
