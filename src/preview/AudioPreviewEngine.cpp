#include "preview/AudioPreviewEngine.h"

#include "analysis/Decibels.h"
#include "batch/LevelFloor.h"

#include <sys/stat.h>

#include <cmath>

AudioPreviewEngine::AudioPreviewEngine (std::unique_ptr<juce::AudioIODeviceType> deviceType)
{
    // A type added before the first scan is the only one the manager will use.
    if (deviceType != nullptr)
        deviceManager.addAudioDeviceType (std::move (deviceType));

    formatManager.registerBasicFormats();
    gainSource.setInput (&transport);
    player.setSource (&gainSource);
    transport.addChangeListener (this);
}

AudioPreviewEngine::~AudioPreviewEngine()
{
    shutdown();
}

void AudioPreviewEngine::setTransportCallback (std::function<void (Snapshot)> callback)
{
    onTransport = std::move (callback);
}

float AudioPreviewEngine::gainFromDecibels (double gainDb) noexcept
{
    const auto level = static_cast<float> (gainDb);
    if (! (level > (float) LevelFloor::silenceDb))
        return 0.0f;
    // An overflowing level must not reach the device as an infinite gain.
    const auto gain = std::pow (10.0f, 0.05f * level);
    return std::isfinite (gain) ? gain : 0.0f;
}

bool AudioPreviewEngine::ensureDeviceOpen()
{
    if (closing)
        return false;
    if (deviceOpen)
        return true;

    // The error text is not shown; "no device at all" comes back as no error and no device.
    const auto error = deviceManager.initialiseWithDefaultDevices (0, outputChannels);
    if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
    {
        deviceManager.closeAudioDevice();
        return false;
    }

    deviceManager.addAudioCallback (&player);
    deviceOpen = true;
    return true;
}

