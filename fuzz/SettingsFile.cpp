// The settings loader on any file content: whatever the file holds, the record comes back inside
// its ranges, and saving it and loading it again gives the same record.

#include "FuzzCheck.h"
#include "ScratchFile.h"

#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace
{
bool within (float value, float low, float high)
{
    return std::isfinite (value) && value >= low && value <= high;
}

bool validCustomTargets (const std::vector<float>& targets)
{
    return (int) targets.size() <= AppSettings::maxCustomTargets
        && std::is_sorted (targets.begin(), targets.end(), std::greater<float>())
        && std::all_of (targets.begin(), targets.end(),
                        [] (float t) { return within (t, AppSettings::minTargetDb, AppSettings::maxTargetDb); });
}

void checkRanges (const AppSettings& s)
{
    fuzzRequire (within (s.targetRmsDbfs, AppSettings::minTargetDb, AppSettings::maxTargetDb), "RMS target range");
    fuzzRequire (within (s.targetLufs, AppSettings::minTargetDb, AppSettings::maxTargetDb), "LUFS target range");
    fuzzRequire (validCustomTargets (s.customTargetsRms) && validCustomTargets (s.customTargetsLufs), "custom targets");
    fuzzRequire (within (s.maxGainUpDb, AppSettings::minMaxGainUpDb, AppSettings::maxMaxGainUpDb), "gain up range");
    fuzzRequire (std::isfinite (s.maxGainDownDb) && s.maxGainDownDb >= 0.0f, "gain down range");
    fuzzRequire (std::isfinite (s.silenceThresholdDbfs), "silence threshold");
    fuzzRequire (within (s.peakCeilingDb, AppSettings::minPeakCeilingDb, AppSettings::maxPeakCeilingDb), "ceiling range");
    fuzzRequire (std::isfinite (s.processedToleranceDb) && s.processedToleranceDb >= 0.0f, "tolerance range");
    fuzzRequire (s.exportVerify >= 0 && s.exportVerify <= AppSettings::maxExportVerify, "verify choice");
    fuzzRequire (s.exportFormat >= ExportFormat::wav && s.exportFormat <= ExportFormat::aiff, "format choice");
    fuzzRequire (s.targetMode == TargetMode::rms || s.targetMode == TargetMode::lufs, "target mode choice");
    fuzzRequire (s.gainMode == GainMode::track || s.gainMode == GainMode::group, "gain mode choice");
    fuzzRequire (s.exportBitDepth >= 0 && s.exportBitDepth <= AppSettings::maxExportBitDepth, "bit depth choice");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile input ("loaded/Sonalto/Sonalto.settings");
    static const SettingsStore store (ScratchFile::folder().getChildFile ("loaded"));
    static const SettingsStore saved (ScratchFile::folder().getChildFile ("saved"));
    static const auto savedFile = saved.settingsFile();

    input.write (data, size);
    const auto loaded = store.load();
    checkRanges (loaded);

    // A fresh file each time: saving over the last input's settings would rewrite only what differs.
    savedFile.deleteFile();
    fuzzRequire (saved.save (loaded), "saving the loaded settings");
    fuzzRequire (saved.load() == loaded, "the loaded settings come back the same after a save");
    return 0;
}
