#include "bridge/WebAppBridge.h"

#include "bridge/ChromeMetrics.h"
#include "bridge/NativeArguments.h"
#include "bridge/StateDocument.h"
#include "update/ApplicationVersion.h"
#include "update/ExternalLinks.h"
#include "update/UpdatePrompt.h"

#include <cmath>

using namespace nativeArgs;

namespace
{
using Args = juce::Array<juce::var>;
using Completion = WebAppBridge::NativeCompletion;
/** A function body: the bridge, the arguments and the completion, which it calls exactly once. */
using Body = std::function<void (WebAppBridge&, AppController&, const Args&, Completion&)>;

/** A body that completes with true once its action has run. */
template <typename Action>
Body thenTrue (Action action)
{
    return [action] (WebAppBridge& bridge, AppController& c, const Args& args, Completion& done)
    {
        action (bridge, c, args);
        done (true);
    };
}

ExportFormat exportFormatCode (const juce::String& word)
{
    return word == "flac" ? ExportFormat::flac : word == "aiff" ? ExportFormat::aiff : ExportFormat::wav;
}

int bitDepthCode (const juce::String& word)
{
    return word == "16" ? 1 : word == "24" ? 2 : word == "32" ? 3 : 0;
}

int exportVerifyCode (const juce::String& word)
{
    return word == "verify" ? 1 : (word == "csv" || word == "markdown" || word == "both") ? 2 : 0;
}

int targetPresetTenths (const juce::String& word)
{
    return word == "-20" ? -200 : word == "-23" ? -230 : -180;
}

/** The detent slot: the number truncated toward zero; one that is no int is no slot (-1). */
int truncatedSlot (float value)
{
    return std::isfinite (value) && std::abs (value) < 1.0e9f ? static_cast<int> (value) : -1;
}

juce::String laneArgument (const Args& args)
{
    return args.size() > 1 ? text (args, 1) : juce::String ("before");
}

/** The ceiling level: a number given as argument 1, else the stored one. */
float ceilingArgument (const Args& args, const AppController& c)
{
    if (args.size() > 1)
        if (const auto& v = args.getReference (1); v.isInt() || v.isInt64() || v.isDouble())
            return static_cast<float> (static_cast<double> (v));
    return c.settings().peakCeilingDb;
}

/** Runs the command on a later turn of the message loop, then completes; the bridge going first
    (and the controller after it) leaves only the completion. */
Body deferred (void (AppController::*command)())
{
    return [command] (WebAppBridge& bridge, AppController& c, const Args&, Completion& done)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<WebAppBridge> (&bridge), &c, command, done = std::move (done)]
        {
            if (weak.get() != nullptr)
                (c.*command)();
            done (true);
        });
    };
}
} // namespace

