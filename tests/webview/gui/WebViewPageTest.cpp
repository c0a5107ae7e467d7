// The web view under Xvfb: a window loads the test page from the resource provider and the page
// protocol is exercised end to end. Run by ctest through run-under-xvfb.sh.

#include "gui/PageFixture.h"
#include "support/UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace
{
// Writes everything on one line, so a value can be compared with literal text such as [1, 2.5,
// null]. Strings keep their quotes, which tells "3" from 3.
juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

using WebViewPageTest = PageFixture;

/** A data folder that is a symbolic link (someone else could have placed it): nothing is kept. */
class WebViewLinkedDataFolderTest : public PageFixture
{
protected:
    // The link is made when the options are built, before the view sees its data folder. Its
    // target exists and starts empty, so anything written through the link can be counted there
    // afterwards.
    PageHost::Tweak tweak() override
    {
        return [this] (WebView::Options options)
        {
            const auto target = temp.file ("elsewhere");
            target.createDirectory();
            const auto link = temp.file ("WebKit");
            target.createSymbolicLink (link, true);
            return options.withDataFolder (link);
        };
    }

    // A member and not a local of tweak(), because the test looks into the link's target after the
    // page has run.
    TempFolder temp;
};

class WebViewUnloadedWhenHiddenTest : public PageFixture
{
protected:
    // Hiding the view now costs the page its state: it goes to about:blank, and showing the view
    // loads it afresh with another pageReady report.
    PageHost::Tweak tweak() override
    {
        return [] (WebView::Options options) { return options.withKeepPageLoadedWhenBrowserIsHidden (false); };
    }
};

/** A page on web data that cannot be written: it starts, its native calls and scripts work, what
    it stores stays at least in memory, and its helper never dies or reloads it. */
void expectPageWorksOn (const juce::File& dataFolder, bool dataFolderUsed)
{
    // The callers are plain tests without a fixture, so the host is made here, on the message
    // thread, and released there at the end. A failed ASSERT leaves only this function; the caller
    // still goes on to its own clean-up.
    auto host = MessageThread::call ([&] {
        return std::make_shared<PageHost> ([dataFolder] (WebView::Options o) { return o.withDataFolder (dataFolder); });
    });
    ASSERT_TRUE (MessageThread::waitFor ([&] { return host->count ("pageReady") >= 1; }, 30000)) << "the page started";
    // An empty result means that the view keeps nothing on disk.
    EXPECT_EQ (MessageThread::call ([&] { return host->view().getDataFolderInUse(); }).has_value(), dataFolderUsed);
    EXPECT_EQ ((double) MessageThread::call ([&] { return host->latest ("nativeResults"); })["add"], 5.5) << "native calls work";
    // Shared with the callback, so an answer that comes after the wait has timed out still has
    // somewhere to go. The optional tells "no answer yet" from an answer that reports an error.
    auto answer = std::make_shared<std::optional<WebView::EvaluationResult>>();
    MessageThread::call ([&] {
        // The 100000 characters are more than the 64k file system of the full-disk test can hold.
        // A storage exception is caught in the script, so its result is 6 * 7 whether or not the
        // value was stored.
        host->view().evaluateJavascript ("try { localStorage.setItem('k', 'v'.repeat(100000)); } catch (e) {} 6 * 7",
                                         [answer] (const WebView::EvaluationResult& r) { *answer = r; });
    });
    ASSERT_TRUE (MessageThread::waitFor ([answer] { return answer->has_value(); }, 10000));
    EXPECT_TRUE ((*answer)->ok) << (*answer)->error;
    EXPECT_EQ ((int) (*answer)->value, 42);
    juce::Thread::sleep (500); // time for WebKit to try its writes
    const auto states = MessageThread::call ([&] { return host->states; });
    EXPECT_EQ (std::count (states.begin(), states.end(), WebView::HelperState::restarting), 0) << "the helper never died";
    // Each load of the page reports pageReady, so a second report would reveal a reload that the
    // helper states do not show.
    EXPECT_EQ (MessageThread::call ([&] { return host->count ("pageReady"); }), 1) << "the page was never reloaded";
    MessageThread::call ([&] { host.reset(); });
}
} // namespace

TEST_F (WebViewPageTest, UserScriptRunsAfterTheBackendAndBeforeThePage)
{
    // There is no wait here: the report must already be in when the test body starts.
    const auto saw = latest ("userScript");
    EXPECT_TRUE ((bool) saw["hasBackend"]);
    EXPECT_EQ (saw["greeting"].toString(), "hello");
    EXPECT_FALSE ((bool) saw["pageScriptsRan"]);
}

