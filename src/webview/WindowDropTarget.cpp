#include "webview/WindowDropTarget.h"

#include "webview/UriListPaths.h"

// After JUCE: Xlib's macros (None, Bool, Status, ...) would clash with JUCE's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <climits>

namespace
{
constexpr long xdndVersion = 5;

::Display* asDisplay (void* d)
{
    return static_cast<::Display*> (d);
}

/**
    A drag source may vanish mid-drag, and Xlib's default error handler ends the process; JUCE
    only replaces it in applications. While this is in scope X errors are ignored (the handler is
    per process, and everything here runs on the message thread, like JUCE's own X calls).
*/
class IgnoredXErrors
{
public:
    IgnoredXErrors() : previous (XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoredXErrors() { XSetErrorHandler (previous); }

private:
    XErrorHandler previous;
};
} // namespace

struct WindowDropTarget::Atoms
{
    explicit Atoms (::Display* d)
    {
        auto get = [d] (const char* name) { return XInternAtom (d, name, False); };
        aware = get ("XdndAware");
        proxy = get ("XdndProxy");
        enter = get ("XdndEnter");
        position = get ("XdndPosition");
        status = get ("XdndStatus");
        leave = get ("XdndLeave");
        drop = get ("XdndDrop");
        finished = get ("XdndFinished");
        selection = get ("XdndSelection");
        typeList = get ("XdndTypeList");
        actionCopy = get ("XdndActionCopy");
        uriList = get ("text/uri-list");
        property = get ("SONALTO_XDND_DATA");
    }

    Atom aware, proxy, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, uriList, property;
};

WindowDropTarget::WindowDropTarget (juce::ComponentPeer& p) : peer (p)
{
    const IgnoredXErrors ignored;
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;

    display = d;
    atoms = std::make_unique<Atoms> (d);
    peerWindow = (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());

    XSetWindowAttributes attributes {};
    proxyWindow = XCreateWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);

    const long version = xdndVersion;
    const Window proxy = proxyWindow;
    XChangeProperty (d, proxyWindow, atoms->aware, XA_ATOM, 32, PropModeReplace, (const unsigned char*) &version, 1);
    XChangeProperty (d, proxyWindow, atoms->proxy, XA_WINDOW, 32, PropModeReplace, (const unsigned char*) &proxy, 1);
    XChangeProperty (d, peerWindow, atoms->proxy, XA_WINDOW, 32, PropModeReplace, (const unsigned char*) &proxy, 1);
    XSync (d, False);

    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (d), [this] (int) { readEvents(); });
}

WindowDropTarget::~WindowDropTarget()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (d));

    const IgnoredXErrors ignored; // the peer's window may be gone already
    if (source != 0)
        sendToSource (atoms->finished, 0, 0, 0, 0);
    XDeleteProperty (d, peerWindow, atoms->proxy);
    XDestroyWindow (d, proxyWindow);
    XSync (d, False);
    XCloseDisplay (d);
}

void WindowDropTarget::readEvents()
{
    const IgnoredXErrors ignored;
    auto* d = asDisplay (display);

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        if (event.type == ClientMessage)
            handleClientMessage (&event);
        else if (event.type == SelectionNotify)
            handleSelection (&event);
    }
}

void WindowDropTarget::handleClientMessage (const void* e)
{
    const auto& message = static_cast<const XEvent*> (e)->xclient;
    const auto* data = message.data.l;

    if (message.message_type == atoms->enter)
        enter (data);
    else if (message.message_type == atoms->position)
        position (data, message.window);
    else if (message.message_type == atoms->leave && (unsigned long) data[0] == source)
        leave();
    else if (message.message_type == atoms->drop && (unsigned long) data[0] == source)
        drop (data, message.window);
}

