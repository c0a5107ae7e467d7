#include "support/UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace
{
constexpr const char* childMark = "SONALTO_TEST_WITHOUT_OVERRIDE";
constexpr const char* mountsMark = "SONALTO_TEST_PRIVATE_MOUNTS";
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

namespace
{
// Runs this test alone again, the command's prefix before the program, with the mark set; the
// child's outcome becomes this test's.
UnprivilegedRun::Where runThisTestInChild (const char* mark, const juce::StringArray& prefix, juce::String& reason)
{
    using Where = UnprivilegedRun::Where;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray command { "env", juce::String (mark) + "=1" };
    command.addArray (prefix);
    command.addArray ({ self, "--gtest_filter=" + currentTestName(), "--gtest_color=no" });
    juce::ChildProcess child;
    if (! child.start (command))
    {
        reason = "could not start " + prefix[0];
        return Where::impossible;
    }
    const auto output = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (childTimeoutMs))
    {
        child.kill();
        ADD_FAILURE() << "the child run did not end:\n" << output;
        return Where::inChild;
    }
    const auto code = child.getExitCode();
    if (! output.contains ("[ RUN"))
    {
        reason = prefix[0] + " cannot run the test here: " + output.trim();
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
        ADD_FAILURE() << "the case failed in its child process (exit " << (int) code << "):\n" << output;
    return Where::inChild;
}
} // namespace

UnprivilegedRun::Where UnprivilegedRun::runWherePermissionsHold (juce::String& reason)
{
    if (! hasDacOverride())
        return Where::here;
    if (std::getenv (childMark) != nullptr)
    {
        // setpriv may leave the bounding set as it is without a word (no CAP_SETPCAP here).
        reason = "the child process could not give up root's override of permissions";
        return Where::impossible;
    }
    // Without the capabilities that pass over permissions; the child's files stay root's, so the
    // parent can clean up after it.
    return runThisTestInChild (childMark, { "setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable",
                                            "--inh-caps=-all" }, reason);
}

UnprivilegedRun::Where UnprivilegedRun::runWithPrivateMounts (juce::String& reason)
{
    if (std::getenv (mountsMark) != nullptr)
        return Where::here;
    // Root gets a mount namespace of its own; a normal user one inside a user namespace of its own.
    if (::geteuid() == 0)
        return runThisTestInChild (mountsMark, { "unshare", "--mount", "--propagation", "private" }, reason);
    return runThisTestInChild (mountsMark, { "unshare", "--map-root-user", "--mount", "--propagation", "private" }, reason);
}
