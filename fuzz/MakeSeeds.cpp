// Writes the fuzz targets' seed corpora from generated fixtures: fuzz_make_seeds <folder> makes
// <folder>/<target>/<seed> for every target. Audio comes from the test fixtures' writers (MP3 through
// lame, when it is installed); the other seeds are what the program itself writes and reads.

#include "support/TestAudio.h"

#include "settings/Settings.h"
#include "update/Update.h"
#include "webview/NativeCallRouter.h"
#include "webview/PageScripts.h"
#include "webview/WireFormat.h"

#include <cstdio>

namespace
{
void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
        std::fprintf (stderr, "cannot write seed %s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
}

void writeSeed (const juce::File& folder, const juce::String& name, const std::string& bytes)
{
    writeSeed (folder, name, juce::MemoryBlock (bytes.data(), bytes.size()));
}

void copySeed (const juce::File& folder, const juce::String& name, const juce::File& source)
{
    juce::MemoryBlock bytes;
    if (source.loadFileAsData (bytes))
        writeSeed (folder, name, bytes);
}

struct AudioSeed
{
    const char* name;
    int channels;
    double sampleRate;
    double seconds;
    int bits;
};

// Short files: a seed's size bounds what the fuzzer tries, and small inputs run fast.
constexpr AudioSeed audioSeeds[] = {
    { "mono-8k-16", 1, 8000.0, 0.05, 16 },
    { "stereo-44k-24", 2, 44100.0, 0.02, 24 },
    { "stereo-48k-short", 2, 48000.0, 0.002, 16 },
};

void makeAudioSeeds (const juce::File& out, const juce::File& work)
{
    for (const auto& seed : audioSeeds)
    {
        const auto signal = sine (seed.channels, seed.sampleRate, seed.seconds, 997.0, 0.5);
        for (const auto* format : { "wav", "aiff", "flac", "ogg" })
        {
            const auto file = work.getChildFile (juce::String (seed.name) + "." + format);
            if (writeAudioFile (file, signal, seed.sampleRate, seed.bits))
                copySeed (out.getChildFile (juce::String ("measure_") + format), file.getFileName(), file);
        }
    }

    const auto floatWav = work.getChildFile ("float.wav");
    if (writeAudioFile (floatWav, sine (2, 22050.0, 0.02, 440.0, 0.9), 22050.0, 32))
        copySeed (out.getChildFile ("measure_wav"), floatWav.getFileName(), floatWav);
    const auto silentAiff = work.getChildFile ("silent.aiff");
    if (writeAudioFile (silentAiff, silence (1, 400), 16000.0, 16))
        copySeed (out.getChildFile ("measure_aiff"), silentAiff.getFileName(), silentAiff);

    // MP3: encoded by lame from a WAV fixture, with and without its Xing/LAME header.
    for (const auto& [name, extraArgument] : { std::pair { "lame-tag", "-b64" }, std::pair { "no-tag", "-t" } })
    {
        const auto source = work.getChildFile ("mono-8k-16.wav");
        const auto mp3 = work.getChildFile (juce::String (name) + ".mp3");
        juce::ChildProcess lame;
        if (! lame.start (juce::StringArray { "lame", "--quiet", extraArgument, source.getFullPathName(), mp3.getFullPathName() })
            || ! lame.waitForProcessToFinish (30000) || lame.getExitCode() != 0)
        {
            std::fprintf (stderr, "lame is missing or failed: no MP3 seed %s\n", name);
            continue;
        }
        copySeed (out.getChildFile ("measure_mp3"), mp3.getFileName(), mp3);
    }
}

void makeSettingsSeeds (const juce::File& out, const juce::File& work)
{
    AppSettings changed;
    changed.targetMode = TargetMode::lufs;
    changed.targetLufs = -16.0f;
    changed.customTargetsLufs = { -9.5f, -31.0f };
    changed.outputDirectory = juce::String (juce::CharPointer_UTF8 ("/home/user/\xe9\x9f\xb3\xe4\xb9\x90/out"));
    changed.exportFormat = ExportFormat::flac;
    changed.uiLanguage = AppSettings::languageEnglish;

    int n = 0;
    for (const auto& settings : { AppSettings(), changed })
    {
        const SettingsStore store (work.getChildFile ("settings-" + juce::String (++n)));
        store.save (settings);
        copySeed (out.getChildFile ("settings_file"), "settings-" + juce::String (n), store.settingsFile());
    }
}

void makeUpdateSeeds (const juce::File& out, const juce::File& work)
{
    const UpdatePreferences preferences (work.getChildFile ("update"));
    preferences.saveSkippedVersion ("v1.2.3");
    copySeed (out.getChildFile ("update_preferences"), "skipped", preferences.getFile());
    writeSeed (out.getChildFile ("update_preferences"), "other-keys", std::string (R"({"skippedVersion": 7, "x": [null]})"));

    const std::string releases[] = {
        R"({"version": "v0.9.0", "download_url_linux": "https://dl.sonalto.example/v1/release/download/0.9.0/linux",
            "download_url": "https://sonalto.example/sonalto_0.9.0_amd64.deb", "user_release_notes": "- **Faster** export\n> `fix`"})",
        R"({"version": "1.0.0-beta.1", "downloadUrl": "https://elsewhere.example/sonalto.AppImage",
            "body": "intro <!-- client -->\n# New\n* one\n<!-- /client --> rest"})",
        R"({"version": " V2 ", "release_notes": "<!-- client -->only this<!-- /client -->", "downloadUrlLinux": ""})",
    };
    for (int i = 0; i < (int) std::size (releases); ++i)
        writeSeed (out.getChildFile ("release_description"), "release-" + juce::String (i), releases[i]);
}

