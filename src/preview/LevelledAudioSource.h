#pragma once

#include "analysis/PeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <optional>

/**
    Between the file's reader and the transport, at the file's own rate: the file through a gain,
    or through the gain and then the true-peak limiter, as the levelled copy is written, lined up
    with the file's position. With the limiter it reads the limiter's delay ahead, and after a seek
    or a new plan it primes the limiter with the frames before the position (the look-ahead and the
    hold then see what they see in a copy written from the start; the release starts from no
    reduction), so that the audio stays where the position and the "before" lane are.

    Threads: setInput, install and collect on the message thread, setNextReadPosition there or
    wherever the transport calls it; the audio thread runs getNextAudioBlock. A plan is made on the
    message thread and handed over through an atomic pointer; the audio thread never allocates,
    frees or locks: the plan it lets go waits in a slot until the message thread frees it.
*/
class LevelledAudioSource : public juce::PositionableAudioSource
{
public:
    /** What to play; made on the message thread, then owned by the source. */
    class Plan
    {
    public:
        /** The gain alone (linear). */
        explicit Plan (float gain);
        /** The gain, then the limiter over `channels` channels at the file's rate. */
        Plan (float gain, int channels, double sampleRate, double ceilingDb);

        bool limits() const noexcept { return limiter.has_value(); }

    private:
        friend class LevelledAudioSource;
        static constexpr int primingBlock = 1024;

        float gain = 1.0f;
        int channels = 0;
        std::optional<PeakLimiter> limiter;
        juce::AudioBuffer<float> scratch; // priming reads, and channels the device buffer lacks
    };

    LevelledAudioSource() = default;
    ~LevelledAudioSource() override;

    /** Message thread, while the transport does not run this source: the file's reader source (not
        owned), read from its start. */
    void setInput (juce::PositionableAudioSource* source) noexcept;

    /** Message thread: the plan for the following blocks (null: the file as it is). A plan the audio
        thread has not taken yet is replaced. */
    void install (std::unique_ptr<Plan> plan);

    /** Message thread: frees a plan the audio thread has let go. */
    void collect() noexcept;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** Any thread: the next frame to play moves there; the audio follows at its next block. */
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

private:
    void adoptPendingPlan() noexcept;
    void prime (Plan& plan, juce::int64 at) noexcept;
    void playPlain (const juce::AudioSourceChannelInfo& info, juce::int64 at) noexcept;
    void playLimited (Plan& plan, const juce::AudioSourceChannelInfo& info, juce::int64 at) noexcept;

    juce::PositionableAudioSource* input = nullptr;
    Plan* active = nullptr; // the audio thread's; null: the file as it is
    std::atomic<Plan*> pending { nullptr };
    std::atomic<Plan*> retired { nullptr };
    std::atomic<juce::int64> position { 0 }; // the next frame out
    std::atomic<juce::int64> seekTarget { -1 };
    bool needsPriming = true; // the audio thread's: the input's position must be set again
};
