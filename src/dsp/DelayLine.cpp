/*
 * Multi-channel delay line: each channel has a ring of samples with four guard samples in front
 * and a reader that fetches fractionally delayed samples through vector ring reads. process reads
 * the delayed signal, mixes it with the input and feedback, writes the mix into the ring and hands
 * back the delayed signal, or the mix when writing is off. gather and runChunk drive the rings of
 * several lines in lockstep through one vector call, which needs every ring and reader in the set
 * at the same positions. prepare has to run first: without rings, process, write and gather do
 * nothing.
 */
#include "dsp/DelayLine.h"

#include "dsp/BufferFunctions.h"
#include "dsp/DSPKernel.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// The work buffers and the reader ramp are sized to one kernel block; these checks keep the two
// sizes in step.
static_assert (DelayLine::capacity == DSPKernel::maximumBlockSize, "buffers bound a kernel block");
static_assert (DelayReader::capacity == DSPKernel::maximumBlockSize, "buffers bound a kernel block");

// ---------------------------------------------------------------------------

int DelayRing::lengthFor (float sampleRate, float maxDelayMs)
{
    // Example: 48000 Hz and 10 ms give 480, already a multiple of four, so the ring is 544
    // samples; a product below 1 gives 1, rounded up to 4, then 68.
    const float product = sampleRate * maxDelayMs * 0.001f;
    // Capped far above any real use so that the conversion stays defined.
    int h0 = product >= 1.0f ? static_cast<int> (std::min (product, 1.0e8f)) : 1;
    h0 = (h0 + 3) / 4 * 4;
    return h0 + 64;
}

DelayReader::DelayReader() : ramp (capacity)
{
    // The ramp descends by one per sample from 64: 64, 63, 62 and so on.
    for (size_t n = 0; n < capacity; ++n)
        ramp[n] = 64.0f - static_cast<float> (n);
}

// ---------------------------------------------------------------------------

DelayLine::DelayLine (float maxDelay)
    : maxDelayMs (maxDelay),
      delayedBuffer (capacity, 0.0f),
      workBuffer (capacity, 0.0f)
{
}

DelayLine::~DelayLine() = default;

void DelayLine::prepare (int newChannelCount, double newSampleRate)
{
    ProcessBlock::prepare (newChannelCount, newSampleRate);

    const size_t channels = newChannelCount > 0 ? static_cast<size_t> (newChannelCount) : 0;
    const float rate = static_cast<float> (newSampleRate);

    std::vector<DelayRing> newRings (channels);
    for (auto& ring : newRings)
    {
        ring.sampleRate = rate;
        ring.maxDelayMs = maxDelayMs;
        ring.ringLength = DelayRing::lengthFor (rate, maxDelayMs);
        // The four extra samples hold a copy of the ring's last four, so the ring proper occupies
        // indices 4 to ringLength + 3 and writing starts at 4.
        ring.allocatedLength = ring.ringLength + 4;
        ring.storage.assign (static_cast<size_t> (ring.allocatedLength), 0.0f);
        ring.writeIndex = 4;
        ring.allocated = true;
    }

    std::vector<DelayReader> newReaders (channels);
    for (auto& reader : newReaders)
    {
        reader.sampleRate = rate;
        // Counter and write index both start at 4, so the first read and the first write are
        // aligned.
        reader.counter = 4;
    }

    // The old rings and readers are only replaced once the new ones are fully built.
    rings = std::move (newRings);
    readers = std::move (newReaders);
}

void DelayLine::reset()
{
    // Only the ring contents are zeroed; write indices and reader counters keep their positions.
    for (auto& ring : rings)
        if (ring.allocated)
            vec::zero (ring.storage.data(), static_cast<size_t> (ring.allocatedLength));
}

void DelayLine::feedbackHook (float*, size_t, size_t)
{
}

// ---------------------------------------------------------------------------
// Write

void DelayLine::writeWithinRing (const float* samples, int count, DelayRing& ring)
{
    const int h = ring.ringLength;
    const int w = ring.writeIndex;
    const int end = w + count;
    float* storage = ring.storage.data();

    // Plain memory copies: a chunk is short, and a call through the vector
    // table would cost more than the copy.
    if (end > h + 4)
    {
        // Example: h = 100, w = 98, count 10: end 108 exceeds 104, so 6 samples go to 98..103 and
        // 4 to 4..7; indices 100..103 are copied into the guard 0..3, and the write index becomes
        // 8.
        const int first = std::min (h - w + 4, count);
        std::memcpy (storage + w, samples, static_cast<size_t> (first) * sizeof (float));
        std::memcpy (storage + 4, samples + first, static_cast<size_t> (end - h - 4) * sizeof (float));
        std::memcpy (storage, storage + h, 4 * sizeof (float)); // guard refresh
        ring.writeIndex = end - h;
    }
    else
    {
        std::memcpy (storage + w, samples, static_cast<size_t> (count) * sizeof (float));
        ring.writeIndex = end; // may be h + 4: the next write starts at index 4
    }
}

