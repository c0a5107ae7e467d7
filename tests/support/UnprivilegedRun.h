#pragma once

// Cases that need a folder nobody may write into. A normal user gets that from the permission
// bits; root writes whatever they say (CAP_DAC_OVERRIDE). So as root the current test runs again
// in a child process of this test program whose capabilities leave that power out, and the parent
// passes or fails with the child. Use at the top of the test:
//
//     RUN_WHERE_PERMISSIONS_HOLD();
//
// The rest of the test runs only where the permission bits hold: here, or in the child.

#include <juce_core/juce_core.h>

namespace UnprivilegedRun
{
enum class Where
{
    here,      // permissions hold in this process: go on with the test
    inChild,   // the test ran in a child; its outcome is this test's
    impossible // neither: the reason says why
};

/** Decides, and runs the child when needed; the reason is filled for inChild (its output) and impossible. */
Where runWherePermissionsHold (juce::String& reason);

/** Whether this process may write where the permission bits forbid it (root's override). */
bool passesOverPermissions();
} // namespace UnprivilegedRun

#define RUN_WHERE_PERMISSIONS_HOLD()                                                          \
    do                                                                                        \
    {                                                                                         \
        juce::String whyNotHere_;                                                             \
        switch (UnprivilegedRun::runWherePermissionsHold (whyNotHere_))                       \
        {                                                                                     \
            case UnprivilegedRun::Where::here: break;                                         \
            case UnprivilegedRun::Where::inChild: return;                                     \
            case UnprivilegedRun::Where::impossible: GTEST_SKIP() << whyNotHere_.toStdString(); \
        }                                                                                     \
    } while (false)