TEST_F (WebViewPageTest, PageReadsItsInitialisationData)
{
    const auto data = latest ("initialisationData");
    // Each key carries a list of values, even when there is just one, hence [42] and not 42.
    EXPECT_EQ (json (data["greeting"]), R"(["hello"])");
    EXPECT_EQ (json (data["number"]), "[42]");
    EXPECT_EQ (json (data["flag"]), "[true]");

    juce::StringArray functions;
    for (const auto& name : *data["__juce__functions"].getArray())
        functions.add (name.toString());
    // Sorted so that the order of registration does not matter. The comparison covers the whole
    // list, so a native function added to the host must be added here too.
    functions.sort (false);
    EXPECT_EQ (functions.joinIntoString (","), "add,completesTwice,echo,forgets,fromThread,slow,throws");
}

TEST_F (WebViewPageTest, NativeFunctionsCompleteExactlyOnceWithTheirResults)
{
    // The page gathers the outcomes of its calls into one object, and each check below picks one
    // call out of it.
    const auto results = latest ("nativeResults");
    EXPECT_DOUBLE_EQ ((double) results["add"], 5.5);
    const auto echo = results["echo"];
    ASSERT_EQ (echo.size(), 4);
    EXPECT_EQ (echo[0].toString(), "text");
    EXPECT_EQ ((int) echo[1][0], 1);
    // A null inside a nested object comes back as a void var.
    EXPECT_TRUE (echo[1][1]["a"].isVoid());
    // The characters take two, three and four bytes in UTF-8, and the last is a surrogate pair in
    // JavaScript, so a slip in either conversion shows.
    EXPECT_EQ (echo[1][1]["b"].toString(), juce::String (juce::CharPointer_UTF8 ("ü€😀")));
    EXPECT_TRUE ((bool) echo[2]);
    EXPECT_DOUBLE_EQ ((double) echo[3], -0.25);
    EXPECT_EQ (json (results["noArguments"]), "[]");
    EXPECT_TRUE (results["throws"].isVoid()) << "a throwing function completes with null";
    EXPECT_TRUE (results["forgets"].isVoid()) << "a forgotten completion completes with null";
    EXPECT_EQ ((int) results["fromThread"], 14);
    // The first completion wins; the later one is dropped.
    EXPECT_EQ (results["twiceCompleted"].toString(), "first");
    EXPECT_TRUE (results["unknown"].isVoid());

    // The second completion of completesTwice must not reach the page as a stray answer.
    EXPECT_EQ (MessageThread::call ([this] { return host->count ("strayCompletion"); }), 0);
}

TEST_F (WebViewPageTest, ResourceProviderServesPathsWithQueriesAndAnswersMissingWith404)
{
    const auto fetched = latest ("fetched");
    EXPECT_EQ ((int) fetched["dataStatus"], 200);
    EXPECT_EQ (fetched["dataType"].toString(), "application/json");
    EXPECT_EQ ((int) fetched["data"]["answer"], 42);
    EXPECT_EQ (fetched["data"]["word"].toString(), juce::String (juce::CharPointer_UTF8 ("ünïcødé")));
    EXPECT_EQ ((int) fetched["missingStatus"], 404);

    // The paths are recorded with their queries. Only the presence of these four is checked, so
    // further requests by the page do no harm.
    const auto paths = MessageThread::call ([this] { return host->requestedPaths; });
    EXPECT_TRUE (paths.contains ("/")) << paths.joinIntoString (" ");
    EXPECT_TRUE (paths.contains ("/page.js?v=2")) << paths.joinIntoString (" ");
    EXPECT_TRUE (paths.contains ("/data.json?v=3")) << paths.joinIntoString (" ");
    EXPECT_TRUE (paths.contains ("/missing.txt")) << paths.joinIntoString (" ");
}

