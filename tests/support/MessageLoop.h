#pragma once

// Running the message loop from inside a test: timers, asynchronous updates and posted calls
// are delivered while the test waits. The test's thread must be the message thread (create the
// message manager there, e.g. with a juce::ScopedJuceInitialiser_GUI in the fixture).

#include <juce_events/juce_events.h>

#include <functional>

/** Delivers messages until the condition holds or the time is up; returns the condition. */
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Delivers messages for the given time. */
void runMessagesFor (int milliseconds);
