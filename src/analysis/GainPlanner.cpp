#include "analysis/GainPlanner.h"

#include "analysis/Decibels.h"
#include "texts/FailureTexts.h"
#include "texts/StatusLabels.h"
#include "texts/Words.h"

#include <cmath>
#include <unordered_map>

namespace
{
constexpr double clampedToleranceDb = 0.01;
constexpr double overCeilingToleranceDb = 0.01;
constexpr double offsetToleranceDb = 0.001;

struct PlanLimits
{
    double maxUp = 1.0;   // largest linear gain
    double minGain = 1.0; // smallest linear gain
    double ceiling = 0.0; // linear peak ceiling, 0 when there is none

    explicit PlanLimits (const AppSettings& s)
        : maxUp (decibelsToGain (s.maxGainUpDb)),
          // The attenuation limit is stored unchecked: a negative or NaN value allows none,
          // an infinite one allows any (a gain of 0).
          minGain (decibelsToGain (-(s.maxGainDownDb >= 0.0f ? (double) s.maxGainDownDb : 0.0))),
          ceiling ((double) s.peakCeilingDb > LevelFloor::silenceDb ? std::pow (10.0, (double) s.peakCeilingDb / 20.0) : 0.0)
    {
    }

    // Well defined even when the stored limits cross: the attenuation limit then wins.
    double clamp (double gain) const noexcept { return std::max (minGain, std::min (gain, maxUp)); }
};

// The texts a plan may need, built once per planning run in the current UI language.
struct PlanTexts
{
    juce::String clamped = tr (Words::gainClamped);
    juce::String pulledBack = tr (Words::gainPulledBack);
    juce::String truePeak = tr (Words::truePeakWarning);
    juce::String peak = tr (Words::peakWarning);
    juce::String excluded = tr (Words::excluded);
};

// With the limiter the ceiling is held by the render, so gains are never pulled back for it.
bool pullsBackToCeiling (const AppSettings& s)
{
    return s.enforcePeakCeiling && ! s.limitPeaks;
}

// The peak after the gain; the limiter holds it at the ceiling.
double predictedPeakDbOf (double gainLinear, double peakLinear, const AppSettings& s)
{
    const double peakDb = gainToDecibels (gainLinear * peakLinear);
    return s.limitsPeaks() ? std::min (peakDb, (double) s.peakCeilingDb) : peakDb;
}

void appendPart (juce::String& message, const juce::String& part)
{
    if (message.isNotEmpty())
        message += juce::String::fromUTF8 (Words::messageJoin);
    message += part;
}

// The message parts and the warning flag, from the plan's flags and predicted peak.
void finishPlan (GainPlan& plan, const AppSettings& s, const PlanTexts& texts)
{
    const bool overCeiling = plan.predictedPeakDb > (double) s.peakCeilingDb + overCeilingToleranceDb;
    plan.message.clear();
    if (plan.clamped)
        appendPart (plan.message, texts.clamped);
    if (plan.pulledBack)
        appendPart (plan.message, texts.pulledBack);
    if (overCeiling)
        appendPart (plan.message, s.useTruePeakForWarning ? texts.truePeak : texts.peak);
    plan.warning = plan.clamped || plan.pulledBack || overCeiling;
}

juce::String withApproximateNote (juce::String message, bool approximate)
{
    if (approximate)
        appendPart (message, tr (Words::ungatedShortFile));
    return message;
}

GainPlan planGain (double wantedGainDb, double peakLinear, const AppSettings& s, const PlanLimits& limits,
                   const PlanTexts& texts)
{
    GainPlan plan;
    plan.gainLinear = limits.clamp (decibelsToGain (wantedGainDb));
    plan.gainDb = gainToDecibels (plan.gainLinear);
    plan.clamped = std::abs (plan.gainDb - wantedGainDb) > clampedToleranceDb;

    if (pullsBackToCeiling (s) && peakLinear > 0.0)
    {
        const double allowed = limits.ceiling / peakLinear;
        if (plan.gainLinear > allowed)
        {
            const double before = plan.gainDb;
            plan.gainLinear = std::max (allowed, limits.minGain);
            plan.gainDb = gainToDecibels (plan.gainLinear);
            plan.pullBackDb = before - plan.gainDb;
            plan.pulledBack = plan.pullBackDb > clampedToleranceDb;
        }
    }
    plan.predictedPeakDb = predictedPeakDbOf (plan.gainLinear, peakLinear, s);
    finishPlan (plan, s, texts);
    return plan;
}

void excludeEntry (FileEntry& e, const juce::String& label, const PlanTexts& texts)
{
    e.status = EntryStatus::skipped;
    e.statusMessage = texts.excluded;
    e.planReason.clear();
    e.appliedGainDb = 0.0;
    e.predictedPeakDb = e.measuredPeakDb;
    e.resetChecks();
    e.targetLabel = label;
}

// The pre-pass: every plannable entry loses its group level; excluded ones are settled here,
// the others leave done, skipped and processing for analyzed.
void prepare (std::vector<FileEntry>& entries, std::vector<char>& toPlan, const AppSettings& s, const juce::String& label,
              const PlanTexts& texts)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& e = entries[i];
        if (! isPlannable (e, s))
            continue;
        e.groupLevelDb = LevelFloor::silenceDb;
        if (e.excluded)
        {
            excludeEntry (e, label, texts);
            continue;
        }
        if (e.status == EntryStatus::done || e.status == EntryStatus::skipped || e.status == EntryStatus::processing)
            e.status = EntryStatus::analyzed;
        toPlan[i] = 1;
    }
}

