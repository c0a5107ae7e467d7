#pragma once

// A message loop for tests of code that posts to the message thread. The calling thread (the test's)
// becomes JUCE's message thread on first use; each call runs the messages that arrive meanwhile.

#include <functional>

/** Makes the calling thread the message thread now, before the code under test posts to it. */
void becomeMessageThread();

/** Runs posted messages until done() holds or the timeout passes; returns done(). */
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs);

/** The same, telling onMessage how many milliseconds each message took to handle. */
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs, const std::function<void (double)>& onMessage);

/** Runs posted messages for the given time. */
void runMessageLoopFor (int milliseconds);
