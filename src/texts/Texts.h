#pragma once

// The localised words: the process-wide UI language with tr(), the fixed word pairs the whole
// program shares, the status and target labels and the supported-formats text. Every text exists
// in English and Chinese and is chosen when it is built; failure codes get their words in one
// presenter, FailureTexts. Depends on the settings record and the batch records only. The
// controller's own status lines live in controller/.

#include "texts/FailureTexts.h"
#include "texts/StatusLabels.h"
#include "texts/SupportedFormatsText.h"
#include "texts/UiLanguage.h"
#include "texts/Words.h"
