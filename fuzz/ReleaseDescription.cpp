// The release description parser on any response body: a release has a normalised version, short
// notes, and a download address that is empty, the product page or on the trusted domain.

#include "FuzzCheck.h"

#include "update/Update.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    ReleaseService service;
    service.productPage = "https://sonalto.example/sq/";
    service.trustedDownloadDomain = "sonalto.example";

    const auto release = parseReleaseBody (juce::MemoryBlock (data, size), service);
    if (! release.has_value())
        return 0;

    fuzzRequire (release->version.isNotEmpty() && release->version == normaliseVersion (release->version),
                 "a release version that is blank or not normalised");
    fuzzRequire (release->releaseNotes.length() <= 603, "release notes longer than the prompt shows");
    fuzzRequire (release->downloadUrl.isEmpty() || release->downloadUrl == service.productPage
                     || isTrustedDownloadHost (release->downloadUrl, service.trustedDownloadDomain),
                 "a download address on an untrusted host");
    return 0;
}