void DelayLine::write (const float* samples, int count, size_t channel)
{
    if (channel >= rings.size() || count <= 0)
        return;

    DelayRing& ring = rings[channel];
    if (! ring.allocated || ring.ringLength <= 0)
        return;

    // A write wraps at most once; longer writes (not allowed by the contract)
    // are taken in ring-sized pieces so that the storage is never overrun and
    // the write index still advances by `count`.
    while (count > ring.ringLength)
    {
        writeWithinRing (samples, ring.ringLength, ring);
        samples += ring.ringLength;
        count -= ring.ringLength;
    }
    writeWithinRing (samples, count, ring);
}

// ---------------------------------------------------------------------------
// Read

namespace
{
vec::RingRead ringReadOf (const DelayReader& reader, const DelayRing& ring, int count)
{
    // Output sample n is the ring signal D + 65 samples before the position
    // where input sample n of the same chunk is (or will be) written.
    vec::RingRead setup;
    setup.storage = ring.storage.data();
    setup.storageLength = ring.allocatedLength;
    setup.ringLength = ring.ringLength;
    setup.counter = static_cast<float> (reader.counter);
    setup.rate = reader.sampleRate;
    setup.shortest = reader.minimumDelay;
    // The longest delay shrinks by the chunk length: a 544-sample ring read in 64-sample chunks
    // gives 480.
    setup.longest = static_cast<float> (ring.ringLength - count);
    setup.ramp = reader.rampVector();
    return setup;
}

void advance (DelayReader& reader, int h, int count)
{
    // Mostly one subtraction; a division only for reads longer than the ring.
    long long next = static_cast<long long> (reader.counter) + count;
    // Example: h = 100, counter 90, count 30 gives 120, then 20. Only a count above the ring needs
    // the remainder: counter 90, count 250 gives 340, then 240, then 40.
    next = next >= h ? next - h : next;
    reader.counter = static_cast<int> (next >= h ? next % h : next);
}
} // namespace

void DelayLine::read (DelayReader& reader, const float* delaySeconds, float* out, const DelayRing& ring, int count)
{
    if (count <= 0 || ring.ringLength <= 0)
        return;

    // Counts above the reader's capacity are not allowed; such a call reads
    // (and advances by) only the first `capacity` samples.
    count = std::min (count, static_cast<int> (DelayReader::capacity));
    vec::ringRead (ringReadOf (reader, ring, count), delaySeconds, out, static_cast<size_t> (count));
    // The counter advances by the clamped count, so it matches what was actually read.
    advance (reader, ring.ringLength, count);
}

DelayLine::RingSet DelayLine::gather (DelayLine* const* lines, size_t lineCount, size_t channels)
{
    RingSet set;
    // A set that is too large, or that names a channel some line lacks or has not allocated, is
    // returned before its counts are filled in.
    if (lineCount == 0 || channels == 0 || lineCount * channels > RingSet::most)
        return set;
    for (size_t j = 0; j < lineCount; ++j)
    {
        DelayLine& line = *lines[j];
        if (channels > line.rings.size() || channels > line.readers.size())
            return set;
        for (size_t ch = 0; ch < channels; ++ch)
        {
            DelayRing& ring = line.rings[ch];
            if (! ring.allocated || ring.ringLength <= 0)
                return set;
            const size_t k = ch * lineCount + j;
            set.storages[k] = ring.storage.data();
            set.rings[k] = &ring;
            set.readers[k] = &line.readers[ch];
        }
    }
    set.lineCount = lineCount, set.channels = channels, set.size = lineCount * channels;
    return set;
}

