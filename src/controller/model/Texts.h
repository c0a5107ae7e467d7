#pragma once

// The localised texts: the process-wide UI language with tr(), the status and summary builders and
// the fixed word pairs. Every text exists in English and Chinese and is chosen when it is built.
// Depends on the settings record only (for the language values); includes nothing else of ours.

#include "controller/model/StatusTexts.h"
#include "controller/model/UiLanguage.h"
#include "controller/model/Words.h"
