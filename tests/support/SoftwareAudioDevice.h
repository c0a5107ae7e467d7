#pragma once

// An audio device without hardware, for tests: its device pulls blocks from the callback on a
// thread of its own at the device's rate (optionally faster than real time) and keeps what
// comes out, so that code which plays audio runs through its real device path on machines
// without a sound card.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <mutex>
#include <vector>

/** How the software device behaves. */
struct SoftwareDeviceOptions
{
    double sampleRate = 44100.0;
    int blockSize = 256;
    double speed = 4.0;             // blocks are pulled this many times faster than real time
    bool hasDevice = true;          // false: the type lists no device at all
    juce::String openError;         // non-empty: opening the device fails with this text
    int maxCapturedFrames = 1 << 20; // per channel; later frames are counted, not kept
};

/**
    What the device has played, shared between the test and the device (which the device
    manager owns). The device thread appends; the test thread reads. Thread-safe.
*/
class SoftwareAudioOutput
{
public:
    explicit SoftwareAudioOutput (int maxFrames);

    /** Device thread: one block of output channels. */
    void append (const float* const* channels, int numChannels, int numFrames);

    juce::int64 framesPlayed() const;
    int blocksPlayed() const;

    /** Waits (polling, bounded) until at least `count` more blocks than `afterBlocks` were played. */
    bool waitForBlocks (int afterBlocks, int count, int timeoutMs = 5000) const;

    /** Largest |sample| of any channel in frames [from, framesPlayed()). */
    float peakFrom (juce::int64 fromFrame) const;

    /** The kept samples of one channel from a frame on. */
    std::vector<float> channelFrom (int channel, juce::int64 fromFrame) const;

    /** Whether the device is running a callback now (between start and stop). */
    bool isRunning() const;
    void setRunning (bool);

private:
    mutable std::mutex lock;
    int maxFrames;
    std::vector<std::vector<float>> kept { 2 };
    juce::int64 frames = 0;
    int blocks = 0;
    bool running = false;
};

/** The device type to hand to code that takes an audio device type. */
class SoftwareAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* deviceName = "Software Output";

    SoftwareAudioDeviceType (SoftwareDeviceOptions, std::shared_ptr<SoftwareAudioOutput>);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    SoftwareDeviceOptions options;
    std::shared_ptr<SoftwareAudioOutput> output;
};

/** A type and the output it plays into, made together. */
struct SoftwareDevice
{
    explicit SoftwareDevice (SoftwareDeviceOptions options = {});

    /** A fresh type for one device manager (each manager owns its type). */
    std::unique_ptr<juce::AudioIODeviceType> makeType() const;

    SoftwareDeviceOptions options;
    std::shared_ptr<SoftwareAudioOutput> output;
};
