#include "update/UpdateChecker.h"

#include "update/ReleaseFetch.h"
#include "update/Versions.h"

#include <juce_events/juce_events.h>

namespace
{
using State = UpdateChecker::State;

bool isAlive (const UpdateChecker::AliveFlag& flag)
{
    return flag != nullptr && flag->load();
}

// On the check's thread: hands the result to the message thread, unless the check was superseded,
// the checker went or the owner went. On the message thread the same is asked again at delivery.
void deliverLater (const std::shared_ptr<State>& state, int generation, UpdateCheckResult result)
{
    UpdateChecker::ResultHandler handler;
    UpdateChecker::AliveFlag owner;
    {
        const std::lock_guard lock (state->mutex);
        if (state->generation != generation || state->cancelled.load())
            return;
        handler = state->onResult;
        owner = state->ownerAlive;
    }
    if (! isAlive (owner))
        return;

    juce::MessageManager::callAsync ([state, generation, handler, owner, result] {
        std::function<void()> done;
        {
            const std::lock_guard lock (state->mutex);
            if (state->generation != generation || state->cancelled.load() || ! isAlive (owner))
                return;
            done = std::exchange (state->onDone, {});
        }
        handler (result);
        if (done)
            done();
    });
}
} // namespace

UpdateChecker::UpdateChecker (ReleaseService s, const juce::File& preferencesFolder)
    : service (std::move (s)), preferences (preferencesFolder), skippedVersion (preferences.loadSkippedVersion())
{
}

UpdateChecker::~UpdateChecker()
{
    stop();
}

void UpdateChecker::stop()
{
    state->cancelled = true;
    const std::lock_guard lock (state->mutex);
    ++state->generation;
    state->onResult = {};
    state->ownerAlive.reset();
    state->onDone = {};
}

void UpdateChecker::checkAutomatically (const juce::String& currentVersion, AliveFlag ownerAlive, bool& startupCheckDone,
                                        std::function<void (const UpdateInfo&)> onUpdate)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (startupCheckDone || ! onUpdate)
        return;
    // Delivery happens only while this checker and its owner (who holds the flag) still exist.
    auto handler = [this, done = &startupCheckDone, onUpdate = std::move (onUpdate)] (const UpdateCheckResult& result) {
        if (! result.updateAvailable || isSkipped (result.info.version) || *done)
            return;
        *done = true;
        onUpdate (result.info);
    };
    startCheck (currentVersion, std::move (handler), std::move (ownerAlive), false, {});
}

void UpdateChecker::checkManually (const juce::String& currentVersion, AliveFlag ownerAlive, ResultHandler onResult,
                                   std::function<void()> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    startCheck (currentVersion, std::move (onResult), std::move (ownerAlive), true, std::move (onDone));
}

bool UpdateChecker::startCheck (const juce::String& currentVersion, ResultHandler onResult, AliveFlag ownerAlive,
                                bool manual, std::function<void()> onDone)
{
    if (! onResult || ownerAlive == nullptr || state->cancelled.load())
        return false;

    int generation = 0;
    std::function<void()> superseded;
    {
        const std::lock_guard lock (state->mutex);
        state->onResult = std::move (onResult);
        state->ownerAlive = std::move (ownerAlive);
        generation = ++state->generation;
        superseded = std::exchange (state->onDone, std::move (onDone));
    }
    // The superseded manual check will never deliver: let its owner know it is over.
    if (superseded)
        superseded();

    auto run = [shared = state, settings = service, currentVersion, manual, generation] {
        deliverLater (shared, generation, checkReleaseEndpoints (settings, currentVersion, manual, shared->cancelled));
    };
    if (! juce::Thread::launch (run))
        deliverLater (state, generation, {});
    return true;
}

void UpdateChecker::skipVersion (const juce::String& version)
{
    JUCE_ASSERT_MESSAGE_THREAD
    skippedVersion = normaliseVersion (version);
    preferences.saveSkippedVersion (skippedVersion);
}

bool UpdateChecker::isSkipped (const juce::String& version) const
{
    return skippedVersion.isNotEmpty() && compareVersions (normaliseVersion (version), skippedVersion) == 0;
}
