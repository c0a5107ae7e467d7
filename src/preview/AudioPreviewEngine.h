#pragma once

#include "preview/LevelledAudioSource.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/**
    Plays one audio file through an audio output with a fixed gain, optionally followed by the
    true-peak limiter as the levelled copies are written and optionally clamped to full scale, and
    reports its transport state through one callback.

    The gain and the limiter run at the file's own rate ahead of the transport (LevelledAudioSource),
    so that the limited audio is the export's sample for sample where the device runs at that rate;
    the clamp runs after the transport (GainAudioSource, whose own gain stays at unity here).

    Threads: every operation, the timer and the change callback run on the message thread, so
    reports reach the callback there. The device's thread runs the player, the sources and the
    transport; what crosses between the threads is the clip flag and the plan of gain and limiter,
    made on the message thread and handed over without a lock.

    The output device is opened on the first play (or switchTo), not before. By default the
    device manager picks the platform's default output; a caller (a test, a headless tool) can
    supply the device type to use instead. With no device, play and switchTo return false.
*/
class AudioPreviewEngine : public juce::Timer, public juce::ChangeListener
{
public:
    /** Applies a fixed linear gain to its input and optionally clamps to [-1, 1]. */
    class GainAudioSource : public juce::AudioSource
    {
    public:
        ~GainAudioSource() override = default;

        // Message thread, before the device runs the source or while it is detached.
        void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
        void releaseResources() override;

        /** Audio thread: reads the gain and the clip flag once per block; no lock, no allocation. */
        void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

        // Message thread; a new value takes effect at the next block, without a ramp.
        void setInput (juce::AudioSource* source) noexcept { input = source; }
        void setGain (float linearGain) noexcept { gain.store (linearGain, std::memory_order_relaxed); }
        void setClipToUnity (bool shouldClip) noexcept { clipToUnity.store (shouldClip, std::memory_order_relaxed); }
        float getGain() const noexcept { return gain.load (std::memory_order_relaxed); }
        bool getClipToUnity() const noexcept { return clipToUnity.load (std::memory_order_relaxed); }

    private:
        juce::AudioSource* input = nullptr; // not owned: the engine's transport
        std::atomic<float> gain { 1.0f };
        std::atomic<bool> clipToUnity { false };
    };

    /** The transport report, passed by value. */
    struct Snapshot
    {
        juce::String filePath;     // the loaded file, empty when none
        bool playing = false;
        float position = 0.0f;     // normalised 0..1
        double lengthSeconds = 0.0;
    };

    /** Without a device type the device manager uses the platform's default devices. */
    explicit AudioPreviewEngine (std::unique_ptr<juce::AudioIODeviceType> deviceType = {});
    ~AudioPreviewEngine() override;

    /** Replaces the report callback (may be empty). */
    void setTransportCallback (std::function<void (Snapshot)> callback);

    /** No limiter: the gain alone. */
    static constexpr std::optional<double> unlimited {};

    /**
        Opens the device if needed, loads the file (keeping it when already loaded), sets the
        gain (and the limiter, with a ceiling in dBTP), rewinds a file that rests at (or within 1 ms
        of) its end, starts and reports. False, with nothing changed, for a missing or unreadable
        file, no device or after shutdown.
    */
    bool play (const juce::File& file, double gainDb, bool clipToUnity, std::optional<double> limitCeilingDb = unlimited);

    /**
        Loads the file (a different file starts at 0, the same file keeps its position), sets the
        gain and the limiter and keeps the play state. False, with nothing changed, when it cannot.
    */
    bool switchTo (const juce::File& file, double gainDb, bool clipToUnity, std::optional<double> limitCeilingDb = unlimited);

    void pause();
    void stop (bool unload);

    /** Moves to clamp(x, 0, 1) of the length (non-finite as 0); nothing without a loaded file. */
    void seekNormalised (double x);

    /**
        Sets the gain, the limiter (with a ceiling: the gain then the limiter, as the export writes)
        and the clip flag for the following blocks; does not report. The same gain and limiter
        again change nothing; a new limiter takes over at the position, primed, without a jump.
    */
    void setGain (double gainDb, bool clipToUnity, std::optional<double> limitCeilingDb = unlimited);

    /** The full path of the loaded file, empty when none. */
    juce::String currentFile() const { return loadedFile.getFullPathName(); }
    bool isPlaying() const { return transport.isPlaying(); }
    float normalisedPosition() const;

    /** Stops, unloads, closes the device; afterwards play and switchTo refuse and nothing reports. */
    void shutdown();

    /** The linear gain of a level in dB: 10^(0.05·L) in single precision above LevelFloor::silenceDb, else 0. */
    static float gainFromDecibels (double gainDb) noexcept;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    static constexpr int timerIntervalMs = 40;

private:
    static constexpr int outputChannels = 2;

    /** What the installed plan was made for, so that the same request does not prime again. */
    struct PlanRequest
    {
        double gainDb = 0.0;
        std::optional<double> limitCeilingDb;
        bool operator== (const PlanRequest&) const = default;
    };

    bool ensureDeviceOpen();
    bool loadFile (const juce::File& file);
    void unloadFile();
    void publishSnapshot();
    double lengthSeconds() const;
    bool streamFinished() const;

    juce::AudioDeviceManager deviceManager;
    juce::AudioFormatManager formatManager;
    juce::AudioSourcePlayer player;
    LevelledAudioSource levelled; // before the transport, which refers to it until it goes
    juce::AudioTransportSource transport;
    GainAudioSource gainSource;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::optional<PlanRequest> installedPlan; // none after a new file
    juce::File loadedFile;
    double sourceSampleRate = 0.0;
    bool deviceOpen = false;
    bool closing = false;
    std::function<void (Snapshot)> onTransport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPreviewEngine)
};