bool AudioPreviewEngine::loadFile (const juce::File& file)
{
    // Opening a FIFO or a device named like audio would block the message thread for good.
    struct stat info {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    if (readerSource != nullptr && file == loadedFile)
        return true;

    // The new reader is opened before the old one is let go, so that a file that cannot be
    // read leaves the loaded file, its position and its play state as they were.
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return false;
    const auto rate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    source->setLooping (false);

    transport.stop();
    transport.setSource (nullptr);
    readerSource = std::move (source);
    levelled.setInput (readerSource.get());
    installedPlan.reset(); // the next setGain makes the plan for this file's rate
    // No read-ahead; correcting for the file's own rate plays it at its speed on any device rate.
    transport.setSource (&levelled, 0, nullptr, rate);
    loadedFile = file;
    sourceSampleRate = rate;
    return true;
}

void AudioPreviewEngine::unloadFile()
{
    transport.setSource (nullptr);
    levelled.setInput (nullptr);
    readerSource.reset();
    installedPlan.reset();
    loadedFile = juce::File();
    sourceSampleRate = 0.0;
}

bool AudioPreviewEngine::play (const juce::File& file, double gainDb, bool clipToUnity, std::optional<double> limitCeilingDb)
{
    if (closing || ! ensureDeviceOpen() || ! loadFile (file))
        return false;

    setGain (gainDb, clipToUnity, limitCeilingDb);
    if (streamFinished() || transport.getCurrentPosition() >= transport.getLengthInSeconds() - 0.001)
        transport.setNextReadPosition (0);

    transport.start();
    startTimer (timerIntervalMs);
    publishSnapshot();
    return true;
}

bool AudioPreviewEngine::switchTo (const juce::File& file, double gainDb, bool clipToUnity, std::optional<double> limitCeilingDb)
{
    if (closing || ! ensureDeviceOpen())
        return false;

    const bool wasPlaying = transport.isPlaying();
    if (! loadFile (file))
        return false;

    setGain (gainDb, clipToUnity, limitCeilingDb);
    if (wasPlaying)
        transport.start();
    else
        transport.stop();
    publishSnapshot();
    return true;
}

void AudioPreviewEngine::pause()
{
    if (! transport.isPlaying())
        return;
    transport.stop();
    stopTimer();
    publishSnapshot();
}

void AudioPreviewEngine::stop (bool unload)
{
    transport.stop();
    stopTimer();
    if (unload)
        unloadFile();
    publishSnapshot();
}

void AudioPreviewEngine::seekNormalised (double x)
{
    if (readerSource == nullptr || ! (transport.getLengthInSeconds() > 0.0))
        return;

    const auto fraction = std::isfinite (x) ? juce::jlimit (0.0, 1.0, x) : 0.0;
    // In samples, so that 1 lands exactly on the end.
    transport.setNextReadPosition (static_cast<juce::int64> (std::llround (fraction * static_cast<double> (transport.getTotalLength()))));
    publishSnapshot();
}

void AudioPreviewEngine::setGain (double gainDb, bool clipToUnity, std::optional<double> limitCeilingDb)
{
    gainSource.setClipToUnity (clipToUnity);
    if (! (sourceSampleRate > 0.0))
        return; // no file: the next load asks again
    const PlanRequest request { gainDb, limitCeilingDb };
    if (installedPlan == request)
        return;
    // The gain travels in one plan with the limiter, so that no block hears one without the other.
    // With the limiter the gain is the export's (decibelsToGain), without it the preview's own.
    levelled.install (limitCeilingDb.has_value()
                          ? std::make_unique<LevelledAudioSource::Plan> ((float) decibelsToGain (gainDb), outputChannels,
                                                                         sourceSampleRate, *limitCeilingDb)
                          : std::make_unique<LevelledAudioSource::Plan> (gainFromDecibels (gainDb)));
    installedPlan = request;
}

float AudioPreviewEngine::normalisedPosition() const
{
    if (readerSource == nullptr || ! (sourceSampleRate > 0.0))
        return 0.0f;
    const auto length = transport.getLengthInSeconds();
    if (! (length > 0.0))
        return 0.0f;
    return static_cast<float> (juce::jlimit (0.0, 1.0, transport.getCurrentPosition() / length));
}

bool AudioPreviewEngine::streamFinished() const
{
    // Read through the transport's locked accessors: its own hasStreamFinished() reads the
    // reader's position without the lock while the device thread moves it.
    return readerSource != nullptr && transport.getNextReadPosition() > transport.getTotalLength();
}

double AudioPreviewEngine::lengthSeconds() const
{
    if (readerSource == nullptr || ! (sourceSampleRate > 0.0))
        return 0.0;
    return static_cast<double> (readerSource->getTotalLength()) / sourceSampleRate;
}

void AudioPreviewEngine::timerCallback()
{
    levelled.collect(); // a plan the audio thread has let go
    // A finished file rests at its end, so the next play rewinds it.
    if (streamFinished())
    {
        transport.stop();
        stopTimer();
        transport.setNextReadPosition (transport.getTotalLength());
    }
    publishSnapshot();
}

void AudioPreviewEngine::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &transport)
        publishSnapshot();
}

void AudioPreviewEngine::publishSnapshot()
{
    if (! onTransport || closing)
        return;

    Snapshot snapshot;
    snapshot.filePath = currentFile();
    snapshot.playing = transport.isPlaying();
    snapshot.position = normalisedPosition();
    snapshot.lengthSeconds = lengthSeconds();
    // A copy, so that a callback that replaces itself does not destroy what is running.
    auto callback = onTransport;
    callback (std::move (snapshot));
}

void AudioPreviewEngine::shutdown()
{
    closing = true;
    stopTimer();
    onTransport = nullptr;

    transport.stop();
    unloadFile();

    player.setSource (nullptr); // under the player's own lock
    if (deviceOpen)
    {
        deviceManager.removeAudioCallback (&player);
        deviceManager.closeAudioDevice();
        deviceOpen = false;
    }
    transport.removeChangeListener (this);
}