void WindowDropTarget::enter (const long* data)
{
    if (source != 0)
        leave();

    source = (unsigned long) data[0];
    offersFiles = filesRequested = filesKnown = dropPending = accepted = false;
    files.clear();

    if ((data[1] & 1) == 0)
    {
        for (int i = 2; i <= 4; ++i)
            offersFiles = offersFiles || (Atom) data[i] == atoms->uriList;
        return;
    }

    // More than three types: they are listed on the source window.
    auto* d = asDisplay (display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* list = nullptr;

    if (XGetWindowProperty (d, source, atoms->typeList, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &list) == Success
        && list != nullptr)
    {
        const auto* types = reinterpret_cast<const Atom*> (list);
        for (unsigned long i = 0; i < count; ++i)
            offersFiles = offersFiles || types[i] == atoms->uriList;
        XFree (list);
    }
}

void WindowDropTarget::position (const long* data, unsigned long target)
{
    if (source == 0 || (unsigned long) data[0] != source)
        return;

    targetWindow = target;
    const juce::Point<int> physical ((int) ((unsigned long) data[2] >> 16), (int) (data[2] & 0xffff));
    const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (physical);
    lastPosition = peer.getComponent().getLocalPoint (nullptr, logical);

    if (offersFiles && ! filesRequested)
        requestFiles ((unsigned long) data[3]);

    answerPosition();
}

void WindowDropTarget::answerPosition()
{
    // Until the paths are known the drag is refused; the answer is repeated once they arrive.
    accepted = filesKnown && ! files.isEmpty() && peer.handleDragMove (dragInfo());
    sendToSource (atoms->status, (accepted ? 1 : 0) | 2, 0, 0, accepted ? (long) atoms->actionCopy : 0);
}

void WindowDropTarget::leave()
{
    if (filesKnown && ! files.isEmpty())
        peer.handleDragExit (dragInfo());

    source = 0;
    files.clear();
    filesKnown = filesRequested = dropPending = accepted = false;
}

void WindowDropTarget::drop (const long* data, unsigned long target)
{
    targetWindow = target;
    dropTime = (unsigned long) data[2];
    dropPending = true;

    if (filesKnown || ! offersFiles)
        finishDrop();
    else if (! filesRequested)
        requestFiles (dropTime);
}

void WindowDropTarget::finishDrop()
{
    const auto took = accepted && filesKnown && ! files.isEmpty();

    if (took)
        peer.handleDragDrop (dragInfo());
    else if (filesKnown && ! files.isEmpty())
        peer.handleDragExit (dragInfo());

    sendToSource (atoms->finished, took ? 1 : 0, took ? (long) atoms->actionCopy : 0, 0, 0);
    source = 0;
    files.clear();
    filesKnown = filesRequested = dropPending = accepted = false;
}

void WindowDropTarget::requestFiles (unsigned long time)
{
    filesRequested = true;
    XConvertSelection (asDisplay (display), atoms->selection, atoms->uriList, atoms->property, proxyWindow, time);
    XFlush (asDisplay (display));
}

void WindowDropTarget::handleSelection (const void* e)
{
    const auto& event = static_cast<const XEvent*> (e)->xselection;
    if (source == 0 || event.selection != atoms->selection || event.requestor != proxyWindow)
        return;

    files.clear();

    if (event.property != 0)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* bytes = nullptr;

        if (XGetWindowProperty (asDisplay (display), proxyWindow, atoms->property, 0, LONG_MAX / 4, True, AnyPropertyType,
                                &type, &format, &count, &remaining, &bytes) == Success
            && bytes != nullptr)
        {
            files = pathsFromUriList (reinterpret_cast<const char*> (bytes), (std::size_t) count);
            XFree (bytes);
        }
    }

    filesKnown = true;

    if (dropPending)
        finishDrop();
    else
        answerPosition();
}

void WindowDropTarget::sendToSource (unsigned long type, long l1, long l2, long l3, long l4)
{
    auto* d = asDisplay (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) (targetWindow != 0 ? targetWindow : proxyWindow);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent (d, source, False, NoEventMask, &event);
    XFlush (d);
}

juce::ComponentPeer::DragInfo WindowDropTarget::dragInfo() const
{
    juce::ComponentPeer::DragInfo info;
    info.files = files;
    info.position = lastPosition;
    return info;
}
