#include "support/LoopbackHttpServer.h"

#include "support/FileSizeLimit.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"
#include "support/UnprivilegedRun.h"
#include "update/UpdateChecker.h"
#include "update/UpdatePrompt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace
{
using Response = LoopbackHttpServer::Response;
using Request = LoopbackHttpServer::Request;

constexpr const char* latestPath = "/v1/release/latest";
constexpr const char* descriptionPath = "/public/release-latest-sq.json";
constexpr const char* setupUrl = "https://dl.downloads.test/sonalto_0.9.0_amd64.deb";
constexpr int checkTimeoutMs = 30000; // only bounds a broken test; checks end long before

std::string release (const std::string& version, const std::string& extraFields = {})
{
    return R"({"version": ")" + version + R"(", "download_url_linux": ")" + setupUrl + "\"" + extraFields + "}";
}

// A release description of exactly the given size, padded inside the object.
std::string releaseOfSize (size_t bytes)
{
    const auto head = release ("0.9.0", R"(, "pad": ")");
    auto text = head.substr (0, head.size() - 1); // reopen the object
    text += std::string (bytes - text.size() - 2, 'x') + "\"}";
    return text;
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    UpdateCheckerTest()
    {
        // Whatever the environment says, loopback traffic goes straight to the loopback server.
        setenv ("no_proxy", "127.0.0.1", 1);
        setenv ("NO_PROXY", "127.0.0.1", 1);
        becomeMessageThread();
    }

    ~UpdateCheckerTest() override { alive->store (false); }

    /** Answers for the two endpoint paths; anything else is 404. Set before a check starts. */
    void answer (Response latest, Response description = { 404, "{}" })
    {
        const std::lock_guard lock (mutex);
        answers = { { latestPath, std::move (latest) }, { descriptionPath, std::move (description) } };
    }

    Response respond (const Request& r)
    {
        const std::lock_guard lock (mutex);
        if (sequence.size() > 0 && served < sequence.size())
            return sequence[served++];
        const auto it = answers.find (r.path);
        return it != answers.end() ? it->second : Response { 404, "{}" };
    }

    ReleaseService service() const
    {
        ReleaseService s;
        s.latestReleaseEndpoint = server.url (latestPath);
        s.releaseDescriptionEndpoint = server.url (descriptionPath);
        s.productPage = "https://product.test/sq/";
        s.trustedDownloadDomain = "downloads.test";
        s.timeoutMs = 1000;
        return s;
    }

    std::unique_ptr<UpdateChecker> makeChecker() const { return std::make_unique<UpdateChecker> (service(), prefs.path()); }

    /** Runs a manual check to its end and returns what it delivered. */
    std::optional<UpdateCheckResult> manualCheck (UpdateChecker& checker, const char* currentVersion = "0.8.3")
    {
        auto result = std::make_shared<std::optional<UpdateCheckResult>>();
        auto done = std::make_shared<bool> (false);
        checker.checkManually (currentVersion, alive, [result] (const UpdateCheckResult& r) { *result = r; },
                               [done, result] {
                                   EXPECT_TRUE (result->has_value()) << "done before the result";
                                   *done = true;
                               });
        EXPECT_TRUE (runMessageLoopUntil ([done] { return *done; }, checkTimeoutMs));
        return *result;
    }

    /** Runs an automatic check until its request was answered and a prompt had time to arrive. */
    std::optional<UpdateInfo> automaticCheck (UpdateChecker& checker, bool& startupCheckDone)
    {
        auto prompt = std::make_shared<std::optional<UpdateInfo>>();
        const auto before = server.finishedConnections();
        checker.checkAutomatically ("0.8.3", alive, startupCheckDone, [prompt] (const UpdateInfo& i) { *prompt = i; });
        runMessageLoopUntil ([&] { return prompt->has_value() || server.finishedConnections() > before; }, checkTimeoutMs);
        runMessageLoopFor (300);
        return *prompt;
    }

    void waitForRequests (size_t count)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requests().size() >= count; }, checkTimeoutMs));
    }

    std::mutex mutex;
    std::map<std::string, Response> answers;
    std::vector<Response> sequence; // when set, answers in arrival order
    size_t served = 0;
    LoopbackHttpServer server { [this] (const Request& r) { return respond (r); } };
    TempFolder prefs;
    UpdateChecker::AliveFlag alive = std::make_shared<std::atomic<bool>> (true);
};
} // namespace