TEST_F (WebViewPageTest, PageReceivesHostEventsAndRemovedListenersStayQuiet)
{
    // The var takes over the object by reference count, which is why the unique_ptr releases it
    // when the event is emitted.
    auto payload = std::make_unique<juce::DynamicObject>();
    // A control character and U+2028, which older JavaScript treats as a line end inside a string
    // literal: both need care when the payload is turned into script, and both must arrive
    // unchanged.
    payload->setProperty ("text", juce::String (juce::CharPointer_UTF8 ("bell\a line\u2028 end")));
    payload->setProperty ("list", juce::Array<juce::var> { 1, 2.5, juce::var() });
    emit ("hostEvent", juce::var (payload.release()));
    emit ("twice");
    emit ("twice");

    ASSERT_TRUE (waitForReport ("hostEvent"));
    // Two reports are awaited, one for each "twice" event, so the latest one must carry the count
    // 2.
    ASSERT_TRUE (waitForReport ("twiceCount", 2));
    const auto got = latest ("hostEvent");
    EXPECT_EQ (got["text"].toString(), juce::String (juce::CharPointer_UTF8 ("bell\a line\u2028 end")));
    EXPECT_EQ (json (got["list"]), "[1, 2.5, null]");
    EXPECT_EQ ((int) latest ("twiceCount"), 2);
    // Checked after the other events have made the round trip, since a zero before that would
    // prove little.
    EXPECT_EQ (MessageThread::call ([this] { return host->count ("removedListenerCalled"); }), 0);
}

TEST_F (WebViewPageTest, ARunOfEventsInOneScriptReachesTheListenerOneByOneInOrder)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("text", juce::String (juce::CharPointer_UTF8 ("quote \" and \u2029")));
    const juce::Array<juce::var> first { juce::var (object.release()), "two", 3 };
    // Everything happens in one message thread call, so the view is hidden and shown again with no
    // event loop turn between. The hidden event must be dropped at once: if it were queued, it
    // would turn up as the first entry.
    MessageThread::call ([this, first]
    {
        host->view().setVisible (false);
        host->view().emitEventsIfBrowserIsVisible ("sequence", { "while hidden" });
        host->view().setVisible (true);
        host->view().emitEventsIfBrowserIsVisible ("sequence", first);
        // An empty run sends nothing, so the total is 3 + 0 + 1 = 4 events.
        host->view().emitEventsIfBrowserIsVisible ("sequence", {});
        host->view().emitEventsIfBrowserIsVisible ("sequence", { 4 });
    });

    ASSERT_TRUE (waitForReport ("sequence", 4));
    // Each report carries the list of everything received so far. The last has four entries, and
    // the count of four reports below shows that the listener ran once per event.
    const auto seen = latest ("sequence");
    ASSERT_EQ (seen.size(), 4) << json (seen);
    EXPECT_EQ (seen[0]["text"].toString(), juce::String (juce::CharPointer_UTF8 ("quote \" and \u2029")));
    // The JSON texts "two", 3 and 4 are joined, so one comparison checks values, types and order.
    EXPECT_EQ (json (seen[1]) + json (seen[2]) + json (seen[3]), "\"two\"34");
    EXPECT_EQ (MessageThread::call ([this] { return host->count ("sequence"); }), 4);
}

TEST_F (WebViewPageTest, EventsAreDroppedWhileTheViewIsHidden)
{
    MessageThread::call ([this] { host->view().setVisible (false); });
    emit ("hostEvent", "while hidden");
    MessageThread::call ([this] { host->view().setVisible (true); });
    // This second event serves as a marker: once it has arrived, a queued first one would have
    // been reported as well, so no pause is needed before counting.
    emit ("hostEvent", "visible again");

    ASSERT_TRUE (waitForReport ("hostEvent"));
    EXPECT_EQ (latest ("hostEvent").toString(), "visible again");
    EXPECT_EQ (MessageThread::call ([this] { return host->count ("hostEvent"); }), 1);
}

TEST_F (WebViewPageTest, EvaluatedScriptsReturnTheirValuesOrErrors)
{
    const auto text = evaluate ("document.title + ':' + (6 * 7)");
    EXPECT_TRUE (text.ok);
    EXPECT_EQ (text.value.toString(), "Sonalto test page:42");

    // The parentheses make the braces an object literal; without them JavaScript would read a
    // block.
    const auto object = evaluate ("({ list: [1, 'two', null], nested: { yes: true } })");
    EXPECT_TRUE (object.ok);
    EXPECT_EQ (json (object.value["list"]), R"([1, "two", null])");
    EXPECT_TRUE ((bool) object.value["nested"]["yes"]);

    // A script without a value still succeeds, so callers must look at ok and not take a void
    // value for a failure.
    const auto nothing = evaluate ("undefined");
    EXPECT_TRUE (nothing.ok);
    EXPECT_TRUE (nothing.value.isVoid());

    const auto thrown = evaluate ("throw new Error('boom')");
    EXPECT_FALSE (thrown.ok);
    EXPECT_TRUE (thrown.error.contains ("boom")) << thrown.error;
}

