#include "CliRunner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

CliRun runCli (const juce::StringArray& args)
{
    // Separate files for stdout and stderr: ChildProcess merges the two.
    const juce::TemporaryFile out, err;
    juce::String command = juce::String ("'") + SONALTO_CLI_PATH + "'";
    for (const auto& a : args)
        command << " '" << a.replace ("'", "'\\''") << "'";
    command << " >'" << out.getFile().getFullPathName() << "' 2>'" << err.getFile().getFullPathName() << "'";

    CliRun run;
    const int status = std::system (command.toRawUTF8());
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.out = out.getFile().loadFileAsString();
    run.err = err.getFile().loadFileAsString();
    return run;
}
