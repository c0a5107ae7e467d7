#pragma once

#include "cli/InputPaths.h"
#include "cli/LevelRequest.h"
#include "cli/ProgressLine.h"
#include "controller/AppController.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <ostream>
#include <vector>

/**
    One `level` run, driven through the controller the way the desktop application's user drives
    it: options, import (with its analysis), preview processing, export with verification and
    report. Each step starts as soon as the controller has gone idle after the one before (the
    controller is made with no minimum busy time, so idle comes with the job's own end); nothing of
    the levelling happens here. A caught SIGINT or SIGTERM cancels the running job through the
    controller, and the run ends only once the controller and its runner are idle again, so that no
    writer is cut off mid-file.

    Message thread only: construction, start, every listener call and the polling timer.
*/
class LevelRun : private AppController::Listener, private juce::Timer, private juce::AsyncUpdater
{
public:
    struct Streams
    {
        std::ostream& out;
        std::ostream& err;
    };

    /** outputFolder: the request's --output resolved (existing unless a dry run), or empty.
        progress: the line on stderr, shared with the host's notices. */
    LevelRun (AppController& controller, const LevelRequest& request, std::vector<InputPath> inputs,
              juce::File outputFolder, juce::File workingFolder, Streams streams, ProgressLine& progress);
    ~LevelRun() override;

    /** Applies the options and imports the paths; onFinished runs once the result is printed. */
    void start (std::function<void()> onFinished);

    /** The exit status, once finished. */
    int exitStatus() const noexcept { return status; }

private:
    enum class Stage
    {
        analysing,
        previewing,
        exporting,
        cancelling,
        finished
    };

    void timerCallback() override;
    void handleAsyncUpdate() override { step(); }
    // The next step runs once the notification in progress has reached every listener.
    void appBusyChanged (AppController&, bool busy) override
    {
        if (! busy)
            triggerAsyncUpdate();
    }
    void appStateChanged (AppController&) override { showProgress(); }
    void jobProgress (AppController&) override { showProgress(); }

    void step();
    void afterAnalysis();
    void afterPreview();
    void finish();
    void finishCancelled (int signalNumber);
    void end();
    void reportUnusedInputs();
    int levelledCount (const std::vector<FileEntry>& entries) const;
    void printResult (const std::vector<FileEntry>& entries);
    void printStateDocument();
    void showProgress();
    void error (const juce::String& text);

    AppController& controller;
    const LevelRequest& request;
    const std::vector<InputPath> inputs;
    const juce::File outputFolder, workingFolder;
    Streams streams;
    ProgressLine& progress;
    std::function<void()> onFinished;
    Stage stage = Stage::analysing;
    bool inputProblem = false;
    bool cancelledExport = false;
    int status = 1;
};
