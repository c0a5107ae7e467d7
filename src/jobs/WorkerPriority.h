#pragma once

/**
    The pool's per-file work (measuring, rendering, writing) runs below the priority of the
    program's own threads, so that a batch using every worker leaves the message thread, the web
    view's helper and WebKit's processes the cores they need to keep the window painting.
    On Linux a thread's nice value is its own: the calling thread's is raised by ten (capped at the
    weakest, 19), once per thread. A failure leaves the thread as it was. Any thread.
*/
void lowerWorkerThreadPriority();