void makeNativeArgumentSeeds (const juce::File& out)
{
    const std::string lists[] = { "[]", R"(["/home/user/a.wav", " /b c.flac ", ""])", R"([-16.5, true, "3rd", null, {"k": [1]}])",
                                  R"([1e308, -1e308, 0.5, 2.5, "  -2147483649x"])", R"("a single text")" };
    for (int i = 0; i < (int) std::size (lists); ++i)
        writeSeed (out.getChildFile ("native_arguments"), "params-" + juce::String (i), lists[i]);
}

void makeResourceSeeds (const juce::File& out)
{
    for (const auto* path : { "", "index.html", "assets/app.js?v=3#x", "fonts/a%20b.woff2", "../secret.txt",
                              "assets/out/target.js", "assets/../../ui-old/index.html", "/etc/passwd" })
        writeSeed (out.getChildFile ("resource_path"), juce::String::toHexString (juce::String (path).hashCode()),
                   std::string (PageScripts::root) + path);
}

std::string stream (std::initializer_list<HelperMessage> messages)
{
    std::string bytes;
    for (const auto& m : messages)
        bytes += encodeHelperMessage (m);
    return bytes;
}

void makeHelperSeeds (const juce::File& out)
{
    using T = HelperMessageType;
    const auto uri = std::string (PageScripts::root) + "index.html";
    auto invoke = [] (const char* name, const char* params)
    {
        return juce::String ("{\"name\":\"") + NativeCallRouter::invokeEvent + "\",\"document\":\"d1\",\"payload\":"
             + "{\"name\":\"" + name + "\",\"params\":" + params + ",\"resultId\":7}}";
    };
    const auto host = out.getChildFile ("helper_messages_host");
    writeSeed (host, "start", stream ({ makeHelperMessage (T::ready, 4194311, 1), makeHelperMessage (T::pageCommitted, 1, uri),
                                        makeHelperMessage (T::pageLoaded, 1, uri) }));
    writeSeed (host, "calls", stream ({ makeHelperMessage (T::pageMessage, 1, uri, invoke ("echo", "[1,\"a\",null]").toStdString()),
                                        makeHelperMessage (T::pageMessage, 1, uri, invoke ("twice", "{}").toStdString()),
                                        makeHelperMessage (T::pageMessage, 1, uri, invoke ("forgets", "2").toStdString()),
                                        makeHelperMessage (T::pageMessage, 1, uri, invoke ("throws", "[]").toStdString()),
                                        makeHelperMessage (T::pageMessage, 1, uri, R"({"name":"event","payload":{"a":[1.5e3]}})") }));
    writeSeed (host, "resources", stream ({ makeHelperMessage (T::resourceRequest, 3, uri + "?q#f"),
                                            makeHelperMessage (T::evaluateResult, 1, "ok", "{\"x\":1}"),
                                            makeHelperMessage (T::evaluateResult, 2, "exception", "boom") }));
    writeSeed (host, "drags", stream ({ makeHelperMessage (T::dragEnter, 1, "/a/b.wav", "/c"), makeHelperMessage (T::dragLeave, 1),
                                        makeHelperMessage (T::drop, 2, "/a/b.wav"), makeHelperMessage (T::externalLink, "https://x.example"),
                                        makeHelperMessage (T::pageFailed, 1, uri, "error") }));

    const auto helper = out.getChildFile ("helper_messages_helper");
    auto configure = makeHelperMessage (T::configure, PageScripts::scheme, PageScripts::root, "/tmp/data", "#1e1e2aff", true, 1.25,
                                        "", "window.x = 1;", HelperProtocol::bridgeWorld, "relay();");
    writeSeed (helper, "configure", stream ({ configure, makeHelperMessage (T::loadUrl, uri), makeHelperMessage (T::setZoom, 1.5),
                                              makeHelperMessage (T::setBackground, "#ffffff80") }));
    writeSeed (helper, "overlay", stream ({ makeHelperMessage (T::showOverlay, 1, 10, 20, 200, 100, true, 2, 2, std::string (16, '\x7f')),
                                            makeHelperMessage (T::hideOverlay, 1), makeHelperMessage (T::dragAnswer, 3, true) }));
    writeSeed (helper, "calls", stream ({ makeHelperMessage (T::evaluate, 5, "1 + 1"),
                                          makeHelperMessage (T::resourceReply, 3, 200, "text/html", "<p>hi</p>"),
                                          makeHelperMessage (T::quit) }));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_make_seeds <folder>\n");
        return 2;
    }
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const TempFolder work;

    makeAudioSeeds (out, work.path());
    makeSettingsSeeds (out, work.path());
    makeUpdateSeeds (out, work.path());
    makeResourceSeeds (out);
    makeNativeArgumentSeeds (out);
    makeHelperSeeds (out);
    return 0;
}
