#include "controller/MultichannelAlert.h"

#include "controller/StatusTexts.h"
#include "texts/Words.h"

namespace
{
constexpr size_t maxListedFiles = 8;
}

juce::String multichannelAlertTitle()
{
    return tr (Words::multichannelAlertTitle);
}

juce::String multichannelAlertMessage (const MultichannelFiles& files)
{
    auto message = multichannelSummaryText ((int) files.size()) + "\n\n" + tr (Words::multichannelAlertHint);
    for (size_t i = 0; i < files.size() && i < maxListedFiles; ++i)
        message << "\n" << multichannelFileLine (juce::File::createFileWithoutCheckingPath (files[i].first).getFileName(), files[i].second);
    if (files.size() > maxListedFiles)
        message << "\n...";
    return message;
}
