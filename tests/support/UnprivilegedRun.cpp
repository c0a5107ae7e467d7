#include "support/UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr const char* childMark = "SONALTO_TEST_WITHOUT_OVERRIDE";
constexpr int childTimeoutMs = 300000;

// The effective capability set from /proc: bit 1 is CAP_DAC_OVERRIDE.
bool hasDacOverride()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("CapEff:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    if (line.isEmpty())
        return false;
    return (line.getHexValue64() & (1 << 1)) != 0;
}

juce::String currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return juce::String (info->test_suite_name()) + "." + info->name();
}
} // namespace

bool UnprivilegedRun::passesOverPermissions()
{
    return hasDacOverride();
}

UnprivilegedRun::Where UnprivilegedRun::runWherePermissionsHold (juce::String& reason)
{
    if (! hasDacOverride())
        return Where::here;
    if (std::getenv (childMark) != nullptr)
    {
        reason = "the child process still writes past permissions";
        ADD_FAILURE() << reason;
        return Where::inChild;
    }

    // The child is this program, with the same test only, without the capabilities that pass over
    // permissions (its files stay root's, so the parent can clean up after it).
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    const juce::StringArray command { "env", juce::String (childMark) + "=1", "setpriv",
                                      "--bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable",
                                      "--inh-caps=-all", self, "--gtest_filter=" + currentTestName(), "--gtest_color=no" };
    if (! child.start (command))
    {
        reason = "could not start a child process without root's override";
        return Where::impossible;
    }
    const auto output = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (childTimeoutMs))
    {
        child.kill();
        ADD_FAILURE() << "the unprivileged run did not end:\n" << output;
        return Where::inChild;
    }
    const auto code = child.getExitCode();
    if (output.contains ("setpriv:") && ! output.contains ("[ RUN"))
    {
        reason = "setpriv cannot drop root's override here: " + output.trim();
        return Where::impossible;
    }
    reason = output;
    if (output.contains ("[  SKIPPED ]"))
    {
        // The child's own skip reason becomes this test's.
        reason = output.fromFirstOccurrenceOf ("Skipped\n", false, false).upToFirstOccurrenceOf ("\n[", false, false).trim();
        return Where::impossible;
    }
    if (code != 0 || ! output.contains ("[  PASSED  ] 1 test"))
        ADD_FAILURE() << "the case failed without root's override (exit " << (int) code << "):\n" << output;
    return Where::inChild;
}