TEST_F (UpdateCheckerTest, ManualChecksGiveThePromptOfTheRelease)
{
    ASSERT_GT (server.port(), 0);
    const std::string markdown = R"(, "user_release_notes": "## Fixes\n- **Faster** import")";
    const std::string markers = R"(, "body": "internal\n<!-- client -->\n- Shown\n<!-- /client -->\nalso internal")";
    const auto bullet = juce::String::fromUTF8 ("\xe2\x80\xa2 ");
    struct Case
    {
        const char* name;
        Response latest, description;
        const char* currentVersion;
        const char* kind;
        const char* version;
        juce::String downloadUrl, notes;
    };
    const Case cases[] = {
        { "newer with a leading v", { 200, release ("v0.9.0", markdown) }, {}, "0.8.3", "available", "0.9.0", setupUrl,
          "Fixes\n" + bullet + "Faster import" },
        { "equal version", { 200, release ("0.8.3") }, {}, "v0.8.3", "latest", "0.8.3", setupUrl, "" },
        { "older release", { 200, release ("0.8.2") }, {}, "0.8.3", "latest", "0.8.2", setupUrl, "" },
        { "pkg falls back to downloadUrl",
          { 200, R"({"version": "0.9.0", "download_url_linux": "https://dl.downloads.test/s-0.9.0.pkg",
                     "downloadUrl": "https://dl.downloads.test/s-0.9.0.AppImage"})" },
          {}, "0.8.3", "available", "0.9.0", "https://dl.downloads.test/s-0.9.0.AppImage", "" },
        { "the service's linux download",
          { 200, R"({"version": "0.9.0", "download_url_linux": "https://api.downloads.test/v1/release/download/0.9.0/linux"})" },
          {}, "0.8.3", "available", "0.9.0", "https://api.downloads.test/v1/release/download/0.9.0/linux", "" },
        { "foreign host offers the product page",
          { 200, R"({"version": "0.9.0", "download_url_linux": "https://mirror.elsewhere.test/sonalto_0.9.0_amd64.deb"})" },
          {}, "0.8.3", "available", "0.9.0", "https://product.test/sq/", "" },
        { "only a Windows installer is never available",
          { 200, R"({"version": "0.9.0", "download_url_win": "https://dl.downloads.test/sonalto-0.9.0-win-setup.exe"})" }, {},
          "0.8.3", "latest", "0.9.0", "", "" },
        { "no acceptable download is never available",
          { 200, R"({"version": "0.9.0", "download_url_linux": "https://dl.downloads.test/sonalto.dmg"})" }, {}, "0.8.3",
          "latest", "0.9.0", "", "" },
        { "client section of the body", { 200, release ("0.9.0", markers) }, {}, "0.8.3", "available", "0.9.0", setupUrl,
          bullet + "Shown" },
        { "body without markers", { 200, release ("0.9.0", R"(, "user_release_notes": "", "body": "internal")") }, {},
          "0.8.3", "available", "0.9.0", setupUrl, "" },
        { "error status falls back to the description", { 500, release ("0.9.0") }, { 200, release ("0.9.1") }, "0.8.3",
          "available", "0.9.1", setupUrl, "" },
        { "missing release falls back to the description", { 404, "{}" }, { 200, release ("0.9.0") }, "0.8.3", "available", "0.9.0", setupUrl, "" },
        { "both endpoints fail", { 404, release ("0.9.0") }, { 503, release ("0.9.0") }, "0.8.3", "failed", "", "", "" },
        { "bodies that are not JSON", { 200, "<html>release 0.9.0</html>" }, { 200, "not json" }, "0.8.3", "failed", "", "", "" },
        { "a release without version", { 200, R"({"download_url_linux": "x.deb"})" }, { 200, "[]" }, "0.8.3", "failed", "", "", "" },
        { "a body of exactly 1 MiB", { 200, releaseOfSize (1048576) }, {}, "0.8.3", "available", "0.9.0", setupUrl, "" },
        { "a body over 1 MiB is cut and fails", { 200, releaseOfSize (1048577) }, {}, "0.8.3", "failed", "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        answer (c.latest, c.description.body.empty() ? Response { 404, "{}" } : c.description);
        auto checker = makeChecker();
        const auto result = manualCheck (*checker, c.currentVersion);
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (updatePromptKind (*result), c.kind);
        EXPECT_EQ (result->info.version, c.version);
        EXPECT_EQ (result->info.downloadUrl, c.downloadUrl);
        EXPECT_EQ (result->info.releaseNotes, c.notes);
    }
}

TEST_F (UpdateCheckerTest, RequestsAskForJsonAsTheUpdater)
{
    answer ({ 500, "{}" }, { 200, release ("0.9.0") });
    auto checker = makeChecker();
    ASSERT_TRUE (manualCheck (*checker).has_value());
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].path, latestPath);
    EXPECT_EQ (requests[1].path, descriptionPath);
    for (const auto& r : requests)
    {
        EXPECT_EQ (r.method, "GET");
        EXPECT_NE (r.headers.find ("Accept: application/json\r\n"), std::string::npos) << r.headers;
        EXPECT_NE (r.headers.find ("User-Agent: Sonalto-Update/1\r\n"), std::string::npos) << r.headers;
    }
}

TEST_F (UpdateCheckerTest, AServerThatNeverAnswersFailsAfterTheTimeout)
{
    Response silent;
    silent.neverAnswer = true;
    answer (silent, silent);
    auto checker = makeChecker();
    const auto result = manualCheck (*checker);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (updatePromptKind (*result), "failed");
    EXPECT_EQ (server.requests().size(), 2u);
}

TEST_F (UpdateCheckerTest, AutomaticCheckPromptsOnceForANewerRelease)
{
    answer ({ 200, release ("v0.9.0") });
    auto checker = makeChecker();
    bool startupCheckDone = false;
    const auto prompt = automaticCheck (*checker, startupCheckDone);
    ASSERT_TRUE (prompt.has_value());
    EXPECT_EQ (prompt->version, "0.9.0");
    EXPECT_EQ (prompt->downloadUrl, setupUrl);
    EXPECT_TRUE (startupCheckDone);

    bool promptedAgain = false;
    checker->checkAutomatically ("0.8.3", alive, startupCheckDone, [&] (const UpdateInfo&) { promptedAgain = true; });
    runMessageLoopFor (300);
    EXPECT_FALSE (promptedAgain);
    EXPECT_EQ (server.requests().size(), 1u) << "no second automatic check";
}

TEST_F (UpdateCheckerTest, AutomaticCheckIsSilentWithoutAnOfferAndAsksOneEndpoint)
{
    struct Case
    {
        const char* name;
        Response latest, description;
        const char* skipped;
    };
    const Case cases[] = {
        { "equal version", { 200, release ("0.8.3") }, { 200, release ("0.9.0") }, "" },
        { "skipped version", { 200, release ("0.9.0") }, {}, "v0.9" },
        { "first endpoint fails", { 500, release ("0.9.0") }, { 200, release ("0.9.0") }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        answer (c.latest, c.description);
        auto checker = makeChecker();
        if (*c.skipped != 0)
            checker->skipVersion (c.skipped);
        const auto before = server.requests().size();
        bool startupCheckDone = false;
        EXPECT_FALSE (automaticCheck (*checker, startupCheckDone).has_value());
        EXPECT_FALSE (startupCheckDone);
        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), before + 1);
        EXPECT_EQ (requests.back().path, latestPath);
    }
}

TEST_F (UpdateCheckerTest, SkippingAPreReleaseStillOffersTheRelease)
{
    answer ({ 200, release ("0.9.0") });
    auto checker = makeChecker();
    checker->skipVersion ("0.9.0-beta.1");
    bool startupCheckDone = false;
    const auto prompt = automaticCheck (*checker, startupCheckDone);
    ASSERT_TRUE (prompt.has_value());
    EXPECT_EQ (prompt->version, "0.9.0");
}

TEST_F (UpdateCheckerTest, ManualCheckOffersASkippedVersion)
{
    answer ({ 200, release ("0.9.0") });
    auto checker = makeChecker();
    checker->skipVersion ("0.9.0");
    const auto result = manualCheck (*checker);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (updatePromptKind (*result), "available");
    EXPECT_TRUE (checker->isSkipped (result->info.version));
}

TEST_F (UpdateCheckerTest, ANewerCheckSupersedesOneStillRunning)
{
    for (const bool secondIsManual : { true, false })
    {
        SCOPED_TRACE (secondIsManual ? "manual after manual" : "automatic after manual");
        std::atomic<bool> releaseFirst { false };
        {
            const std::lock_guard lock (mutex);
            Response held { 200, release ("0.9.0") };
            held.holdUntil = &releaseFirst;
            sequence = { held, { 200, release ("0.9.1") } };
            served = 0;
        }
        const auto before = server.requests().size();
        auto checker = makeChecker();
        std::vector<juce::String> delivered;
        bool manualCheckRunning = true;
        int firstDone = 0;
        checker->checkManually ("0.8.3", alive, [&] (const UpdateCheckResult& r) { delivered.push_back ("first " + r.info.version); },
                                [&] { manualCheckRunning = false; ++firstDone; });
        waitForRequests (before + 1);

        bool startupCheckDone = false;
        if (secondIsManual)
            checker->checkManually ("0.8.3", alive, [&] (const UpdateCheckResult& r) { delivered.push_back (r.info.version); }, [] {});
        else
            checker->checkAutomatically ("0.8.3", alive, startupCheckDone, [&] (const UpdateInfo& i) { delivered.push_back (i.version); });
        EXPECT_FALSE (manualCheckRunning) << "the superseded manual check is over for its owner";
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! delivered.empty(); }, checkTimeoutMs));

        releaseFirst = true;
        const auto finishedBefore = server.finishedConnections();
        runMessageLoopUntil ([&] { return server.finishedConnections() > finishedBefore; }, checkTimeoutMs);
        runMessageLoopFor (300);
        EXPECT_EQ (delivered, std::vector<juce::String> { "0.9.1" });
        EXPECT_EQ (firstDone, 1);
        EXPECT_EQ (startupCheckDone, ! secondIsManual);
        const std::lock_guard lock (mutex);
        sequence.clear();
    }
}

