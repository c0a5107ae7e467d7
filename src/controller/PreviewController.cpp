#include "controller/PreviewController.h"

PreviewController::PreviewController (FindEntry find, BusyQuery busy, Post poster,
                                      std::unique_ptr<juce::AudioIODeviceType> deviceType)
    : findEntry (std::move (find)),
      isBusy (std::move (busy)),
      post (std::move (poster)),
      engine (std::make_unique<AudioPreviewEngine> (std::move (deviceType)))
{
    engine->setTransportCallback ([this] (AudioPreviewEngine::Snapshot report) { onEngineReport (report); });
}

PreviewController::~PreviewController()
{
    shutdown();
    alive.reset();
    engine.reset();
}

juce::String PreviewController::normaliseLane (const juce::String& requested)
{
    return requested == afterLane ? afterLane : beforeLane;
}

double PreviewController::gainOf (const FileEntry& entry, const juce::String& laneName)
{
    return laneName == afterLane ? entry.appliedGainDb : 0.0;
}

std::optional<double> PreviewController::limiterIn (const juce::String& laneName) const
{
    return laneName == afterLane && limitCeiling ? limitCeiling() : std::nullopt;
}

bool PreviewController::findAllowed (const juce::String& entryId, const juce::String& laneName, FileEntry& entry) const
{
    if (! findEntry || ! findEntry (entryId, entry) || entry.isSilentTrack)
        return false;
    return laneName == beforeLane || entry.status == EntryStatus::done;
}

bool PreviewController::playPreview (const juce::String& entryId, const juce::String& requestedLane)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isBusy && isBusy())
        return false;

    const auto laneName = normaliseLane (requestedLane);
    FileEntry entry;
    if (! findAllowed (entryId, laneName, entry))
        return false;
    if (! engine->play (entry.file, gainOf (entry, laneName), clipsIn (laneName), limiterIn (laneName)))
        return false;

    store (entryId, laneName);
    return true;
}

bool PreviewController::pausePreview()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (engine->isPlaying())
        engine->pause();
    const auto now = engine->normalisedPosition();
    {
        const juce::ScopedLock sl (lock);
        playing = false;
        position = now;
    }
    notifyTransport();
    return true;
}

bool PreviewController::stopPreview (bool clear)
{
    JUCE_ASSERT_MESSAGE_THREAD
    engine->stop (clear);
    const auto now = engine->normalisedPosition();
    {
        const juce::ScopedLock sl (lock);
        playing = false;
        if (clear)
        {
            id.clear();
            lane = beforeLane;
            position = 0.0f;
        }
        else
        {
            position = now;
        }
    }
    notifyTransport();
    return true;
}

bool PreviewController::seekPreview (const juce::String& entryId, double newPosition)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isBusy && isBusy())
        return false;

    FileEntry entry;
    if (! findEntry || ! findEntry (entryId, entry) || entry.isSilentTrack)
        return false;

    // Another entry is sought in the unchanged lane; the same one keeps its lane while allowed.
    const auto current = snapshot();
    juce::String laneName = entryId == current.id ? current.lane : beforeLane;
    if (laneName == afterLane && entry.status != EntryStatus::done)
        laneName = beforeLane;

    if (! engine->switchTo (entry.file, gainOf (entry, laneName), clipsIn (laneName), limiterIn (laneName)))
        return false;
    engine->seekNormalised (newPosition);

    store (entryId, laneName);
    return true;
}

bool PreviewController::setPreviewLane (const juce::String& entryId, const juce::String& requestedLane)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto laneName = normaliseLane (requestedLane);
    FileEntry entry;
    if (! findAllowed (entryId, laneName, entry))
        return false;

    // Paths compare by the platform's rule, as juce::File does (case-sensitive on Linux).
    if (juce::File (engine->currentFile()) != entry.file)
    {
        if (! engine->switchTo (entry.file, gainOf (entry, laneName), clipsIn (laneName), limiterIn (laneName)))
            return false;
        engine->seekNormalised (0.0);
    }
    else
    {
        // The same file goes on seamlessly at its position, with the other lane's gain.
        engine->setGain (gainOf (entry, laneName), clipsIn (laneName), limiterIn (laneName));
    }

    store (entryId, laneName);
    return true;
}

void PreviewController::refreshLane()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto current = snapshot();
    if (current.id.isEmpty())
        return;
    FileEntry entry;
    if (! findEntry || ! findEntry (current.id, entry) || entry.isSilentTrack
        || juce::File (engine->currentFile()) != entry.file)
    {
        stopPreview (true);
        return;
    }
    if (current.lane != afterLane)
        return;
    const auto laneName = entry.status == EntryStatus::done ? juce::String (afterLane) : juce::String (beforeLane);
    engine->setGain (gainOf (entry, laneName), clipsIn (laneName), limiterIn (laneName));
    if (laneName != current.lane)
        store (current.id, laneName);
}

void PreviewController::store (const juce::String& entryId, const juce::String& laneName)
{
    const auto nowPlaying = engine->isPlaying();
    const auto now = engine->normalisedPosition();
    {
        const juce::ScopedLock sl (lock);
        id = entryId;
        lane = laneName;
        playing = nowPlaying;
        position = now;
    }
    notifyTransport();
}

PreviewTransportSnapshot PreviewController::snapshot() const
{
    const juce::ScopedLock sl (lock);
    return { id, lane, playing, position };
}

void PreviewController::onEngineReport (const AudioPreviewEngine::Snapshot& report)
{
    // The report's file is not compared with the entry: a report always describes the one engine.
    const auto reportPlaying = report.playing;
    const auto reportPosition = report.position;
    if (! post)
    {
        applyReport (reportPlaying, reportPosition);
        return;
    }
    post ([weak = std::weak_ptr<bool> (alive), this, reportPlaying, reportPosition] {
        if (weak.lock() != nullptr)
            applyReport (reportPlaying, reportPosition);
    });
}

void PreviewController::applyReport (bool reportPlaying, float reportPosition)
{
    {
        const juce::ScopedLock sl (lock);
        playing = reportPlaying;
        // A file that has played to its end is shown exactly at its end.
        position = (! reportPlaying && reportPosition >= 0.999f) ? 1.0f : reportPosition;
    }
    notifyTransport();
}

void PreviewController::notifyTransport()
{
    // A copy, so that a callback that replaces itself does not destroy what is running.
    if (auto callback = onTransport)
        callback (snapshot());
}

void PreviewController::shutdown()
{
    onTransport = nullptr;
    stopPreview (true);
    engine->shutdown();
}
