#include "preview/LevelledAudioSource.h"

#include "analysis/Decibels.h"

LevelledAudioSource::Plan::Plan (float g) : gain (g) {}

LevelledAudioSource::Plan::Plan (float g, int numChannels, double sampleRate, double ceilingDb)
    : gain (g),
      channels (numChannels),
      scratch (numChannels, primingBlock)
{
    limiter.emplace (numChannels, sampleRate, ceilingDb);
}

LevelledAudioSource::~LevelledAudioSource()
{
    // The owner detaches the source from the audio thread before it goes.
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete active;
}

void LevelledAudioSource::setInput (juce::PositionableAudioSource* source) noexcept
{
    input = source;
    position = 0;
    seekTarget = -1;
    needsPriming = true;
}

void LevelledAudioSource::install (std::unique_ptr<Plan> plan)
{
    collect();
    // Null stands for "nothing pending", so the file as it is travels as a plan of unity gain.
    if (plan == nullptr)
        plan = std::make_unique<Plan> (1.0f);
    delete pending.exchange (plan.release(), std::memory_order_acq_rel);
}

void LevelledAudioSource::collect() noexcept
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void LevelledAudioSource::adoptPendingPlan() noexcept
{
    // The plan let go needs the empty slot; while the message thread has not emptied it, the new
    // plan waits for a later block.
    if (pending.load (std::memory_order_acquire) == nullptr || retired.load (std::memory_order_acquire) != nullptr)
        return;
    if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        retired.store (active, std::memory_order_release);
        active = next;
        needsPriming = true;
    }
}

void LevelledAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void LevelledAudioSource::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void LevelledAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    seekTarget.store (std::max<juce::int64> (0, newPosition));
}

juce::int64 LevelledAudioSource::getNextReadPosition() const
{
    const auto target = seekTarget.load();
    return target >= 0 ? target : position.load();
}

juce::int64 LevelledAudioSource::getTotalLength() const
{
    return input != nullptr ? input->getTotalLength() : 0;
}

void LevelledAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    adoptPendingPlan();
    auto at = position.load();
    if (const auto target = seekTarget.exchange (-1); target >= 0)
    {
        at = target;
        needsPriming = true;
    }
    if (input == nullptr || info.numSamples <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }
    if (active != nullptr && active->limits())
        playLimited (*active, info, at);
    else
        playPlain (info, at);
    // A seek that came meanwhile stays in seekTarget for the next block.
    position.store (at + info.numSamples);
}

void LevelledAudioSource::playPlain (const juce::AudioSourceChannelInfo& info, juce::int64 at) noexcept
{
    if (needsPriming)
    {
        input->setNextReadPosition (at);
        needsPriming = false;
    }
    input->getNextAudioBlock (info);
    // Unity by the export's rule, so the plain lane plays what the copy holds.
    const float gain = active != nullptr ? active->gain : 1.0f;
    if (! isUnityGain (gain))
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (info.buffer->getWritePointer (ch, info.startSample), gain, info.numSamples);
}

void LevelledAudioSource::prime (Plan& plan, juce::int64 at) noexcept
{
    // From far enough back that the look-ahead and the hold at `at` are a whole file's, up to the
    // limiter's delay past it: the next frame out is then frame `at`. The release starts there from
    // no reduction (the copy's may still be recovering from an earlier peak).
    auto& limiter = *plan.limiter;
    limiter.reset();
    // On a group boundary of the whole file's: the limiter works out its gain per group of frames
    // counted from where it starts, and the groups must be the copy's.
    const auto from = std::max<juce::int64> (0, (at - limiter.getPrimingFrames()) / PeakLimiter::groupFrames * PeakLimiter::groupFrames);
    input->setNextReadPosition (from);
    for (auto left = at - from + limiter.getLatencyFrames(); left > 0;)
    {
        const int n = (int) std::min<juce::int64> (left, plan.scratch.getNumSamples());
        input->getNextAudioBlock (juce::AudioSourceChannelInfo (&plan.scratch, 0, n));
        if (! isUnityGain (plan.gain))
            plan.scratch.applyGain (0, n, plan.gain);
        limiter.process (plan.scratch.getArrayOfWritePointers(), n);
        left -= n;
    }
    // Cut in: the first frames read start abruptly, which the release would carry to `at`. From the
    // file's start the priming is the copy's own beginning and stays as it is.
    if (from > 0)
        limiter.restartRelease();
}

void LevelledAudioSource::playLimited (Plan& plan, const juce::AudioSourceChannelInfo& info, juce::int64 at) noexcept
{
    if (needsPriming)
    {
        prime (plan, at);
        needsPriming = false;
    }
    input->getNextAudioBlock (info);

    // The plan's channels are the device buffer's; one it lacks (a mono device) is a copy of its
    // last in the scratch buffer, and one past the plan's is silent: nothing unlimited is heard.
    auto& buffer = *info.buffer;
    const int deviceChannels = buffer.getNumChannels();
    if (deviceChannels == 0)
        return;
    for (int ch = plan.channels; ch < deviceChannels; ++ch)
        buffer.clear (ch, info.startSample, info.numSamples);
    for (int start = 0; start < info.numSamples; start += plan.scratch.getNumSamples())
    {
        const int n = std::min (plan.scratch.getNumSamples(), info.numSamples - start);
        float* channels[PeakLimiter::maxChannels] {};
        for (int ch = 0; ch < plan.channels; ++ch)
        {
            if (ch < deviceChannels)
                channels[ch] = buffer.getWritePointer (ch, info.startSample + start);
            else
                juce::FloatVectorOperations::copy (channels[ch] = plan.scratch.getWritePointer (ch), channels[ch - 1], n);
        }
        // As the levelled copy: the gain (left out when it is unity), then the limiter.
        if (! isUnityGain (plan.gain))
            for (int ch = 0; ch < plan.channels; ++ch)
                juce::FloatVectorOperations::multiply (channels[ch], plan.gain, n);
        plan.limiter->process (channels, n);
    }
}