TEST_F (UpdateCheckerTest, NothingArrivesOnceOwnerOrCheckerIsGone)
{
    for (const bool destroyChecker : { false, true })
    {
        SCOPED_TRACE (destroyChecker ? "checker destroyed" : "owner gone");
        std::atomic<bool> releaseAnswer { false };
        Response held { 200, release ("0.9.0") };
        held.holdUntil = &releaseAnswer;
        answer (held);
        auto owner = std::make_shared<std::atomic<bool>> (true);
        auto checker = makeChecker();
        int calls = 0;
        const auto before = server.requests().size();
        const auto finishedBefore = server.finishedConnections();
        checker->checkManually ("0.8.3", owner, [&] (const UpdateCheckResult&) { ++calls; }, [&] { ++calls; });
        waitForRequests (before + 1);

        if (destroyChecker)
            checker.reset();
        else
            owner->store (false);
        releaseAnswer = true;
        runMessageLoopUntil ([&] { return server.finishedConnections() > finishedBefore; }, checkTimeoutMs);
        runMessageLoopFor (300);
        EXPECT_EQ (calls, 0);
    }
}

TEST_F (UpdateCheckerTest, SkippedVersionIsStoredNormalisedAndReadBack)
{
    const auto folder = prefs.file ("nested/Sonalto");
    {
        UpdateChecker checker (service(), folder);
        EXPECT_EQ (checker.getSkippedVersion(), "");
        checker.skipVersion (" v0.9.0 ");
        EXPECT_EQ (checker.getSkippedVersion(), "0.9.0");
    }
    const auto file = folder.getChildFile ("update-prefs.json");
    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n')) << text;
    EXPECT_EQ (juce::JSON::parse (text)["skippedVersion"].toString(), "0.9.0");

    UpdateChecker reloaded (service(), folder);
    EXPECT_EQ (reloaded.getSkippedVersion(), "0.9.0");
    for (const auto& [version, skipped] : std::initializer_list<std::pair<const char*, bool>> {
             { "0.9", true }, { "V0.9.0-beta", false }, { "0.9.1", false }, { "1.9.0", false } })
        EXPECT_EQ (reloaded.isSkipped (version), skipped) << version;
}

