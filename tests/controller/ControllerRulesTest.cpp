// The controller's small rules: page values, the stale output folder test, the listener list and
// the progress mailbox.

#include "controller/OrderedListeners.h"
#include "controller/ParameterValues.h"
#include "controller/ProgressMailbox.h"
#include "controller/StaleOutputDirectory.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

TEST (ParameterValues, TargetTenthsBecomeHalfDecibelSteps)
{
    const std::pair<int, float> cases[] = { { -163, -16.5f }, { -162, -16.0f }, { -180, -18.0f }, { -175, -17.5f },
                                            { -177, -17.5f }, { -178, -18.0f }, { 30, 0.0f },     { 0, 0.0f },
                                            { -750, -60.0f }, { -600, -60.0f }, { -2, 0.0f },     { -3, -0.5f } };
    for (const auto& [tenths, db] : cases)
        EXPECT_EQ (targetFromTenths (tenths), db) << tenths;
    EXPECT_FALSE (std::signbit (targetFromTenths (-2))); // shown as 0.0, not -0.0
}

TEST (ParameterValues, EntryOffsetsAreFiniteAndWithin24)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = { { 30.0f, 24.0f },  { -30.0f, -24.0f }, { 3.25f, 3.25f },
                                              { inf, 0.0f },     { -inf, 0.0f },     { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& [given, stored] : cases)
        EXPECT_EQ (normaliseEntryOffset (given), stored) << given;
}

TEST (ParameterValues, CustomListsStaySortedUniqueAndAtMostSixteen)
{
    std::vector<float> list;
    EXPECT_TRUE (addCustomTarget (list, -30.0f));
    EXPECT_TRUE (addCustomTarget (list, -10.5f));
    EXPECT_FALSE (addCustomTarget (list, -30.0005f)); // the same value
    EXPECT_TRUE (addCustomTarget (list, -45.0f));
    EXPECT_EQ (list, (std::vector<float> { -10.5f, -30.0f, -45.0f }));
    for (int i = 0; list.size() < 16; ++i)
        addCustomTarget (list, -50.0f - (float) i);
    EXPECT_FALSE (addCustomTarget (list, -1.0f));
    EXPECT_EQ (list.size(), 16u);
    EXPECT_TRUE (std::is_sorted (list.begin(), list.end(), std::greater<float>()));

    EXPECT_TRUE (removeCustomTarget (list, -30.0008f));
    EXPECT_FALSE (removeCustomTarget (list, -30.0f));
    EXPECT_EQ (list.size(), 15u);
}

TEST (ParameterValues, TheActiveFieldsFollowTheMode)
{
    AppSettings s;
    activeTarget (s) = -21.0f;
    activeDetentSlots (s)[0] = -22.0f;
    activeCustomTargets (s).push_back (-33.0f);
    EXPECT_EQ (s.targetRmsDbfs, -21.0f);
    EXPECT_EQ (s.detentSlotsRms[0], -22.0f);
    EXPECT_EQ (s.customTargetsRms.size(), 1u);
    s.targetMode = TargetMode::lufs;
    activeTarget (s) = -14.0f;
    EXPECT_EQ (s.targetLufs, -14.0f);
    EXPECT_EQ (&activeDetentSlots (s), &s.detentSlotsLufs);
    EXPECT_EQ (&activeCustomTargets (s), &s.customTargetsLufs);
}

TEST (StaleOutputDirectory, TheFolderOrAnythingInsideIt)
{
    const juce::StringArray folders { "/home/u/Documents", "/home/u/Desktop" };
    const std::pair<const char*, bool> cases[] = {
        { "/home/u/Documents", true },     { "/home/u/Documents/out", true }, { "/home/u/Desktop/a/b", true },
        { "/home/u/Documents2", false },   { "/home/u/documents/out", false }, { "/home/u", false },
        { "", false },                     { "/srv/out", false },
    };
    for (const auto& [path, stale] : cases)
        EXPECT_EQ (isStaleOutputDirectory (path, folders), stale) << path;
    EXPECT_FALSE (isSameOrInsideFolder ("/anything", "")); // an unknown folder holds nothing
}

TEST (OrderedListeners, RegistrationOrderRemovalDuringACallAndDuplicates)
{
    OrderedListeners<int> listeners;
    int a = 1, b = 2, c = 3;
    listeners.add (&a);
    listeners.add (&b);
    listeners.add (&a);
    listeners.add (nullptr);
    listeners.add (&c);
    std::vector<int> called;
    listeners.call ([&] (int& l) {
        called.push_back (l);
        if (l == 1)
            listeners.remove (&b);
    });
    EXPECT_EQ (called, (std::vector<int> { 1, 3 }));
    called.clear();
    listeners.call ([&] (int& l) {
        called.push_back (l);
        listeners.add (&b); // added during a call: first called by the next one
    });
    EXPECT_EQ (called, (std::vector<int> { 1, 3 }));
    called.clear();
    listeners.call ([&] (int& l) { called.push_back (l); });
    EXPECT_EQ (called, (std::vector<int> { 1, 3, 2 }));
}

TEST (ProgressMailbox, ManyReportsScheduleOneDeliveryWithTheNewestFigures)
{
    ProgressMailbox mailbox;
    EXPECT_EQ (mailbox.take().done, -1);
    EXPECT_TRUE (mailbox.store (1, 10, 7));
    EXPECT_FALSE (mailbox.store (2, 10, 7));
    EXPECT_FALSE (mailbox.store (3, 10, 7));
    auto figures = mailbox.take();
    EXPECT_EQ (figures.done, 3);
    EXPECT_EQ (figures.total, 10);
    EXPECT_EQ (figures.token, 7);
    EXPECT_TRUE (mailbox.store (4, 10, 7)); // the delivery took the flag: the next report schedules again
    mailbox.forget();
    EXPECT_EQ (mailbox.take().done, -1);

    // From many threads at once, with no delivery taken meanwhile: one delivery in all.
    std::atomic<int> scheduled { 0 };
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back ([&, t] {
            for (int i = 0; i < 1000; ++i)
                if (mailbox.store (t * 1000 + i, 4000, 9))
                    ++scheduled;
        });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ (scheduled.load(), 1);
    figures = mailbox.take();
    EXPECT_EQ (figures.done % 1000, 999); // some writer's last report
    EXPECT_EQ (figures.total, 4000);
    EXPECT_EQ (figures.token, 9);
}
