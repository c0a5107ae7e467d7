#include "webview/FileDropSession.h"

void FileDropSession::setHooks (FileDropHooks newHooks)
{
    if (active)
        setActive (false);
    hooks = std::move (newHooks);
}

void FileDropSession::clearHooks()
{
    setHooks ({});
}

bool FileDropSession::accepts (const juce::StringArray& paths) const
{
    return hasHooks() && ! paths.isEmpty() && hooks.isInterested (paths);
}

bool FileDropSession::enter (const juce::StringArray& paths)
{
    const auto accepting = accepts (paths);
    setActive (accepting);
    return accepting;
}

void FileDropSession::leave()
{
    setActive (false);
}

bool FileDropSession::drop (const juce::StringArray& paths)
{
    setActive (false);

    if (! accepts (paths))
        return false;

    if (hooks.onFilesDropped)
        hooks.onFilesDropped (paths);

    return true;
}

void FileDropSession::setActive (bool shouldBeActive)
{
    // Told on every step, as the host's handler only acts on a change of its own overlay.
    active = shouldBeActive;

    if (hooks.onDragStateChanged)
        hooks.onDragStateChanged (shouldBeActive);
}
