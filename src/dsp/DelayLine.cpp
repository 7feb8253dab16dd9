#include "dsp/DelayLine.h"

#include "dsp/BufferFunctions.h"
#include "dsp/DSPKernel.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>

static_assert (DelayLine::capacity == DSPKernel::maximumBlockSize, "scratch vectors bound a kernel block");
static_assert (DelayReader::capacity == DSPKernel::maximumBlockSize, "scratch vectors bound a kernel block");

// ---------------------------------------------------------------------------

int DelayRing::lengthFor (float sampleRate, float maxDelayMs)
{
    const float product = sampleRate * maxDelayMs * 0.001f;
    // Capped far above any real use so that the conversion stays defined.
    int h0 = product >= 1.0f ? static_cast<int> (std::min (product, 1.0e8f)) : 1;
    h0 = (h0 + 3) / 4 * 4;
    return h0 + 64;
}

DelayReader::DelayReader()
    : scratch (scratchVectors * capacity, 0.0f)
{
    float* ramp = scratchVector (rampIndex);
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
        ring.allocatedLength = ring.ringLength + 4;
        ring.storage.assign (static_cast<size_t> (ring.allocatedLength), 0.0f);
        ring.writeIndex = 4;
        ring.allocated = true;
    }

    std::vector<DelayReader> newReaders (channels);
    for (auto& reader : newReaders)
    {
        reader.sampleRate = rate;
        reader.counter = 4;
    }

    rings = std::move (newRings);
    readers = std::move (newReaders);
}

void DelayLine::reset()
{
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

    if (end > h + 4)
    {
        const int first = std::min (h - w + 4, count);
        vec::copy (samples, storage + w, static_cast<size_t> (first));
        vec::copy (samples + first, storage + 4, static_cast<size_t> (end - h - 4));
        vec::copy (storage + h, storage, 4); // guard refresh
        ring.writeIndex = end - h;
    }
    else
    {
        vec::copy (samples, storage + w, static_cast<size_t> (count));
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

void DelayLine::read (DelayReader& reader, const float* delaySeconds, float* out, const DelayRing& ring, int count)
{
    if (count <= 0 || ring.ringLength <= 0)
        return;

    // Counts above the scratch capacity are not allowed; such a call reads
    // (and advances by) only the first `capacity` samples.
    count = std::min (count, static_cast<int> (DelayReader::capacity));
    const size_t n = static_cast<size_t> (count);
    const int h = ring.ringLength;
    const int c = reader.counter;

    float* delay = reader.scratchVector (0);     // D, later d
    float* whole = reader.scratchVector (1);     // I, later q
    float* fraction = reader.scratchVector (2);  // f
    float* weight = reader.scratchVector (3);    // g
    float* position = reader.scratchVector (4);  // P, later 3d and e
    float* y0 = reader.scratchVector (5);
    float* y1 = reader.scratchVector (6);
    float* y2 = reader.scratchVector (7);
    float* y3 = reader.scratchVector (8);
    float* temporary = reader.scratchVector (9); // wrap offsets, later 3·y1
    const float* ramp = reader.rampVector();     // 64 − n

    // 1. D = delay × sample rate.
    vec::multiplyConstant (delaySeconds, reader.sampleRate, delay, n);
    // 2. Clamp to [64, h − count].
    vec::clampBelow (delay, reader.minimumDelay, delay, n);
    vec::clampAbove (delay, static_cast<float> (h - count), delay, n);
    // 3. I = trunc(D), f = D − I, g = f · (−1/6) + 1/6.
    vec::truncate (delay, whole, n);
    vec::fractionalPart (delay, fraction, n);
    vec::multiplyConstant (fraction, -1.0f / 6.0f, weight, n);
    vec::addConstant (weight, 1.0f / 6.0f, weight, n);
    // 4. P = −(I + ramp) + c = c + n − 64 − I; where P < 4, P += h. All values
    //    are whole numbers, so the wrap offset h × clamp(4 − P, 0, 1) is exact.
    vec::add (whole, ramp, position, n);
    vec::multiplyConstant (position, -1.0f, position, n);
    vec::addConstant (position, static_cast<float> (c), position, n);
    vec::multiplyConstant (position, -1.0f, temporary, n);
    vec::addConstant (temporary, 4.0f, temporary, n);
    vec::clampAbove (temporary, 1.0f, temporary, n);
    vec::clampBelow (temporary, 0.0f, temporary, n);
    vec::multiplyConstant (temporary, static_cast<float> (h), temporary, n);
    vec::add (position, temporary, position, n);
    // 5. y0 = S(P), y1 = S(P − 1), y2 = S(P − 2), y3 = S(P − 3): whole
    //    positions, so the lookup is a clamped fetch.
    const float* storage = ring.storage.data();
    const size_t size = static_cast<size_t> (ring.allocatedLength);
    lookupLinear (position, storage, size, y0, n);
    vec::addConstant (position, -1.0f, position, n);
    lookupLinear (position, storage, size, y1, n);
    vec::addConstant (position, -1.0f, position, n);
    lookupLinear (position, storage, size, y2, n);
    vec::addConstant (position, -1.0f, position, n);
    lookupLinear (position, storage, size, y3, n);
    // 6. Lagrange through (0, y0) … (3, y3) at 1 + f, in this order.
    float* d = delay;
    float* q = whole;
    float* e = position;
    vec::subtract (y1, y2, d, n);               // d = y2 − y1
    vec::subtract (y0, y3, q, n);               // y3 − y0
    vec::multiplyConstant (d, 3.0f, e, n);      // 3·d
    vec::subtract (e, q, q, n);                 // q = (y3 − y0) − 3·d
    vec::multiply (q, fraction, q, n);          // q = q·f
    vec::multiplyConstant (y0, 2.0f, e, n);     // 2·y0
    vec::add (e, y3, e, n);                     // 2·y0 + y3
    vec::multiplyConstant (y1, 3.0f, temporary, n);
    vec::subtract (temporary, e, e, n);         // e = 2·y0 + y3 − 3·y1
    vec::add (q, e, q, n);                      // q + e
    vec::multiply (q, weight, q, n);            // q = (q + e)·g
    vec::subtract (q, d, q, n);                 // q = d − q
    vec::multiply (q, fraction, q, n);          // q·f
    vec::add (q, y1, out, n);                   // out = q·f + y1
    // 7. Advance the read-side image of the write index.
    reader.counter = static_cast<int> ((static_cast<long long> (c) + count) % h);
}

// ---------------------------------------------------------------------------
// Process

void DelayLine::process (float* samples, size_t count, size_t channel, const DelayLineParameters& parameters)
{
    if (channel >= rings.size() || channel >= readers.size())
        return;

    // Calls longer than the scratch vectors (not allowed by the contract) are
    // split; per-sample buffers move along with the samples.
    DelayLineParameters chunk = parameters;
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

    if (parameters.useDelayMsBuffer && parameters.delayMsBuffer != nullptr)
    {
        vec::multiplyConstant (parameters.delayMsBuffer, 0.001f, work, count);
        read (readers[channel], work, delayed, rings[channel], n);

        if (parameters.feedbackBuffer != nullptr)
        {
            vec::copy (delayed, work, count);
            feedbackHook (work, count, channel);
            multiplyAdd (work, parameters.feedbackBuffer, samples, work, count);
        }
        else
        {
            vec::copy (parameters.recirculate ? delayed : samples, work, count);
        }
    }
    else
    {
        vec::set (parameters.delayMs * 0.001f, work, count);
        read (readers[channel], work, delayed, rings[channel], n);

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
