// sonalto-cli: Sonalto's command-line front-end.

#include "cli/AnalyzeCommand.h"
#include "cli/LevelCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
void printUsage (std::ostream& out)
{
    out << "Usage: sonalto-cli <command> [options] ...\n"
           "\n"
           "Commands:\n"
           "  level [options] PATH...     level files and folders to one target and export them\n"
           "  analyze [options] FILE...   measure loudness, RMS level and peaks of audio files\n"
           "\n"
           "Run 'sonalto-cli <command> --help' for the options of a command.\n";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // message manager and string pool for JUCE's services

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
    {
        printUsage (std::cerr);
        return 2;
    }
    const auto command = args[0];
    args.remove (0);

    if (command == "level")
        return runLevelCommand (args, std::cout, std::cerr);
    if (command == "analyze")
        return runAnalyzeCommand (args, std::cout, std::cerr);
    if (command == "--help" || command == "-h" || command == "help")
    {
        printUsage (std::cout);
        return 0;
    }
    std::cerr << "sonalto-cli: unknown command '" << command.toStdString() << "'\n";
    return 2;
}