WebAppBridge::NativeFunctionList WebAppBridge::nativeFunctions()
{
    auto& preview = controller.previewController();
    const std::pair<const char*, Body> table[] = {
        { "getAppState", [] (WebAppBridge& b, AppController& c, const Args& args, Completion& done)
          {
              // Held entries are older than this answer: they go first.
              b.sendHeldEntries();
              if (flag (args, 0, false))
              {
                  done (juce::JSON::toString (makeStateSummary (c)));
                  return;
              }
              // Written straight from the batch, as the events are: JUCE's serialiser of the var
              // tree took about 350 ms for 5 000 entries with their waveforms.
              std::string json;
              PageJsonWriter writer (json);
              writeStateDocument (writer, c, {});
              done (juce::String::fromUTF8 (json.data(), (int) json.size()));
          } },
        { "browseForFiles", thenTrue ([] (WebAppBridge& b, AppController& c, const Args&)
          {
              if (! c.isBusy() && b.dialogs.browseForFiles)
                  b.dialogs.browseForFiles();
          }) },
        { "browseOutputDirectory", thenTrue ([] (WebAppBridge& b, AppController& c, const Args&)
          {
              if (! c.isBusy() && b.dialogs.browseOutputDirectory)
                  b.dialogs.browseOutputDirectory (c.settings().outputDirectory);
          }) },
        { "importPaths", thenTrue ([] (WebAppBridge& b, AppController& c, const Args& args)
          {
              const auto paths = pathList (args.isEmpty() ? juce::var() : args.getReference (0));
              if (paths.isEmpty())
                  return;
              if (! c.hasBatch())
                  b.forgetSentWaveforms();
              c.importPaths (paths);
          }) },
        { "previewProcess", deferred (&AppController::previewProcess) },
        { "exportAll", deferred (&AppController::exportAll) },
        { "clearBatch", thenTrue ([] (WebAppBridge&, AppController& c, const Args&) { c.clearBatch(); }) },
        { "analyzeAll", thenTrue ([] (WebAppBridge&, AppController& c, const Args&)
          {
              if (! c.isBusy())
                  c.analyzeAll();
          }) },
        { "cancelJob", thenTrue ([] (WebAppBridge&, AppController& c, const Args&) { c.cancelJob(); }) },
        { "resetAdvancedSettings", thenTrue ([] (WebAppBridge&, AppController& c, const Args&) { c.resetAdvancedSettings(); }) },
        { "setUiTheme", thenTrue ([] (WebAppBridge& b, AppController& c, const Args& args)
          {
              c.setUiTheme (text (args, 0) == "dark");
              b.applyThemeAndChrome();
          }) },
        { "setFollowSystemTheme", thenTrue ([] (WebAppBridge& b, AppController& c, const Args& args)
          {
              c.setFollowSystemTheme (flag (args, 0, false));
              b.applyThemeAndChrome();
          }) },
        { "setUiLanguage", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args)
          {
              c.setUiLanguage (text (args, 0).trim().startsWithIgnoreCase ("en") ? 1 : 0);
          }) },
        { "setLoudnessMode", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setLoudnessMode (text (args, 0) == "lufs"); }) },
        { "setTargetPreset", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setTargetLevel (targetPresetTenths (text (args, 0))); }) },
        { "setTargetLevelDb", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args)
          {
              c.setTargetLevel (roundToEvenInt (number (args, 0, -18.0f) * 10.0f));
          }) },
        { "addCustomTargetDb", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.addCustomTargetDb (number (args, 0, -18.0f)); }) },
        { "removeCustomTargetDb", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.removeCustomTargetDb (number (args, 0, -18.0f)); }) },
        { "setDetentSlotDb", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args)
          {
              c.setDetentSlotDb (truncatedSlot (number (args, 0, 0.0f)), number (args, 1, -18.0f));
          }) },
        { "setGainMode", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setGainMode (text (args, 0) == "group"); }) },
        { "setEntryOffset", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setEntryOffset (index (args, 0), number (args, 1, 0.0f)); }) },
        { "setEntryExcluded", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setEntryExcluded (index (args, 0), flag (args, 1, false)); }) },
        { "revealOutputFolder", [] (WebAppBridge&, AppController& c, const Args&, Completion& done) { done (c.revealOutputFolder()); } },
        { "revealExportReport", [] (WebAppBridge&, AppController& c, const Args&, Completion& done) { done (c.revealExportReport()); } },
        { "setExportFormat", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args)
          {
              c.setExportFormat (exportFormatCode (text (args, 0)), bitDepthCode (text (args, 1)));
          }) },
        { "setExportVerify", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setExportVerify (exportVerifyCode (text (args, 0))); }) },
        { "setSilenceThresholdDbfs", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setSilenceThresholdDbfs (number (args, 0, -60.0f)); }) },
        { "setMaxGainUpDb", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setMaxGainUpDb (number (args, 0, 24.0f)); }) },
        { "setMaxGainDownDb", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setMaxGainDownDb (number (args, 0, 24.0f)); }) },
        { "setUseTruePeakForWarning", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setUseTruePeakForWarning (flag (args, 0, false)); }) },
        { "setPeakCeiling", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args)
          {
              c.setPeakCeiling (flag (args, 0, false), ceilingArgument (args, c));
          }) },
        { "setNamingMode", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setNamingMode (text (args, 0) == "suffix" ? 1 : 0); }) },
        { "openExternalUrl", thenTrue ([] (WebAppBridge& b, AppController&, const Args& args) { openUrl (text (args, 0), b.links); }) },
        { "sendFeedback", [] (WebAppBridge& b, AppController&, const Args& args, Completion& done)
          {
              sendFeedback (text (args, 0), [done] (bool opened) { done (opened); }, b.feedback);
          } },
        { "checkForUpdates", thenTrue ([] (WebAppBridge& b, AppController&, const Args&) { b.checkForUpdates(); }) },
        { "skipUpdateVersion", thenTrue ([] (WebAppBridge& b, AppController&, const Args& args) { b.updateChecker->skipVersion (text (args, 0)); }) },
        { "getNativeChromeMetrics", [] (WebAppBridge& b, AppController&, const Args&, Completion& done)
          {
              done (makeChromeMetricsObject (b.host.getComponent()));
          } },
        { "requestWindowSize", thenTrue ([] (WebAppBridge& b, AppController&, const Args& args) { b.requestWindowSize (args); }) },
        { "playPreview", [&preview] (WebAppBridge&, AppController&, const Args& args, Completion& done)
          {
              done (preview.playPreview (text (args, 0), laneArgument (args)));
          } },
        { "pausePreview", [&preview] (WebAppBridge&, AppController&, const Args&, Completion& done) { done (preview.pausePreview()); } },
        { "stopPreview", [&preview] (WebAppBridge&, AppController&, const Args& args, Completion& done)
          {
              done (preview.stopPreview (flag (args, 0, true)));
          } },
        { "seekPreview", [&preview] (WebAppBridge&, AppController&, const Args& args, Completion& done)
          {
              done (preview.seekPreview (text (args, 0), number (args, 1, 0.0f)));
          } },
        { "setPreviewLane", [&preview] (WebAppBridge&, AppController&, const Args& args, Completion& done)
          {
              done (preview.setPreviewLane (text (args, 0), laneArgument (args)));
          } },
        { "setLimitPeaks", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setLimitPeaks (flag (args, 0, false)); }) },
        { "setKeepTags", thenTrue ([] (WebAppBridge&, AppController& c, const Args& args) { c.setKeepTags (flag (args, 0, true)); }) },
    };

    NativeFunctionList functions;
    for (const auto& [name, body] : table)
    {
        // An init-capture: clang before 16 cannot capture a structured binding (the fuzz tree's clang 14).
        functions.emplace_back (name, [weak = juce::WeakReference<WebAppBridge> (this), body = body] (const Args& args, Completion done)
        {
            if (auto* bridge = weak.get())
                body (*bridge, bridge->controller, args, done);
            else
                done (juce::var());
        });
    }
    return functions;
}

void WebAppBridge::checkForUpdates()
{
    if (manualCheckRunning)
        return;
    manualCheckRunning = true;
    const auto version = currentApplicationVersion();
    const auto weak = juce::WeakReference<WebAppBridge> (this);
    updateChecker->checkManually (
        version, aliveToken,
        [weak, version] (const UpdateCheckResult& result)
        {
            if (auto* bridge = weak.get())
            {
                const auto kind = updatePromptKind (result);
                bridge->sendHeldEntries();
                sendUpdatePrompt (bridge->page(), kind, version, kind == "available" ? std::optional<UpdateInfo> (result.info) : std::nullopt);
            }
        },
        [weak]
        {
            if (auto* bridge = weak.get())
                bridge->manualCheckRunning = false;
        });
}
