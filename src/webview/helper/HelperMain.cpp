// sonalto-webview: the process that runs the page for Sonalto's web view (see webview/WebView.h).
// Started by the program with its socket as descriptor 3; quits when that socket closes.

#include "HelperApp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

int main (int argc, char** argv)
{
    int socketFd = -1;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        // Reaching this line means every library (WebKitGTK among them) was found and loaded.
        if (arg == "--probe")
            return 0;

        if (arg == "--socket-fd" && i + 1 < argc)
            socketFd = std::atoi (argv[++i]);
    }

    if (socketFd < 0)
        return 2;

    // Dies with the program even if the program is killed outright (the kernel sends the signal).
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 1;

    // WebKitGTK embedded in an X11 window must itself use X11 (also under XWayland).
    gdk_set_allowed_backends ("x11");

    // The page paints without accelerated compositing (PageView). WebKit's DMA-BUF renderer would
    // still set up EGL in this process with the first web context, about 0.2 s without a GPU
    // driver, before the page can load. A value the user set is kept.
    g_setenv ("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);

    if (! gtk_init_check (&argc, &argv))
        return 3;

    {
        HelperApp app (socketFd);
        gtk_main();
    }

    return 0;
}
