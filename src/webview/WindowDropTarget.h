#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The X11 drop target (XDND) of one top-level window, in place of JUCE's own.

    JUCE 7 answers every drag position with "accepted", so a drag source always shows the copy
    cursor, even over a place that refuses the files. This target proxies the window's drags
    (the XdndProxy property) to a window of its own X connection and answers each position with
    what the window's components decide: it hands the drag to the window's peer exactly as JUCE
    does (ComponentPeer::handleDragMove, handleDragExit, handleDragDrop), and reports whether a
    component there took it. File drags only: other drags are refused.

    Message thread only: its X connection is served by the message loop.
*/
class WindowDropTarget
{
public:
    /** Takes over the drags of the peer's window; does nothing (isActive false) without an X display. */
    explicit WindowDropTarget (juce::ComponentPeer&);

    /** Gives the window's drags back to JUCE. */
    ~WindowDropTarget();

    bool isActive() const noexcept { return display != nullptr; }
    juce::ComponentPeer& getPeer() const noexcept { return peer; }

private:
    struct Atoms;

    void readEvents();
    void handleClientMessage (const void* event);
    void handleSelection (const void* event);
    void enter (const long* data);
    void position (const long* data, unsigned long target);
    void leave();
    void drop (const long* data, unsigned long target);
    void answerPosition();
    void finishDrop();
    void sendToSource (unsigned long type, long l1, long l2, long l3, long l4);
    void requestFiles (unsigned long time);
    juce::ComponentPeer::DragInfo dragInfo() const;

    juce::ComponentPeer& peer;
    void* display = nullptr; // our own connection, so that JUCE's event handling never sees the drags
    std::unique_ptr<Atoms> atoms;
    unsigned long proxyWindow = 0;
    unsigned long peerWindow = 0;

    unsigned long source = 0;    // the window of the drag source, 0 when no drag is on
    unsigned long targetWindow = 0;
    bool offersFiles = false;
    bool filesRequested = false;
    bool filesKnown = false;
    bool dropPending = false;
    bool accepted = false;
    unsigned long dropTime = 0;
    juce::StringArray files;
    juce::Point<int> lastPosition;

    JUCE_DECLARE_NON_COPYABLE (WindowDropTarget)
};
