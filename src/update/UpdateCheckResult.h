#pragma once

#include "update/UpdateInfo.h"

/** The outcome of one update check. */
struct UpdateCheckResult
{
    bool succeeded = false;       ///< some endpoint returned a usable release description
    bool updateAvailable = false; ///< newer than the running version, with a download address
    UpdateInfo info;              ///< empty strings when nothing succeeded
};