void planTracks (std::vector<FileEntry>& entries, const std::vector<char>& toPlan, const AppSettings& s,
                 const juce::String& label, const PlanTexts& texts)
{
    const PlanLimits limits (s);
    const double target = (double) s.activeTarget();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (! toPlan[i])
            continue;
        auto& e = entries[i];
        const double wantedDb = target + e.userOffsetDb - e.measuredLevelDb;
        applyPlan (e, planGain (wantedDb, decibelsToGain (e.measuredPeakDb), s, limits, texts), label);
    }
}

struct Group
{
    double powerSum = 0.0;
    int members = 0;
    double loudestPeak = 0.0; // the largest member peak, linear
    double levelDb = LevelFloor::silenceDb; // the power mean of the members' levels
    double gainLinear = 1.0;
    bool clamped = false;
    bool pulledBack = false;
};

GainPlan planMember (const FileEntry& e, const Group& g, const PlanLimits& limits, const AppSettings& s,
                     const PlanTexts& texts)
{
    GainPlan plan;
    // The offset comes on top of the group gain, so the limits hold for the member as well.
    const double wantedDb = gainToDecibels (g.gainLinear) + e.userOffsetDb;
    plan.gainLinear = limits.clamp (decibelsToGain (wantedDb));
    plan.gainDb = gainToDecibels (plan.gainLinear);
    plan.clamped = g.clamped || std::abs (plan.gainDb - wantedDb) > clampedToleranceDb;
    plan.pulledBack = g.pulledBack;

    // An offset member may go over the ceiling the group gain respects: pull it back alone.
    const double peak = decibelsToGain (e.measuredPeakDb);
    if (pullsBackToCeiling (s) && peak > 0.0 && std::abs (e.userOffsetDb) > offsetToleranceDb
        && plan.gainLinear > limits.ceiling / peak)
    {
        plan.gainLinear = std::max (limits.ceiling / peak, limits.minGain);
        plan.gainDb = gainToDecibels (plan.gainLinear);
        plan.pulledBack = true;
    }
    plan.predictedPeakDb = predictedPeakDbOf (plan.gainLinear, peak, s);
    finishPlan (plan, s, texts);
    return plan;
}

void planGroups (std::vector<FileEntry>& entries, const std::vector<char>& toPlan, const AppSettings& s,
                 const juce::String& label, const PlanTexts& texts)
{
    const PlanLimits limits (s);
    const double target = (double) s.activeTarget();

    // One pass gathers each group (in order of first appearance) ...
    std::vector<Group> groups;
    std::vector<int> groupOf (entries.size(), -1);
    std::unordered_map<juce::String, int> groupIndex;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (! toPlan[i])
            continue;
        const auto& e = entries[i];
        const auto [it, isNew] = groupIndex.try_emplace (e.groupKey, (int) groups.size());
        if (isNew)
            groups.emplace_back();
        auto& g = groups[(size_t) it->second];
        g.powerSum += std::pow (10.0, e.measuredLevelDb / 10.0);
        ++g.members;
        if (e.measuredPeakDb > LevelFloor::silenceDb)
            g.loudestPeak = std::max (g.loudestPeak, decibelsToGain (e.measuredPeakDb));
        groupOf[i] = it->second;
    }

    // ... then each group's gain is limited once. Pulling back member by member to C / p ends at the
    // loudest member's limit, so that limit is applied directly.
    for (auto& g : groups)
    {
        g.levelDb = 10.0 * std::log10 (g.powerSum / g.members);
        const double wantedDb = target - g.levelDb;
        g.gainLinear = limits.clamp (decibelsToGain (wantedDb));
        g.clamped = std::abs (gainToDecibels (g.gainLinear) - wantedDb) > clampedToleranceDb;
        if (pullsBackToCeiling (s) && g.loudestPeak > 0.0 && g.gainLinear > limits.ceiling / g.loudestPeak)
        {
            g.pulledBack = true;
            g.gainLinear = std::max (limits.ceiling / g.loudestPeak, limits.minGain);
        }
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (groupOf[i] < 0)
            continue;
        const auto& g = groups[(size_t) groupOf[i]];
        auto& e = entries[i];
        applyPlan (e, planMember (e, g, limits, s, texts), label);
        e.groupLevelDb = g.levelDb;
    }
}
} // namespace

