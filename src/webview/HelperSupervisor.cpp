#include "webview/HelperSupervisor.h"

#include "webview/HelperPrelaunch.h"

namespace
{
constexpr int readyTimeoutMs = 20000;  // a first start under load can take seconds
constexpr int stableAfterMs = 30000;   // a helper that ran this long resets the failure count
constexpr int stopGraceMs = 500;

int restartDelayMs (int failures)
{
    return juce::jmin (2000, 150 << juce::jlimit (0, 4, failures - 1));
}
} // namespace

HelperSupervisor::HelperSupervisor (Client& c) : client (c)
{
}

HelperSupervisor::~HelperSupervisor()
{
    stopTimer();
    stopCurrent();
    cancelPendingUpdate();
}

void HelperSupervisor::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    failures = 0;
    restartPending = false;
    stopTimer();
    stopCurrent();
    launch();
}

void HelperSupervisor::launch()
{
    ++serial;
    ready = false;
    const auto how = client.helperLaunch();
    process = HelperPrelaunch::take (how);

    if (process == nullptr)
    {
        process = std::make_unique<HelperProcess>();
        const auto started = process->start (how);

        if (started.failed())
        {
            process.reset();
            lose (started.getErrorMessage());
            return;
        }
    }

    ioSerial = serial;
    {
        const std::lock_guard<std::mutex> lock (connectionLock);
        connection = std::make_unique<HelperConnection> (process->socket(), static_cast<HelperConnection::Handler&> (*this));
    }

    startTimer (readyTimeoutMs);
    client.helperStarted();
}

void HelperSupervisor::send (const HelperMessage& message)
{
    const std::lock_guard<std::mutex> lock (connectionLock);
    if (connection != nullptr)
        connection->send (message);
}

juce::String HelperSupervisor::stopCurrent()
{
    std::unique_ptr<HelperConnection> closing;
    {
        const std::lock_guard<std::mutex> lock (connectionLock);
        closing = std::move (connection);
    }
    closing.reset(); // joins the connection's thread before its socket is closed

    juce::String exit;
    if (process != nullptr)
    {
        process->stop (stopGraceMs);
        exit = process->exitDescription();
        process.reset();
    }

    ready = false;
    return exit;
}

void HelperSupervisor::lose (const juce::String& reason)
{
    if (ready && juce::Time::getMillisecondCounter() - readySince >= (juce::uint32) stableAfterMs)
        failures = 0;

    auto description = reason;
    if (const auto exit = stopCurrent(); exit.isNotEmpty())
        description << " (" << exit << ")";

    ++failures;

    const auto willRestart = failures < maxConsecutiveFailures;
    restartPending = willRestart;

    if (willRestart)
        startTimer (restartDelayMs (failures));
    else
        stopTimer();

    client.helperLost (description, willRestart);
}

void HelperSupervisor::connectionReceived (HelperMessage&& message)
{
    {
        const std::lock_guard<std::mutex> lock (inboxLock);
        inbox.push_back ({ ioSerial.load(), false, {}, std::move (message) });
    }
    triggerAsyncUpdate();
}

void HelperSupervisor::connectionClosed (const juce::String& reason)
{
    {
        const std::lock_guard<std::mutex> lock (inboxLock);
        inbox.push_back ({ ioSerial.load(), true, reason, {} });
    }
    triggerAsyncUpdate();
}

void HelperSupervisor::handleAsyncUpdate()
{
    std::vector<Item> items;
    {
        const std::lock_guard<std::mutex> lock (inboxLock);
        items.swap (inbox);
    }

    for (auto& item : items)
    {
        // Anything from a helper that has been replaced meanwhile is stale.
        if (item.serial != serial || connection == nullptr)
            continue;

        if (item.closed)
        {
            lose (item.reason);
            continue;
        }

        if (item.message.type == HelperMessageType::ready && ! ready)
        {
            ready = true;
            readySince = juce::Time::getMillisecondCounter();
            stopTimer();
        }

        client.helperMessage (item.message);
    }
}

void HelperSupervisor::timerCallback()
{
    stopTimer();

    if (restartPending)
    {
        restartPending = false;
        launch();
        return;
    }

    if (connection != nullptr && ! ready)
        lose ("the web view helper did not start in time");
}
