#include "controller/ResultBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (ResultBatchTest, OneDeliveryPerBurstEveryResultOnceInOrder)
{
    ResultBatch<int> batch;
    EXPECT_TRUE (batch.add (1)); // the first asks for a delivery
    EXPECT_FALSE (batch.add (2)); // the rest ride on it
    EXPECT_FALSE (batch.add (3));
    EXPECT_EQ (batch.take(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE (batch.take().empty());
    EXPECT_TRUE (batch.add (4)); // after a take the next asks again
}

TEST (ResultBatchTest, WritersOnManyThreadsLoseNothingAndAreNeverLeftWithoutADelivery)
{
    // Eight writers add as fast as they can while the reader takes only when a writer asked for a
    // delivery, as the controller's posted deliveries do: a result added while no delivery was on
    // its way would stay behind.
    constexpr int writers = 8, perWriter = 5000;
    ResultBatch<std::pair<int, int>> batch;
    std::atomic<int> requested { 0 };
    std::atomic<bool> writing { true };
    std::vector<std::pair<int, int>> received;
    int deliveries = 0, handled = 0;

    std::thread reader ([&] {
        for (;;)
        {
            const bool last = ! writing.load();
            if (requested.load() > handled)
            {
                ++handled;
                ++deliveries;
                auto results = batch.take();
                received.insert (received.end(), results.begin(), results.end());
            }
            else if (last)
                break;
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([&, w] {
            for (int i = 0; i < perWriter; ++i)
                if (batch.add ({ w, i }))
                    ++requested;
        });
    for (auto& t : threads)
        t.join();
    writing = false;
    reader.join();

    ASSERT_EQ (received.size(), (size_t) (writers * perWriter));
    std::vector<int> next (writers, 0);
    for (const auto& [w, i] : received)
        EXPECT_EQ (i, next[(size_t) w]++) << "writer " << w; // each writer's results in its order
    EXPECT_LE (deliveries, requested.load());
}
