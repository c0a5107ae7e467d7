#include "export/ExportVerification.h"

#include "analysis/FileAnalysis.h"
#include "analysis/LevelVerdict.h"

#include <algorithm>

bool verifiesExports (const AppSettings& settings)
{
    return settings.exportVerify != AppSettings::verifyOff;
}

bool writesExportReport (const AppSettings& settings)
{
    return settings.exportVerify >= AppSettings::verifyCsv;
}

LevelCheck verifyExportedFile (juce::AudioFormatManager& formats, const juce::File& file, const AppSettings& settings,
                               const PeakLimiterStats& limiter, const std::atomic<bool>* cancelFlag)
{
    auto options = analysisOptionsFor (settings);
    options.clampToFullScale = true;
    options.cancelFlag = cancelFlag;
    auto measurement = analyzeFile (formats, file, options);
    // The written file is measured as it is; what the limiter did while writing it is the writer's.
    measurement.limiterReductionDb = limiter.maxGainReductionDb;
    measurement.limitedShare = limiter.limitedShare;
    return makeLevelCheck (measurement, settings);
}

void verifyExportedEntry (juce::AudioFormatManager& formats, FileEntry& entry, const AppSettings& settings, bool cancelled,
                          const PeakLimiterStats& limiter, const std::atomic<bool>* cancelFlag)
{
    entry.exported = verifiesExports (settings) && ! cancelled
                         ? verifyExportedFile (formats, juce::File (entry.outputPath), settings, limiter, cancelFlag)
                         : LevelCheck {};
    if (cancelFlag != nullptr && cancelFlag->load())
        entry.exported = {}; // a measurement the cancel stopped part-way judges nothing
    addPlanReason (entry.exported, entry.planReason);
    entry.statusMessage = entry.exported.ok ? entry.exported.message : entry.processed.message;
}

bool shouldWriteExportReport (const std::vector<FileEntry>& entries, const AppSettings& settings, bool cancelled)
{
    return ! cancelled && writesExportReport (settings)
        && std::any_of (entries.begin(), entries.end(), [] (const FileEntry& e) {
               return e.status == EntryStatus::done && e.outputPath.isNotEmpty();
           });
}

juce::File exportReportFolder (const AppSettings& settings, const juce::String& batchRoot)
{
    return juce::File (settings.outputDirectory.isNotEmpty() ? settings.outputDirectory : batchRoot);
}
