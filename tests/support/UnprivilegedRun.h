#pragma once

// Cases that need a folder nobody may write into. A normal user gets that from the permission
// bits; root writes whatever they say (CAP_DAC_OVERRIDE). So as root the current test runs again
// in a child process of this test program whose capabilities leave that power out, and the parent
// passes or fails with the child. Use at the top of the test:
//
//     RUN_WHERE_PERMISSIONS_HOLD();
//
// The rest of the test runs only where the permission bits hold: here, or in the child.
// RUN_WITH_PRIVATE_MOUNTS() does the same for a test that mounts file systems of its own.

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

/** The same for cases that mount a file system of their own (a small tmpfs: a full disk for a
    folder only): the test runs again in a child with a mount namespace of its own. */
Where runWithPrivateMounts (juce::String& reason);
} // namespace UnprivilegedRun

/** Goes on with the test where decide says here; ends it where the child ran it; skips it with the reason otherwise. */
#define SONALTO_RUN_HERE_OR_IN_CHILD(decide)                                                  \
    do                                                                                        \
    {                                                                                         \
        juce::String whyNotHere_;                                                             \
        switch (decide (whyNotHere_))                                                         \
        {                                                                                     \
            case UnprivilegedRun::Where::here: break;                                         \
            case UnprivilegedRun::Where::inChild: return;                                     \
            case UnprivilegedRun::Where::impossible: GTEST_SKIP() << whyNotHere_.toStdString(); \
        }                                                                                     \
    } while (false)

#define RUN_WHERE_PERMISSIONS_HOLD() SONALTO_RUN_HERE_OR_IN_CHILD (UnprivilegedRun::runWherePermissionsHold)
#define RUN_WITH_PRIVATE_MOUNTS() SONALTO_RUN_HERE_OR_IN_CHILD (UnprivilegedRun::runWithPrivateMounts)
