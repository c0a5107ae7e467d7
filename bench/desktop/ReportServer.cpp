/*
 * Queues the reports that arrive by POST on the loopback server and hands them out by kind. The
 * server's handler appends under the lock and signals; waitFor empties the queue from the front
 * under the same lock and sleeps on the event in between. Reports passed over are gone for good,
 * so kinds must be awaited in the order they are posted.
 */
#include "desktop/ReportServer.h"

#include <chrono>
#include <cstdio>

double epochMs()
{
    using namespace std::chrono;
    return duration<double, std::milli> (system_clock::now().time_since_epoch()).count();
}

ReportServer::ReportServer()
    : server ([this] (const LoopbackHttpServer::Request& request)
      {
          Report report { juce::String (request.path).trimCharactersAtStart ("/"), juce::JSON::parse (juce::String::fromUTF8 (request.body.data(), (int) request.body.size())), epochMs() };
          if (request.method == "POST")
          {
              const juce::ScopedLock sl (lock);
              received.push_back (std::move (report));
              arrived.signal();
          }
          return LoopbackHttpServer::Response { 204 };
      })
{
}

std::optional<ReportServer::Report> ReportServer::waitFor (const juce::String& kind, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);
            while (! received.empty())
            {
                auto report = std::move (received.front());
                received.pop_front();
                if (report.kind == "error")
                    std::fprintf (stderr, "the probe reports: %s\n", juce::JSON::toString (report.body, true).toRawUTF8());
                if (report.kind == kind)
                    return report;
            }
        }
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return std::nullopt;
        // A signal given after the lock was released stays set until a wait takes it, so a report
        // that arrives just before this line still wakes it.
        arrived.wait ((int) (deadline - now));
    }
}