TEST_F (WebViewPageTest, ForeignOriginsAndFramesCannotReachTheHost)
{
    emit ("tryForeign");
    // Two separate reports are needed, one from the page after its attempts and one about what the
    // foreign frame could see. They may come in either order.
    ASSERT_TRUE (waitForReport ("afterForeign"));
    ASSERT_TRUE (waitForReport ("foreignFrameSaw"));

    const auto frame = latest ("foreignFrameSaw");
    EXPECT_EQ (frame["webkit"].toString(), "undefined");
    EXPECT_EQ (frame["parentBackend"].toString(), "blocked");
    EXPECT_EQ (frame["topDocument"].toString(), "blocked");

    const auto after = latest ("afterForeign");
    EXPECT_EQ (after["href"].toString(), WebView::getResourceProviderRoot()) << "navigation away was refused";
    // The check is only that the remote address was not reached; what the frame shows instead is
    // left open.
    EXPECT_NE (after["remoteFrame"].toString(), "https://example.invalid/frame.html");

    // The frame's own attempt to report must not have reached the host.
    EXPECT_EQ (MessageThread::call ([this] { return host->count ("fromForeignFrame"); }), 0);
    EXPECT_TRUE (MessageThread::call ([this] { return host->externalLinks; }).isEmpty())
        << "scripted navigation is not a followed link";
}

