#include "bridge/StateDocument.h"

#include "bridge/EntryObject.h"
#include "bridge/ProtocolWords.h"
#include "bridge/SettingsObject.h"
#include "controller/AppController.h"

namespace
{
/** busy … paramsDirty, the head that the full and the light document share. */
juce::DynamicObject::Ptr makeHead (const StateReadings& r, JobKind jobKind)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("busy", r.busy);
    o->setProperty ("hasBatch", r.hasBatch);
    o->setProperty ("statusText", r.statusText);
    o->setProperty ("statusLevel", statusLevelWord (r.statusLevel));
    o->setProperty ("jobKind", jobKindWord (jobKind));
    o->setProperty ("progressDone", r.progressDone);
    o->setProperty ("progressTotal", r.progressTotal);
    o->setProperty ("cancellable", r.cancellable);
    o->setProperty ("exportReady", r.exportReady);
    o->setProperty ("batchPreviewed", r.batchPreviewed);
    o->setProperty ("paramsDirty", r.paramsDirty);
    return o;
}

juce::var makeEntryList (const std::vector<FileEntry>& entries, const WaveformFilter& filter)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int index = (int) i;
        const bool withWaveform = filter ? filter (index, entries[i]) : true;
        list.add (makeEntryObject (entries[i], index, withWaveform));
    }
    return list;
}

juce::var makePassedOverList (const std::vector<PassedOverFile>& files)
{
    juce::Array<juce::var> list;
    for (const auto& f : files)
    {
        juce::DynamicObject::Ptr o = new juce::DynamicObject();
        o->setProperty ("path", f.path);
        o->setProperty ("reason", f.reason);
        list.add (o.get());
    }
    return list;
}

juce::var makeFullDocument (const StateReadings& r, juce::var entryList)
{
    auto o = makeHead (r, r.jobKind);
    if (r.lastExport.present)
        o->setProperty ("lastExport", makeLastExportObject (r.lastExport));
    if (! r.passedOver.empty())
        o->setProperty ("passedOver", makePassedOverList (r.passedOver));
    o->setProperty ("appVersion", r.appVersion);
    o->setProperty ("settings", makeSettingsObject (r.settings, r.darkTheme));
    o->setProperty ("entries", std::move (entryList));
    return o.get();
}
} // namespace

juce::var makeLastExportObject (const ExportSummary& s)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("exported", (int) s.exported);
    o->setProperty ("failed", (int) s.failed);
    o->setProperty ("withinTolerance", (int) s.withinTolerance);
    o->setProperty ("offTarget", (int) s.offTarget);
    o->setProperty ("overCeiling", (int) s.overCeiling);
    o->setProperty ("clipped", (int) s.clipped);
    o->setProperty ("verified", (int) s.verified);
    o->setProperty ("outputDirectory", s.outputDirectory);
    juce::Array<juce::var> files;
    for (const auto& f : s.reportFiles)
        files.add (f);
    o->setProperty ("reportFiles", files);
    o->setProperty ("reportError", s.reportError);
    o->setProperty ("completedAtMs", (juce::int64) s.completedAtMs);
    // Added after the fixed keys: the folder the levelled tree went into, which the page names.
    o->setProperty ("exportFolder", s.exportFolder);
    return o.get();
}

juce::var makeStateDocument (const StateReadings& readings, const std::vector<FileEntry>& entries,
                             const WaveformFilter& filter)
{
    return makeFullDocument (readings, makeEntryList (entries, filter));
}

juce::var makeStateDocument (const AppController& controller, const WaveformFilter& filter)
{
    const auto readings = readState (controller);
    juce::var entryList;
    controller.withEntries ([&] (const std::vector<FileEntry>& entries) { entryList = makeEntryList (entries, filter); });
    return makeFullDocument (readings, std::move (entryList));
}

juce::var makeLightStateDocument (const StateReadings& r)
{
    auto o = makeHead (r, JobKind::none);
    o->setProperty ("appVersion", r.appVersion);
    o->setProperty ("settings", makeSettingsObject (r.settings, r.darkTheme));
    o->setProperty ("entriesOmitted", true);
    o->setProperty ("entries", juce::Array<juce::var>());
    return o.get();
}

juce::var makeLightStateDocument (const AppController& controller)
{
    return makeLightStateDocument (readState (controller));
}

juce::var makeStateSummary (const StateReadings& r)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("busy", r.busy);
    o->setProperty ("hasBatch", r.hasBatch);
    o->setProperty ("statusText", r.statusText);
    return o.get();
}

juce::var makeStateSummary (const AppController& controller)
{
    StateReadings r;
    r.busy = controller.isBusy();
    r.hasBatch = controller.hasBatch();
    r.statusText = controller.statusText();
    return makeStateSummary (r);
}
