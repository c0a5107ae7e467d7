#include "cli/LevelOptions.h"

#include "controller/AppController.h"

#include <cmath>
#include <limits>

namespace
{
float asFloat (double db)
{
    return (float) db;
}

/** The target in tenths of a dB, kept inside int range (the controller clamps it to -60..0 dB). */
int targetTenths (double db)
{
    return (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, db * 10.0));
}
} // namespace

void applyLevelOptions (AppController& controller, const LevelRequest& r)
{
    // The language first, so that every later text is built in it; the mode before the target,
    // which sets the active mode's target; the peak kind after the mode, since LUFS turns true
    // peak on.
    if (r.uiLanguage)
        controller.setUiLanguage (*r.uiLanguage);
    if (r.lufs)
        controller.setLoudnessMode (*r.lufs);
    if (r.targetDb)
        controller.setTargetLevel (targetTenths (*r.targetDb));
    if (r.group)
        controller.setGainMode (*r.group);
    if (r.maxUpDb)
        controller.setMaxGainUpDb (asFloat (*r.maxUpDb));
    if (r.maxDownDb)
        controller.setMaxGainDownDb (asFloat (*r.maxDownDb));
    if (r.thresholdDbfs)
        controller.setSilenceThresholdDbfs (asFloat (*r.thresholdDbfs));
    if (r.enforceCeiling)
        // Without a value (--no-ceiling) a non-finite dB keeps the stored ceiling.
        controller.setPeakCeiling (*r.enforceCeiling, asFloat (r.ceilingDb.value_or (std::numeric_limits<double>::quiet_NaN())));
    if (r.limitPeaks)
        controller.setLimitPeaks (*r.limitPeaks);
    if (r.truePeak)
        controller.setUseTruePeakForWarning (*r.truePeak);
    if (r.exportFormat || r.exportBitDepth)
    {
        const auto s = controller.settings();
        controller.setExportFormat (r.exportFormat.value_or (s.exportFormat), r.exportBitDepth.value_or (s.exportBitDepth));
    }
    if (r.suffix)
        controller.setNamingMode (*r.suffix ? AppSettings::namingSuffix : AppSettings::namingKeep);
    if (r.exportVerify)
        controller.setExportVerify (*r.exportVerify);
    if (r.keepTags)
        controller.setKeepTags (*r.keepTags);
}

void applyOutputDirectory (AppController& controller, const juce::File& folder)
{
    controller.setOutputDirectory (folder.getFullPathName(), {});
}