TEST (UpdatePreferences, EveryVersionTextComesBackAsItWasSaved)
{
    // Past U+FFFF (JUCE's writer escapes it as a pair its parser reads as two lone surrogates), lone
    // surrogates as JUCE's parser makes them from an escaped release description, control characters.
    TempFolder folder;
    const UpdatePreferences prefs (folder.path());
    const juce::String versions[] = {
        juce::String::fromUTF8 ("1.2.0-\xf0\x9f\x8e\x89"), juce::String::fromUTF8 ("2.0-\xe4\xb8\xad\xf4\x8f\xbf\xbf"),
        juce::JSON::parse ("\"1.0-\\ud83c\\udf89\"").toString(), juce::JSON::parse ("\"1.0-\\udc00x\"").toString(),
        "1.0\x1b\x7f\a\"\\/", "3.1",
    };
    for (const auto& version : versions)
    {
        SCOPED_TRACE (version);
        ASSERT_TRUE (prefs.saveSkippedVersion (version));
        EXPECT_EQ (prefs.loadSkippedVersion(), version);
    }
    const auto text = folder.path().getChildFile ("update-prefs.json").loadFileAsString();
    EXPECT_EQ (juce::JSON::parse (text)["skippedVersion"].toString(), "3.1") << text;
}

TEST_F (UpdateCheckerTest, UnreadablePreferencesSkipNothing)
{
    // nullptr: no file at all; "": a folder where the file should be.
    const std::pair<const char*, const char*> cases[] = {
        { "missing", nullptr }, { "not json", "skippedVersion=0.9.0" }, { "no key", "{}" },
        { "not a string", R"({"skippedVersion": 9})" }, { "a directory", "" },
    };
    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE (name);
        const auto folder = prefs.file (name);
        folder.createDirectory();
        const auto file = folder.getChildFile ("update-prefs.json");
        if (content != nullptr && *content == 0)
            file.createDirectory();
        else if (content != nullptr)
            file.replaceWithText (content);
        UpdateChecker checker (service(), folder);
        EXPECT_EQ (checker.getSkippedVersion(), "");
        EXPECT_FALSE (checker.isSkipped ("0.9.0"));
        EXPECT_FALSE (checker.isSkipped (""));
    }
}

