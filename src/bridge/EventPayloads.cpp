#include "bridge/EventPayloads.h"

#include "bridge/EntryObject.h"
#include "bridge/ProtocolWords.h"
#include "controller/AppController.h"

juce::var makeBusyChangeObject (bool busy, bool hasBatch, JobKind jobKind)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("busy", busy);
    o->setProperty ("hasBatch", hasBatch);
    o->setProperty ("jobKind", jobKindWord (jobKind));
    return o.get();
}

juce::var makeBusyChangeObject (const AppController& controller, bool busy)
{
    return makeBusyChangeObject (busy, controller.hasBatch(), controller.jobKind());
}

juce::var makeJobProgressObject (const StateReadings& r)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("busy", r.busy);
    o->setProperty ("cancellable", r.cancellable);
    o->setProperty ("progressDone", r.progressDone);
    o->setProperty ("progressTotal", r.progressTotal);
    o->setProperty ("statusText", r.statusText);
    o->setProperty ("statusLevel", statusLevelWord (r.statusLevel));
    return o.get();
}

juce::var makeJobProgressObject (const AppController& controller)
{
    StateReadings r;
    r.busy = controller.isBusy();
    r.cancellable = controller.isCancellable();
    r.progressDone = controller.progressDone();
    r.progressTotal = controller.progressTotal();
    r.statusText = controller.statusText();
    r.statusLevel = controller.statusLevel();
    return makeJobProgressObject (r);
}

juce::var makeEntryAnalyzedObject (int index, const FileEntry& entry)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("index", index);
    o->setProperty ("entry", makeEntryObject (entry, index, true));
    return o.get();
}

juce::var makePreviewTransportObject (const PreviewTransportSnapshot& snapshot)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("id", snapshot.id);
    o->setProperty ("lane", snapshot.lane);
    o->setProperty ("playing", snapshot.playing);
    o->setProperty ("position", (double) snapshot.position);
    return o.get();
}
