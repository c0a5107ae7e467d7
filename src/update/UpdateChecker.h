#pragma once

#include "update/ReleaseService.h"
#include "update/UpdateCheckResult.h"
#include "update/UpdatePreferences.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/**
    Asks the release service whether a newer version exists, automatically once after start or on
    demand, and remembers the one version the user chose to skip.

    Threads: every public function is called on the message thread. Each check runs on a short-lived
    thread of its own and its result is delivered on the message thread. A newer check supersedes one
    still running; destroying the checker drops every pending delivery. The owner passes its shared
    alive flag, and nothing is delivered once that flag is false.
*/
class UpdateChecker
{
public:
    /** The owner's shared alive flag: true while the owner exists. Read on the check threads too. */
    using AliveFlag = std::shared_ptr<std::atomic<bool>>;
    using ResultHandler = std::function<void (const UpdateCheckResult&)>;

    /** What the checker shares with its check threads, which may outlive it. */
    struct State
    {
        std::atomic<bool> cancelled { false };
        std::mutex mutex;            // guards everything below
        int generation = 0;          // incremented for every new check and on destruction
        ResultHandler onResult;      // the latest check's receiver
        AliveFlag ownerAlive;        // the latest check's owner
        std::function<void()> onDone; // the latest manual check's done handler, until it has run
    };

    /** Loads the skipped version from the preferences file in the given folder. */
    explicit UpdateChecker (ReleaseService service = {}, const juce::File& preferencesFolder = UpdatePreferences::defaultFolder());
    ~UpdateChecker();

    /**
        The start-up check. Nothing happens while startupCheckDone is set. Otherwise only the first
        endpoint is asked, and onUpdate(info) is called when a newer release with a download address was
        found, it is not the skipped version and startupCheckDone is still false; startupCheckDone is
        set just before the call. startupCheckDone is the owner's and must live as long as ownerAlive is true.
    */
    void checkAutomatically (const juce::String& currentVersion, AliveFlag ownerAlive, bool& startupCheckDone,
                             std::function<void (const UpdateInfo&)> onUpdate);

    /**
        The check the user asked for: both endpoints in turn, the skipped version not consulted.
        Calls onResult(result) and then onDone(). When a newer check supersedes this one, only onDone()
        is called (at once), so the owner's "manual check running" flag is always cleared.
    */
    void checkManually (const juce::String& currentVersion, AliveFlag ownerAlive, ResultHandler onResult,
                        std::function<void()> onDone);

    /** Stores the normalised version as the skipped one and saves the preferences. */
    void skipVersion (const juce::String& version);

    /** Whether the version compares equal to the skipped one; false when none is skipped. */
    bool isSkipped (const juce::String& version) const;

    const juce::String& getSkippedVersion() const noexcept { return skippedVersion; }

    /** What destruction does, for an owner that stops its work earlier: drops every pending delivery. */
    void stop();

private:
    bool startCheck (const juce::String& currentVersion, ResultHandler onResult, AliveFlag ownerAlive, bool manual,
                     std::function<void()> onDone);

    std::shared_ptr<State> state = std::make_shared<State>();
    ReleaseService service;
    UpdatePreferences preferences;
    juce::String skippedVersion;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
