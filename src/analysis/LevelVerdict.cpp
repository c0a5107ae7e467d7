#include "analysis/LevelVerdict.h"

#include "texts/FailureTexts.h"
#include "texts/Words.h"

#include <cmath>

namespace
{
// Reductions up to this are below what anyone hears and are not reported.
constexpr double limitedReportDb = 0.1;
} // namespace

juce::String offTargetText (double deviationDb)
{
    const auto sign = deviationDb >= 0.0 ? "+" : "";
    return tr ("Off target ", "偏离目标 ") + sign + juce::String (deviationDb, 1) + " dB";
}

void addPlanReason (LevelCheck& check, const juce::String& planReason)
{
    if (! check.ok || check.withinTolerance || planReason.isEmpty())
        return;
    check.message += juce::String::fromUTF8 (Words::messageJoin) + planReason;
}

juce::String limitedByText (double reductionDb)
{
    return tr ("Limited by ", "已限幅 ") + juce::String (reductionDb, 1) + " dB";
}

LevelCheck makeLevelCheck (const LevelMeasurement& m, const AppSettings& settings)
{
    LevelCheck check;
    if (! m.valid)
    {
        check.message = measurementFailureText (m.failure);
        return check;
    }

    check.ok = true;
    check.asLufs = m.asLufs;
    check.levelDb = m.level();
    check.peakDb = m.peakDb;
    check.deviationDb = check.levelDb - (double) (m.asLufs ? settings.targetLufs : settings.targetRmsDbfs);
    check.withinTolerance = (double) settings.processedToleranceDb >= std::abs (check.deviationDb);
    const double limit = settings.enforcePeakCeiling ? (double) settings.peakCeilingDb + 0.05 : 0.0;
    check.overCeiling = check.peakDb > limit;
    check.clipped = m.clippedSamples > 0;
    check.limiterReductionDb = m.limiterReductionDb;
    check.limitedShare = m.limitedShare;

    juce::StringArray parts;
    if (! check.withinTolerance)
        parts.add (offTargetText (check.deviationDb));
    if (check.overCeiling)
        parts.add (tr (Words::peakOverCeiling));
    if (check.clipped)
        parts.add (tr (Words::clipped));
    if (check.limiterReductionDb > limitedReportDb)
        parts.add (limitedByText (check.limiterReductionDb));
    check.message = parts.joinIntoString (juce::String::fromUTF8 (Words::messageJoin));
    return check;
}