bool isPlannable (const FileEntry& e, const AppSettings& s)
{
    if (e.isSilentTrack || e.status == EntryStatus::pending || e.status == EntryStatus::failed)
        return false;
    return e.measuredAsLufs == s.isLufsMode() && hasLevel (e.measuredLevelDb);
}

bool awaitsMeasurement (const FileEntry& e)
{
    if (e.isSilentTrack)
        return false;
    return e.status == EntryStatus::pending || (e.status == EntryStatus::failed && ! hasLevel (e.measuredLevelDb));
}

GainPlan computeGainPlan (double wantedGainDb, double peakLinear, const AppSettings& s)
{
    return planGain (wantedGainDb, peakLinear, s, PlanLimits (s), PlanTexts {});
}

void applyPlan (FileEntry& e, const GainPlan& plan, const juce::String& label)
{
    e.targetLabel = label;
    e.appliedGainDb = plan.gainDb;
    e.predictedPeakDb = plan.predictedPeakDb;
    e.planReason = plan.message;
    e.resetChecks();
    e.status = plan.warning ? EntryStatus::warning : EntryStatus::analyzed;
    e.statusMessage = withApproximateNote (plan.message, e.measuredLufsApproximate);
}

void applyMeasurement (FileEntry& e, const LevelMeasurement& m, const AppSettings& s, const juce::String& label)
{
    e.waveformPeaks = m.waveform;
    e.measuredSource = m.source;
    e.planReason.clear();
    e.measuredPeakDb = m.peakDb;
    e.loudnessRangeLu = m.loudnessRangeLu;
    e.maxMomentaryLufs = m.maxMomentaryLufs;
    e.maxShortTermLufs = m.maxShortTermLufs;
    if (! m.valid || ! hasLevel (m.level()))
    {
        // A failed measurement leaves no level and no plan behind: the gain of an earlier
        // measurement must not be rendered or exported for a file that could not be read now.
        // Failed, never planned, it waits for the next measurement. A valid one without a level
        // is silence, by the rule planAll applies too: it gets no provisional plan either.
        const bool silent = m.silent() || m.valid;
        e.measuredLevelDb = LevelFloor::silenceDb;
        e.appliedGainDb = 0.0;
        e.predictedPeakDb = m.peakDb;
        e.resetChecks();
        e.isSilentTrack = silent;
        // A valid measurement without a level is silence of the same kind as a level under the floor.
        e.silenceReason = ! silent ? MeasurementFailure::none : m.valid ? MeasurementFailure::noLevel : m.failure;
        e.status = silent ? EntryStatus::skipped : EntryStatus::failed;
        e.statusMessage = silent ? tr (Words::silentTrack) : measurementFailureText (m.failure);
        return;
    }

    e.targetLabel = label;
    e.measuredLevelDb = m.level();
    e.measuredAsLufs = m.asLufs;
    e.measuredLufsApproximate = m.lufsApproximate;
    e.resetChecks();

    if (s.gainMode == GainMode::group)
    {
        e.appliedGainDb = 0.0;
        e.predictedPeakDb = m.peakDb;
        e.status = EntryStatus::analyzed;
        e.statusMessage = withApproximateNote ({}, m.lufsApproximate);
        return;
    }
    applyPlan (e, computeGainPlan ((double) s.activeTarget() - e.measuredLevelDb, m.peakLinear, s), label);
}

void planAll (std::vector<FileEntry>& entries, const AppSettings& s)
{
    const auto label = targetLabel (s);
    std::vector<char> toPlan (entries.size(), 0);
    const PlanTexts texts;
    prepare (entries, toPlan, s, label, texts);
    if (s.gainMode == GainMode::group)
        planGroups (entries, toPlan, s, label, texts);
    else
        planTracks (entries, toPlan, s, label, texts);
}
