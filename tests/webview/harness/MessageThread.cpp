#include "harness/MessageThread.h"

#include <gtest/gtest.h>

#include <thread>

bool MessageThread::waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        if (call (condition))
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

namespace
{
/**
    The tests run as a JUCE application, as the program does: the message loop and X11 are set up
    exactly the program's way (JUCE only installs its X error handlers and thread support for an
    application). The tests themselves run on a thread of their own.
*/
class TestApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "Sonalto web view tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        runner = std::thread ([this]
        {
            const auto result = RUN_ALL_TESTS();
            juce::MessageManager::callAsync ([this, result]
            {
                setApplicationReturnValue (result);
                quit();
            });
        });
    }

    void shutdown() override
    {
        runner.join();
    }

private:
    std::thread runner;
};

juce::JUCEApplicationBase* createTestApplication()
{
    return new TestApplication();
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