TEST_F (WebViewPageTest, WebDataLivesInThePrivateDataFolder)
{
    const auto folder = MessageThread::call ([this] { return host->view().getDataFolderInUse(); });
    ASSERT_TRUE (folder.has_value());
    EXPECT_EQ (folder->getFileName(), "WebKit");

    struct stat info {};
    ASSERT_EQ (::stat (folder->getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains must be access for the owner
    // and nobody else.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    EXPECT_TRUE (evaluate ("localStorage.setItem('kept', 'yes'); localStorage.getItem('kept')").ok);
    // WebKit creates its folder in its own time, so it is polled for up to five seconds.
    EXPECT_TRUE (MessageThread::waitFor ([&] { return folder->getChildFile ("data").isDirectory(); }, 5000))
        << "WebKit keeps its data under the folder it was given";
}

TEST_F (WebViewLinkedDataFolderTest, PageRunsWithNothingKeptOnDisk)
{
    // The link is refused as a data folder, so the view reports none, while storage calls in the
    // page still run.
    EXPECT_FALSE (MessageThread::call ([this] { return host->view().getDataFolderInUse(); }).has_value());
    EXPECT_TRUE (evaluate ("localStorage.setItem('kept', 'yes'); localStorage.getItem('kept')").ok);
    // Files that should not appear cannot be waited for, so WebKit gets a short time in which it
    // could have written them.
    juce::Thread::sleep (300);
    EXPECT_EQ (temp.file ("elsewhere").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (WebViewWebData, WebDataThatCannotBeWrittenLeavesThePageWorking)
{
    // Permission bits do not bind root, so the folders below would be writable after all in a run
    // as root.
    RUN_WHERE_PERMISSIONS_HOLD();
    // Each case makes its folders, then names the data folder the web view is given.
    const std::pair<const char*, std::function<juce::File (const juce::File& temp)>> cases[] = {
        { "a cache folder nobody may write into",
          [] (const juce::File& t) {
              // Mode 0555 lets the folder be read and entered but nothing be created in it. The
              // data folder two levels below can therefore not be made, and the page is expected
              // to run with none.
              const auto cache = t.getChildFile ("cache");
              cache.createDirectory();
              ::chmod (cache.getFullPathName().toRawUTF8(), 0555);
              return cache.getChildFile ("Sonalto/WebKit");
          } },
        { "web data folders nobody may write into",
          [] (const juce::File& t) {
              // Here the data folder itself exists and is private, so it counts as in use; the
              // writes fail one level down, in its subfolders.
              const auto folder = t.getChildFile ("WebKit");
              for (const auto* sub : { "data", "cache" })
              {
                  folder.getChildFile (sub).createDirectory();
                  ::chmod (folder.getChildFile (sub).getFullPathName().toRawUTF8(), 0555);
              }
              ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
              return folder;
          } },
    };
    for (const auto& [name, makeFolder] : cases)
    {
        SCOPED_TRACE (name);
        TempFolder temp;
        // Whether the folder exists is settled before the page starts, and that decides what the
        // view should report: false for the first case, true for the second.
        const auto folder = makeFolder (temp.path());
        // A folder that cannot be made leaves nothing kept on disk; one that exists is used as it is.
        expectPageWorksOn (folder, folder.isDirectory());
        // Entries cannot be removed from a folder without write permission, so it is given back
        // before the temporary folder goes.
        for (const auto& f : temp.path().findChildFiles (juce::File::findDirectories, true))
            ::chmod (f.getFullPathName().toRawUTF8(), 0755);
    }
}

TEST (WebViewWebData, AFullDiskUnderTheWebDataLeavesThePageWorking)
{
    RUN_WITH_PRIVATE_MOUNTS();
    TempFolder temp;
    const auto folder = temp.file ("WebKit");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The mounted file system hides the folder under it, so the mode option makes its root private
    // again. Without the right to mount, the test is skipped and not failed.
    if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror (errno);
    // Filled to the last byte: WebKit finds no room for its storage or caches.
    {
        // The inner scope closes the stream, so the size read below is final.
        juce::FileOutputStream filler (folder.getChildFile ("filler"));
        const std::vector<char> block (4096, 'x');
        // The flush pushes each 4096-byte block to the file system, so a lack of room shows as a
        // failed write. The 1 MiB limit ends the loop if the small size did not take effect.
        while (filler.write (block.data(), block.size()) && filler.getPosition() < (1 << 20))
            filler.flush();
    }
    // 64k holds at most 16 blocks, while the limit would need 256, so a smaller file means that
    // the space ran out first.
    ASSERT_LT (folder.getChildFile ("filler").getSize(), 1 << 20) << "the file system did not fill up";

    expectPageWorksOn (folder, true);
    ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
}

TEST_F (WebViewUnloadedWhenHiddenTest, HidingUnloadsThePageAndShowingLoadsItAgain)
{
    MessageThread::call ([this] { host->view().setVisible (false); });
    // Unloading takes a moment, so the address is polled up to 100 times. The check is repeated
    // below so that a timeout prints the address found.
    for (int i = 0; i < 100 && evaluate ("location.href").value.toString() != "about:blank"; ++i)
        juce::Thread::sleep (30);
    EXPECT_EQ (evaluate ("location.href").value.toString(), "about:blank");

    MessageThread::call ([this] { host->view().setVisible (true); });
    // The first pageReady came from the initial load, so the second one proves that the page was
    // loaded again.
    ASSERT_TRUE (waitForReport ("pageReady", 2));
    EXPECT_EQ (evaluate ("location.href").value.toString(), WebView::getResourceProviderRoot());
}

TEST_F (WebViewPageTest, BackgroundColourShowsWhereThePageDoesNotPaint)
{
    // Both the root element and the body must be clear, since a background on either would cover
    // the view's own colour.
    ASSERT_TRUE (evaluate ("document.documentElement.style.background = 'transparent';"
                           "document.body.style.background = 'transparent'; true").ok);
    MessageThread::call ([this] { host->view().setBackgroundColour (juce::Colour (0xff20a040)); });

    const auto green = juce::Colour (0xff20a040);
    // (400, 400) lies left of the click pad and shows bare page. The zero tolerance asks for the
    // exact colour, as nothing is blended here.
    const auto shot = screenshotOnce (juce::File (SONALTO_TEST_SCREENSHOT).getSiblingFile ("webview-background.png"), { 400, 400 },
                                      [green] (juce::Colour c) { return sameColour (c, green, 0); });
    ASSERT_TRUE (shot.isValid());
    EXPECT_TRUE (sameColour (shot.getPixelAt (400, 400), green, 0)) << shot.getPixelAt (400, 400).toDisplayString (false);
}

TEST_F (WebViewPageTest, ScreenshotShowsThePage)
{
    // The page's click pad has a colour only the page paints: once it is on the screen, the
    // page is. The PNG stays in the build folder.
    const auto pad = juce::Colour (0xff1a4a8a);
    // This shot takes the configured file name itself; the other tests put theirs beside it under
    // names of their own.
    const auto shot = screenshotOnce (juce::File (SONALTO_TEST_SCREENSHOT), { 700, 500 },
                                      [pad] (juce::Colour c) { return sameColour (c, pad, 0); });
    ASSERT_TRUE (shot.isValid()) << "import could not take a screenshot";

    // The mask drops alpha, so only red, green and blue are compared.
    EXPECT_EQ (shot.getPixelAt (700, 500).getARGB() & 0xffffff, 0x1a4a8au) << shot.getPixelAt (700, 500).toDisplayString (false);
    EXPECT_EQ (shot.getPixelAt (400, 400).getARGB() & 0xffffff, 0x2a7ae2u) << shot.getPixelAt (400, 400).toDisplayString (false);
    // The window is 800 wide, so x = 900 shows the empty screen beside it. This also needs an X
    // screen wider than 900 pixels.
    EXPECT_EQ (shot.getPixelAt (900, 300).getARGB() & 0xffffff, 0x000000u) << "outside the window";
}
