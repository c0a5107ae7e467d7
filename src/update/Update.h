#pragma once

// Updates and feedback: the release check with its skipped version and the update prompt, the gate
// for external links, and the feedback mail. Depends on JUCE and settings' strict UTF-8 check
// only; the web view host implements UpdatePromptTarget. Each header says which thread calls what.

#include "update/ApplicationVersion.h"
#include "update/ExternalLinks.h"
#include "update/Feedback.h"
#include "update/ReleaseDescription.h"
#include "update/ReleaseFetch.h"
#include "update/ReleaseNotes.h"
#include "update/ReleaseService.h"
#include "update/SystemHandlers.h"
#include "update/UpdateCheckResult.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInfo.h"
#include "update/UpdatePreferences.h"
#include "update/UpdatePrompt.h"
#include "update/UpdatePromptTarget.h"
#include "update/Versions.h"
