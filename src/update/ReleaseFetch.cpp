#include "update/ReleaseFetch.h"

#include "update/ReleaseDescription.h"
#include "update/Versions.h"

namespace
{
juce::MemoryBlock readBody (juce::InputStream& in)
{
    juce::MemoryBlock body;
    constexpr int chunkBytes = 65536;
    while (body.getSize() < (size_t) maxReleaseBodyBytes)
    {
        const auto want = (int) std::min<size_t> (chunkBytes, (size_t) maxReleaseBodyBytes - body.getSize());
        const auto offset = body.getSize();
        body.setSize (offset + (size_t) want);
        const auto got = in.read (static_cast<char*> (body.getData()) + offset, want);
        body.setSize (offset + (size_t) std::max (got, 0));
        if (got <= 0)
            break;
    }
    return body;
}
} // namespace

std::optional<UpdateInfo> fetchRelease (const juce::String& url, const ReleaseService& service, const std::atomic<bool>& cancelled)
{
    int statusCode = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders ("Accept: application/json\r\nUser-Agent: Sonalto-Update/1\r\n")
                             .withConnectionTimeoutMs (service.timeoutMs)
                             .withStatusCode (&statusCode);
    const auto stream = juce::URL (url).createInputStream (options);
    if (stream == nullptr || statusCode < 200 || statusCode > 299 || cancelled.load())
        return std::nullopt;

    auto release = parseReleaseBody (readBody (*stream), service);
    if (cancelled.load())
        return std::nullopt;
    return release;
}

UpdateCheckResult checkReleaseEndpoints (const ReleaseService& service, const juce::String& currentVersion, bool manual,
                                         const std::atomic<bool>& cancelled)
{
    const juce::String endpoints[] = { service.latestReleaseEndpoint, service.releaseDescriptionEndpoint };
    const int attempts = manual ? 2 : 1;
    for (int i = 0; i < attempts; ++i)
    {
        if (cancelled.load())
            break;
        if (const auto release = fetchRelease (endpoints[i], service, cancelled))
        {
            UpdateCheckResult result;
            result.succeeded = true;
            result.info = *release;
            result.updateAvailable = compareVersions (release->version, currentVersion) > 0 && release->downloadUrl.isNotEmpty();
            return result;
        }
    }
    return {};
}
