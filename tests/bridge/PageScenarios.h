#pragma once

// The states of a batch that the page's tests show it, made by a real controller over real files:
// a small album imported, analysed, planned, rendered and exported. The documents of these states
// are built by the bridge's own builders, so the page is tested against what the native side sends.

#include "batch/FileEntry.h"
#include "bridge/StateReadings.h"

#include <juce_core/juce_core.h>

#include <vector>

/** One state as the page is shown it: the controller's readings and its batch. */
struct PageScenario
{
    juce::String name;
    StateReadings readings;
    std::vector<FileEntry> entries;
};

/** The scenario names in walk order. */
juce::StringArray pageScenarioNames();

/**
    Walks the album through a real controller in the given UI language (AppSettings::languageEnglish
    or languageChinese) and returns every scenario of pageScenarioNames(), in that order, with the
    light theme. Paths are moved under /home/user/Music and the export time fixed at
    2024-05-17 09:41 UTC, so the documents do not depend on where or when they were made.

    States that exist only for a moment during a job take the controller's readings during that job
    and the entries it reported, at a fixed progress point: "analyzing" has the first half of the
    batch analysed, "exporting" the first three files written. "exported" carries a report error (the
    report folder could not take the file), built with the writer's and the controller's own texts:
    a test cannot make the report fail on its own when it runs as root.

    Message thread (the caller's thread becomes it); runs the message loop. Fails the current test
    when a step does not finish.
*/
std::vector<PageScenario> walkPageScenarios (int uiLanguage);

/** The scenario with the other theme: the stored theme set, the system's not followed. */
PageScenario withTheme (PageScenario scenario, bool dark);
