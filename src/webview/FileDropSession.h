#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    What the host does with file drags over the web view. The page never sees native file drops:
    every drag over the web view comes here, whichever way the system delivered it.
*/
struct FileDropHooks
{
    std::function<bool (const juce::StringArray& paths)> isInterested;  // the acceptance answer
    std::function<void (const juce::StringArray& paths)> onFilesDropped; // only for accepted drops
    std::function<void (bool active)> onDragStateChanged;               // true on an accepted enter
};

/**
    The enter / leave / drop sequence of one drag, shared by both delivery routes (the window's
    own drag support and the helper's). Message thread only.
*/
class FileDropSession
{
public:
    void setHooks (FileDropHooks);
    void clearHooks();
    bool hasHooks() const noexcept { return static_cast<bool> (hooks.isInterested); }

    /** Whether the host accepted the drag now over the web view. */
    bool isActive() const noexcept { return active; }

    /** The acceptance answer alone, with no state change: at least one path and the host wants them. */
    bool accepts (const juce::StringArray& paths) const;

    /** A drag arrived: asks the host, tells it the drag state, and returns whether it is accepted. */
    bool enter (const juce::StringArray& paths);

    /** The drag left without a drop. */
    void leave();

    /** The drag was dropped: the state ends, and the paths go to the host when it accepts them. */
    bool drop (const juce::StringArray& paths);

private:
    void setActive (bool);

    FileDropHooks hooks;
    bool active = false;
};