TEST (UpdatePreferencesFaults, ADiskFullDuringASaveKeepsTheSkippedVersion)
{
    TempFolder folder;
    const UpdatePreferences prefs (folder.path());
    ASSERT_TRUE (prefs.saveSkippedVersion ("1.2.0"));
    {
        const FileSizeLimit full (8); // not even the braces of the object fit
        EXPECT_FALSE (prefs.saveSkippedVersion ("1.3.0"));
    }
    EXPECT_EQ (prefs.loadSkippedVersion(), "1.2.0");
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
    EXPECT_TRUE (prefs.saveSkippedVersion ("1.3.0"));
    EXPECT_EQ (prefs.loadSkippedVersion(), "1.3.0");
}

TEST (UpdatePreferencesFaults, AFolderThatCannotBeWrittenKeepsTheSkippedVersion)
{
    RUN_WHERE_PERMISSIONS_HOLD();
    TempFolder folder;
    const UpdatePreferences prefs (folder.path());
    ASSERT_TRUE (prefs.saveSkippedVersion ("1.2.0"));
    const auto bytes = prefs.getFile().loadFileAsString();
    ASSERT_EQ (::chmod (folder.path().getFullPathName().toRawUTF8(), 0555), 0);
    EXPECT_FALSE (prefs.saveSkippedVersion ("1.3.0")) << "the failure is told to the caller";
    EXPECT_EQ (prefs.getFile().loadFileAsString(), bytes);
    EXPECT_EQ (prefs.loadSkippedVersion(), "1.2.0");
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
    ASSERT_EQ (::chmod (folder.path().getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_TRUE (prefs.saveSkippedVersion ("1.3.0"));
    EXPECT_EQ (prefs.loadSkippedVersion(), "1.3.0");
}

TEST_F (UpdateCheckerTest, PreferencesThatAreNotUtf8SkipNothing)
{
    // A lead byte promising more bytes than follow (JUCE's text would be walked past its end), and
    // overlong and surrogate forms, which JUCE's own check passes and its strings mis-size.
    const auto folder = prefs.file ("bad-utf8");
    folder.createDirectory();
    for (const char* bad : { "\xfb", "\xc0\x89", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xed\xa0\x80" })
    {
        SCOPED_TRACE (bad);
        const auto bytes = std::string ("{\"skippedVersion\": \"0.9.0\", \"note\": \"") + bad + "\"}";
        ASSERT_TRUE (folder.getChildFile ("update-prefs.json").replaceWithData (bytes.data(), bytes.size()));

        UpdateChecker checker (service(), folder);
        EXPECT_EQ (checker.getSkippedVersion(), "");
        EXPECT_FALSE (checker.isSkipped ("0.9.0"));
    }
}
