/*
 * Replaces the program's global allocation operators with counting ones and uses them to show that
 * the preview's audio path renders without touching the heap. A test opens an AllocationCount
 * scope around the calls it measures; the scope resets one shared counter and sets a flag of its
 * own thread, and the operators add to the counter while that flag is set. The gain source is
 * tried on constant input, without an input and as a forwarder, then inside the full chain from
 * player to file reader. Buffers, plans and sources allocate, so they are built outside the
 * counted scopes.
 */
#include "preview/Preview.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every global allocation of this test program passes through here; only those made on a thread
// that is counting, between start and stop, are counted.
namespace
{
std::atomic<int> allocations { 0 };
// Off at the start of each new thread, and needs no synchronisation since no other thread sees it.
thread_local bool counting = false;

// Returns null on failure; the operators below decide whether that becomes an exception.
void* allocate (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc may answer a request for 0 bytes with null, which operator new would take for a
    // failure and throw.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t> (alignment);
    // The size is rounded up to a multiple of the alignment, as C's aligned_alloc was specified to
    // need: 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
    return std::aligned_alloc (a, (size + a - 1) / a * a);
}

/** Counts the allocations the calling thread makes while it lives. */
struct AllocationCount
{
    AllocationCount()
    {
        // The counter is shared, so two scopes must not overlap: an inner one would zero the outer
        // one's count, and its destructor would end the counting for both.
        allocations = 0;
        counting = true;
    }
    ~AllocationCount() { counting = false; }
    int made() const { return allocations.load(); }
};
} // namespace

void* operator new (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
// The array form goes through the single one, so a request is counted once.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)
{
    if (auto* p = allocateAligned (size, a))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t a) { return operator new (size, a); }
// Memory from malloc and from aligned_alloc both goes back through free, so the delete forms can
// share one body. They have to be replaced together with the new forms, or memory would go back to
// a different allocator.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
/** Fills the requested region of channel c with values[c]. */
struct ConstantSource : juce::AudioSource
{
    // Needs one value for each channel of the buffers it will fill: the index below is not
    // checked.
    explicit ConstantSource (std::vector<float> v) : values (std::move (v)) {}
    void prepareToPlay (int, double) override { ++prepared; }
    void releaseResources() override { ++released; }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // The empty region at sample 64 of a 64-sample buffer ends here, before a write pointer is
        // asked for at an index past the last sample.
        if (info.numSamples <= 0)
            return;
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), values[(size_t) c], info.numSamples);
    }
    std::vector<float> values;
    int prepared = 0, released = 0;
};

// Outside the range of every expected output, so a sample that was written by mistake, or missed,
// shows.
constexpr float untouched = 9.0f;
} // namespace

TEST (PreviewGainSourceTest, AppliesTheGainAndClampsOnlyTheRequestedRegionWithoutAllocating)
{
    struct Case
    {
        float gain;
        bool clip;
        float left, right;   // input
        float outLeft, outRight;
    };
    // The clamp comes after the gain: 1.5 at gain 0.5 gives 0.75, where clamping first would give
    // 0.5. The rows with 2.0 and clipping reach both limits, as 0.85 * 2 = 1.7 becomes 1.0 and
    // -1.7 becomes -1.0, while 0.6 passes unchanged.
    const Case cases[] = {
        { 1.0f, false, 0.85f, -0.3f, 0.85f, -0.3f },
        { 0.0f, false, 0.85f, -0.3f, 0.0f, 0.0f },
        { 2.0f, false, 0.85f, -0.3f, 1.7f, -0.6f },
        { 2.0f, true, 0.85f, -0.3f, 1.0f, -0.6f },
        { 2.0f, true, -0.85f, 0.3f, -1.0f, 0.6f },
        { 0.5f, true, 1.5f, -3.0f, 0.75f, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gain " << c.gain << ", clip " << c.clip);
        ConstantSource input ({ c.left, c.right });
        AudioPreviewEngine::GainAudioSource gain;
        gain.setInput (&input);
        gain.setGain (c.gain);
        gain.setClipToUnity (c.clip);

        juce::AudioBuffer<float> buffer (2, 64);
        // The whole buffer, a part in the middle, the last sample alone, and nothing at the very
        // end.
        for (const auto [start, length] : { std::pair { 0, 64 }, std::pair { 8, 40 }, std::pair { 63, 1 }, std::pair { 64, 0 } })
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), untouched, 64);
            const juce::AudioSourceChannelInfo info (&buffer, start, length);
            {
                AllocationCount count;
                gain.getNextAudioBlock (info);
                // made() is evaluated before the assertion does its own work, so what the test
                // library allocates is not in the number.
                EXPECT_EQ (count.made(), 0);
            }
            for (int i = 0; i < 64; ++i)
            {
                const bool inside = i >= start && i < start + length;
                ASSERT_FLOAT_EQ (buffer.getSample (0, i), inside ? c.outLeft : untouched) << i;
                ASSERT_FLOAT_EQ (buffer.getSample (1, i), inside ? c.outRight : untouched) << i;
            }
        }
    }
}

