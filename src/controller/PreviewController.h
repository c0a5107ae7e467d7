#pragma once

#include "batch/FileEntry.h"
#include "controller/PreviewTransportSnapshot.h"
#include "preview/AudioPreviewEngine.h"

#include <functional>
#include <memory>
#include <optional>

/**
    Auditioning one entry at a time, unchanged ("before") or with its planned gain and clamped to
    full scale ("after"; with limit peaks on, the gain then the true-peak limiter, as the export
    writes the copy): finds the entry, checks that the lane makes sense for it, drives the
    preview engine and keeps the transport state the page shows, reporting every change through
    onTransport.

    Threads: message thread only, for every operation and every callback. The state is guarded by
    a lock of its own (never the controller's), which is never held while the engine or
    onTransport is called. Engine reports are applied on the message thread through `post` when
    given (the owner's post-if-alive), else at once.

    The engine lives as long as this object; after shutdown it refuses to play and reports nothing.
*/
class PreviewController
{
public:
    /** Copies the entry with that id into `out`; false when there is none. */
    using FindEntry = std::function<bool (const juce::String& id, FileEntry& out)>;
    /** Whether a job keeps the owner busy. */
    using BusyQuery = std::function<bool()>;
    /** Runs a function later on the message thread (dropping it once the owner is gone). */
    using Post = std::function<void (std::function<void()>)>;

    static constexpr const char* beforeLane = "before";
    static constexpr const char* afterLane = "after";

    /** Any callback may be empty: no entries, never busy, reports applied at once. */
    PreviewController (FindEntry findEntry, BusyQuery isBusy, Post post,
                       std::unique_ptr<juce::AudioIODeviceType> deviceType = {});
    ~PreviewController();

    /** Set by the owner after construction; called with every new transport state. */
    std::function<void (const PreviewTransportSnapshot&)> onTransport;

    /** Set by the owner after construction: the ceiling in dB when the "after" lane runs the
        limiter (limit peaks on), none otherwise. Asked whenever a lane's gain is applied. */
    std::function<std::optional<double>()> limitCeiling;

    // Each returns false, changing nothing, when it refuses (busy, unknown or silent entry, a lane
    // the entry does not allow, a file or device that cannot play).
    bool playPreview (const juce::String& id, const juce::String& lane);
    bool pausePreview();
    bool stopPreview (bool clear = true); // always true
    bool seekPreview (const juce::String& id, double position);
    bool setPreviewLane (const juce::String& id, const juce::String& lane);

    PreviewTransportSnapshot snapshot() const;

    /**
        Called by the owner after the batch changed (a re-plan or re-measure, never while a job
        runs): the audition follows the entry's new state. An "after" lane the entry no longer
        allows goes on as "before" at the same position, an allowed one takes the new gain; an
        entry that is gone or silent now stops and is unloaded. The page hears of a change.
    */
    void refreshLane();

    /** Removes onTransport, stops and unloads, and shuts the engine down. */
    void shutdown();

    /** "after" only for exactly that text; anything else is "before". */
    static juce::String normaliseLane (const juce::String& lane);

private:
    bool findAllowed (const juce::String& id, const juce::String& lane, FileEntry& entry) const;
    void store (const juce::String& id, const juce::String& lane);
    void onEngineReport (const AudioPreviewEngine::Snapshot& report);
    void applyReport (bool reportPlaying, float reportPosition);
    void notifyTransport();

    static double gainOf (const FileEntry&, const juce::String& lane);
    std::optional<double> limiterIn (const juce::String& lane) const;
    static bool clipsIn (const juce::String& lane) { return lane == afterLane; }

    FindEntry findEntry;
    BusyQuery isBusy;
    Post post;

    juce::CriticalSection lock;
    juce::String id;
    juce::String lane { beforeLane };
    float position = 0.0f;
    bool playing = false;

    std::unique_ptr<AudioPreviewEngine> engine;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // posted reports check it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewController)
};