void DelayLine::runChunk (const RingSet& set, float* const* taps, const float* const* inputs, const float* feedback,
                          int count)
{
    if (set.size == 0 || count <= 0)
        return;
    const DelayRing& ring = *set.rings[0];
    const DelayReader& reader = *set.readers[0];
    // Capping at the ring length means one chunk wraps the write index and the counter at most
    // once, which the single subtractions below rely on.
    count = std::min ({ count, static_cast<int> (DelayReader::capacity), ring.ringLength });

#ifndef NDEBUG
    // The chunk is set up from the first ring and reader only, so all the others have to share
    // their length, positions, rate and minimum delay.
    for (size_t k = 0; k < set.size; ++k)
        assert (set.rings[k]->ringLength == ring.ringLength && set.rings[k]->writeIndex == ring.writeIndex
                && set.readers[k]->counter == reader.counter && set.readers[k]->sampleRate == reader.sampleRate
                && set.readers[k]->minimumDelay == reader.minimumDelay);
#endif

    vec::RingChunk chunk;
    chunk.read = ringReadOf (reader, ring, count);
    chunk.storages = set.storages.data();
    chunk.inputs = inputs;
    chunk.rings = set.size;
    chunk.writeIndex = ring.writeIndex;
    chunk.feedback = feedback;
    vec::ringChunk (chunk, taps, static_cast<size_t> (count));

    const int h = ring.ringLength;
    const int end = ring.writeIndex + count;
    // Same wrap rule as writeWithinRing and advance, computed once and applied to the whole set.
    const int nextWrite = end > h + 4 ? end - h : end;
    const int nextCounter = reader.counter + count >= h ? reader.counter + count - h : reader.counter + count;
    for (size_t k = 0; k < set.size; ++k)
    {
        set.rings[k]->writeIndex = nextWrite;
        set.readers[k]->counter = nextCounter;
    }
}

// ---------------------------------------------------------------------------
// Process

void DelayLine::process (float* samples, size_t count, size_t channel, const DelayLineParameters& parameters)
{
    if (channel >= rings.size() || channel >= readers.size())
        return;

    // Calls longer than the work buffers (not allowed by the contract) are
    // split; per-sample buffers move along with the samples.
    DelayLineParameters chunk = parameters;
    // Example: 10000 samples are processed as chunks of 4096, 4096 and 1808.
    while (count > capacity)
    {
        processChunk (samples, capacity, channel, chunk);
        samples += capacity;
        count -= capacity;
        if (chunk.useDelayMsBuffer)
        {
            if (chunk.delayMsBuffer != nullptr)
                chunk.delayMsBuffer += capacity;
            if (chunk.feedbackBuffer != nullptr)
                chunk.feedbackBuffer += capacity;
        }
    }
    if (count > 0)
        processChunk (samples, count, channel, chunk);
}

void DelayLine::processChunk (float* samples, size_t count, size_t channel, const DelayLineParameters& parameters)
{
    float* work = workBuffer.data();
    float* delayed = delayedBuffer.data();
    const int n = static_cast<int> (count);

    const auto gainOf = [&parameters]
    {
        return parameters.useFeedbackBuffer && parameters.feedbackBuffer != nullptr ? parameters.feedbackBuffer[0]
                                                                                    : parameters.feedback;
    };

    // In this branch the feedback gain comes only from feedbackBuffer; a null buffer means no
    // feedback mix.
    if (parameters.useDelayMsBuffer && parameters.delayMsBuffer != nullptr)
    {
        // Milliseconds become seconds in the work buffer, which serves as the read's delay input
        // before it is reused for the mix.
        vec::multiplyConstant (parameters.delayMsBuffer, 0.001f, work, count);
        read (readers[channel], work, delayed, rings[channel], n);

        if (parameters.feedbackBuffer != nullptr)
        {
            vec::copy (delayed, work, count);
            feedbackHook (work, count, channel);
            // work becomes the hooked copy of the delayed signal times the per-sample gain plus
            // the input; the hook changes only the copy, so `delayed` still holds what is handed
            // back.
            multiplyAdd (work, parameters.feedbackBuffer, samples, work, count);
        }
        else
        {
            // Without feedback the ring receives either the delayed signal again (recirculate) or
            // the plain input.
            vec::copy (parameters.recirculate ? delayed : samples, work, count);
        }
    }
    else
    {
        // A constant delay fills the work buffer with one value in seconds: 250 ms becomes 0.25
        // for every sample.
        vec::set (parameters.delayMs * 0.001f, work, count);
        read (readers[channel], work, delayed, rings[channel], n);

        // Only the first sample of a feedback buffer is used here, as one gain for the whole
        // chunk.
        if (gainOf() != 0.0f)
        {
            vec::copy (delayed, work, count);
            feedbackHook (work, count, channel);
            scaleAdd (work, gainOf(), samples, work, count);
        }
        else
        {
            vec::copy (parameters.recirculate ? delayed : samples, work, count);
        }
    }

    // The mix is written before the delayed signal overwrites `samples`, since the mix was built
    // from the input; with writing off the ring is left as it is and the mix itself is handed
    // back.
    if (parameters.writeEnabled)
    {
        write (work, n, channel);
        vec::copy (delayed, samples, count);
    }
    else
    {
        vec::copy (work, samples, count);
    }
}