TEST (PreviewGainSourceTest, WithoutAnInputTheRegionIsCleared)
{
    AudioPreviewEngine::GainAudioSource gain;
    gain.prepareToPlay (256, 44100.0); // nothing to forward to
    juce::AudioBuffer<float> buffer (2, 16);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), untouched, 16);
    gain.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 4, 8));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (buffer.getSample (1, i), i >= 4 && i < 12 ? 0.0f : untouched) << i;
}

TEST (PreviewGainSourceTest, ForwardsPrepareAndReleaseToItsInput)
{
    ConstantSource input ({ 0.0f, 0.0f });
    AudioPreviewEngine::GainAudioSource gain;
    gain.setInput (&input);
    gain.prepareToPlay (512, 48000.0);
    gain.releaseResources();
    EXPECT_EQ (input.prepared, 1);
    EXPECT_EQ (input.released, 1);
    // The gain was not set here, so these are the defaults, and preparing and releasing leave them
    // alone.
    EXPECT_EQ (gain.getGain(), 1.0f);
    EXPECT_FALSE (gain.getClipToUnity());
}

// The chain the engine builds, driven the way the device drives it: the player's device callback,
// the gain source, the transport, the levelled source with the limiter and a file reader, block
// after block in the middle of a file, through seeks and a new plan taken over on the way.
TEST (PreviewGainSourceTest, TheDeviceCallbackPathAllocatesNothing)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempFolder temp;
    const auto f = temp.file ("tone.wav");
    ASSERT_TRUE (writeAudioFile (f, sine (2, 44100.0, 3.0, 440.0, 0.6), 44100.0, 24));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* reader = formats.createReaderFor (f);
    ASSERT_NE (reader, nullptr);
    // The reader source owns the reader from here on and deletes it; the raw pointer stays good
    // for sampleRate as long as readerSource lives.
    juce::AudioFormatReaderSource readerSource (reader, true);
    LevelledAudioSource levelled;
    levelled.setInput (&readerSource);
    juce::AudioTransportSource transport;
    AudioPreviewEngine::GainAudioSource gain;
    gain.setInput (&transport);
    juce::AudioSourcePlayer player;
    player.setSource (&gain);

    constexpr int block = 256;
    // At 44100 the file's rate equals the device's; at 48000 the transport has to resample by
    // 44100 / 48000 = 0.91875.
    for (const double deviceRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (deviceRate);
        player.prepareToPlay (deviceRate, block);
        // No read-ahead and no background thread: reading and limiting happen inside the callback,
        // on the thread that is being counted. The player was prepared first, so the transport
        // already knows the device rate.
        transport.setSource (&levelled, 0, nullptr, reader->sampleRate);
        transport.start();
        gain.setClipToUnity (true);

        juce::AudioBuffer<float> device (2, block);
        float* outs[2] = { device.getWritePointer (0), device.getWritePointer (1) };
        float peak = 0.0f;
        // After the seek the position gets no further than 30000 + 200 * 256 = 81200 of the file's
        // 132300 frames, so the transport does not run out of file and stop.
        auto playBlocks = [&] (int count) {
            AllocationCount allocations;
            for (int i = 0; i < count; ++i)
            {
                player.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, block, {});
                // The first block may still end with frames the transport's resampler holds from
                // the plan before.
                if (i > 0)
                    peak = juce::jmax (peak, device.getMagnitude (0, block));
            }
            transport.setNextReadPosition (30000); // a seek: primed at the next block
            for (int i = 0; i < count; ++i)
                player.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, block, {});
            EXPECT_EQ (allocations.made(), 0);
        };
        // Twice the sine's 0.6 is over full scale: clamped without the limiter, under the ceiling with it.
        levelled.install (std::make_unique<LevelledAudioSource::Plan> (2.0f));
        playBlocks (100);
        EXPECT_FLOAT_EQ (peak, 1.0f);
        // The peak is a running maximum, so the 1.0 of the first plan would hide what the limiter
        // does.
        peak = 0.0f;
        levelled.install (std::make_unique<LevelledAudioSource::Plan> (2.0f, 2, reader->sampleRate, -3.0));
        playBlocks (100);
        // The -3 dB ceiling is 10^(-3/20) = 0.708. The upper bound shows that it holds, the lower
        // one that the tone is not reduced much further than it needs.
        EXPECT_LT (peak, 0.71f);
        EXPECT_GT (peak, 0.69f);
        EXPECT_TRUE (transport.isPlaying());
        transport.setSource (nullptr); // stop() would wait for a device thread that is not there
        player.audioDeviceStopped();
    }
    player.setSource (nullptr);
}
