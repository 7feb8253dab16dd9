#include "chorus/ChorusDSPKernel.h"

#include "dsp/Random.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace
{
constexpr size_t capacity = DSPKernel::maximumBlockSize;

} // namespace

ChorusDSPKernel::ChorusDSPKernel()
{
    lfo.waveform = static_cast<int> (LfoWaveform::Sine);
    lfo.smoothingEnabled = false;
    lfo.squareDepth = true;
    lfo.holdEnabled = true;
    lfo.minimumRateHz = 0.01f;
    lfo.tempoBpm = 120.0;
    // Locked, a cycle starts on the song's first beat, where the free-running
    // phase that follows the song starts too.
    lfo.beatOffset = 0;
    lfo.syncRatio = 1.0;

    for (auto& buffer : lineBuffers)
        buffer.assign (capacity, 0.0f);
    for (auto& buffer : lineShifts)
        buffer.assign (capacity, 0.0f);
    for (int j = 0; j < maximumLines; ++j)
    {
        for (int ch = 0; ch < maximumChannels; ++ch)
            channelLines[size_t (ch)][size_t (j)] = lineBuffer (ch, j);
        lineShiftList[size_t (j)] = lineShifts[size_t (j)].data();
        lineList[size_t (j)] = &delayLines[size_t (j)];
    }
    for (auto& buffer : swingBuffers)
        buffer.assign (capacity, 0.0f);
    centreBuffer.assign (capacity, 0.0f);
    // Between the gain for uncorrelated lines (1 / √N) and for lines in phase
    // (1 / N): noise loses a little level with more lines, bass gains a little.
    for (int lines = 1; lines <= maximumLines; ++lines)
        lineSumGains[size_t (lines)] = 1.0f / std::pow (static_cast<float> (lines), 0.75f);
    phaseBuffer.assign (capacity, 0.0f);
    catchUpBuffer.assign (capacity, 0.0f);

    setParameterList (new ChorusParameterList());
    vec::initialise();
    std::srand (static_cast<unsigned> (std::time (nullptr)));

    for (auto* group : { &workBuffers, &cleanedInputs })
        for (auto& buffer : *group)
            buffer.assign (capacity, 0.0f);

    pushDefaultValues();
    applyFilterType();

    // A host may process before it prepares: until then the kernel runs at
    // 44.1 kHz in stereo, with every buffer already allocated.
    channelCount = maximumChannels;
    sampleRate = 44100.0;
    nyquist = 22050.0f;
    inverseNyquist = 1.0f / nyquist;
    prepare();
}

ChorusDSPKernel::~ChorusDSPKernel() = default;

float ChorusDSPKernel::randomValueFor (const std::map<int, float>&, int index, float value)
{
    switch (index)
    {
        case ChorusSlot::dryWet: return randomBetween (20.0f, 100.0f);
        case ChorusSlot::inputFilterResonance: return randomBetween (-6.0f, 6.0f);
        case ChorusSlot::inputFilterFrequency: return randomBetween (20.0f, 2000.0f);
        case ChorusSlot::equalDepths: return 0.0f;
        default: return value;
    }
}

void ChorusDSPKernel::applyUnsmoothedParameter (int index, float value)
{
    switch (index)
    {
        case ChorusSlot::inputFilterType:
            requestedFilterType.store (std::lround (value) != 0 ? HighPass : LowShelf);
            break;
        case ChorusSlot::delayLineCount:
            activeLines.store (std::clamp (static_cast<int> (std::lround (value)), 1, maximumLines));
            break;
        case ChorusSlot::equalDepths:
            equalDepths.store (value == 1.0f);
            break;
        case ChorusSlot::modulationSync:
            syncRequested.store (value >= 0.5f);
            break;
        case ChorusSlot::modulationNote:
        {
            const auto last = static_cast<float> (noteLengths().size() - 1);
            requestedNote.store (static_cast<int> (std::lround (std::clamp (value, 0.0f, last))));
            break;
        }
        default:
            break;
    }
}

void ChorusDSPKernel::prepare()
{
    const int channels = std::clamp (channelCount, 1, maximumChannels);
    inputGain.prepare (channels, sampleRate);
    inputFilter.prepare (channels, sampleRate);
    dryWet.prepare (channels, sampleRate);
    for (auto& line : delayLines)
        line.prepare (channels, sampleRate);
    ringSet = {};

    lfo.prepare (getActiveLines() * channels, sampleRate);
    lfo.holdEnabled = false;
    lfo.reset();
    expectedSongSample = -1.0;
    blockBeat = std::numeric_limits<double>::quiet_NaN();
    expectedBeat = std::numeric_limits<double>::quiet_NaN();
    beatContinues = false;
    lockOffset = catchUpStep = 0.0;

    inputFilter.reset();
    inputFilter.updateInterval = capacity;
    dryWet.curveEnabled = false;
}

double ChorusDSPKernel::tailSeconds() const
{
    const auto latest = [this] (int slot) -> double
    {
        const auto* p = getParameterList()->parameterAt (slot);
        if (p == nullptr)
            return 0.0;
        const auto* ramp = p->valueState.getRamp();
        return ramp != nullptr ? ramp->target() : p->valueState.currentValue.load();
    };

    // The longest delay a line reaches: the centre delay swung out by the
    // deeper modulation (delay × (1 + 0.002 × depth)), plus the line's latency
    // (65 samples) and the interpolator's reach.
    const double depth = std::max (latest (ChorusSlot::modulationDepthLeft), latest (ChorusSlot::modulationDepthRight));
    const double longest = latest (ChorusSlot::delayTime) * (1.0 + 0.002 * depth) * 0.001 + 68.0 / sampleRate;

    // A full-scale input, raised by the input gain, builds up in a ring to at
    // most 1 / (1 - feedback) of itself, and the lines add up by at most √2
    // (four lines at 1 / 4^0.75); each round trip then scales the ring by the
    // feedback.
    const double feedback = std::clamp (latest (ChorusSlot::feedback), 0.0, 0.98);
    const double gain = std::max (1.0, std::pow (10.0, latest (ChorusSlot::inputGain) / 20.0));
    const double level = gain * std::sqrt (2.0) / (1.0 - feedback);
    const double silence = std::pow (10.0, -90.0 / 20.0);
    const double roundTrips = feedback > 0.0 ? std::max (0.0, std::ceil (std::log (silence / level) / std::log (feedback))) : 0.0;
    return std::min ((roundTrips + 1.0) * longest, maximumTailSeconds);
}

// The filter type changes between blocks on the audio thread, so the filter
// is never switched while it runs.
void ChorusDSPKernel::applyFilterType()
{
    const unsigned type = requestedFilterType.load (std::memory_order_relaxed);
    if (type != inputFilter.filterType)
    {
        inputFilter.filterType = type;
        inputFilter.reset();
    }
}

// The filter takes its coefficients from the first sample of each block
// (its update interval spans the largest block), so only that sample of the
// frequency glide is converted.
float ChorusDSPKernel::filterFrequency()
{
    // The frequency glides in semitones; back to Hz, kept below Nyquist.
    const float* notes = bufferList.getBuffer (ChorusSlot::inputFilterFrequency);
    const float note = notes != nullptr ? notes[0] : 0.0f;
    // Kept with its rate: a division in double precision would otherwise
    // start every block.
    if (sampleRate != limitRate)
        limitRate = sampleRate, frequencyLimit = static_cast<float> (sampleRate / 2.1);
    const float limit = frequencyLimit;
    if (convertedFrequency >= 0.0f && note == convertedNote && limit == convertedLimit)
        return convertedFrequency;

    float frequency = note;
    vec::multiplyConstant (&frequency, 0.05776227f, &frequency, 1);
    vec::exp (&frequency, &frequency, 1);
    vec::multiplyConstant (&frequency, 8.1757994f, &frequency, 1);
    vec::clampBelow (&frequency, 20.0f, &frequency, 1);
    vec::clampAbove (&frequency, limit, &frequency, 1);
    convertedNote = note, convertedLimit = limit, convertedFrequency = frequency;
    return frequency;
}

void ChorusDSPKernel::computeModulation (size_t at, size_t n, int channels, int lines, bool equal)
{
    const float* rate = parameterSlice (ChorusSlot::modulationRate, at);
    const float* depthLeft = parameterSlice (ChorusSlot::modulationDepthLeft, at);
    const float* depthRight = parameterSlice (ChorusSlot::modulationDepthRight, at);
    const float* width = parameterSlice (ChorusSlot::stereoWidth, at);
    const float* offset = parameterSlice (ChorusSlot::delayLinesOffset, at);
    const float* delayTime = parameterSlice (ChorusSlot::delayTime, at);

    // The oscillator moves its phase ramp on by one block.
    advanceOscillator (at, n, rate);

    // Line j of channel ch reads the shared sine, −cos 2πφ, advanced by
    // width × ch / 2 + offset × j / (2 × lines) cycles (both parameters lie in
    // 0 … 1). Its delay in seconds is delayTime / 1000 × (1 + 0.002 × depth ×
    // sine): ±20 % at full depth, as centre + swing × cos with swing =
    // −0.002 × depth × centre.
    //
    // With the delay, depths and offset held, the centre, swings and line
    // shifts of an earlier block at least this long still hold.
    const ModulationKey key { delayTime[0], depthLeft[0], depthRight[0], offset[0], lines, channels, equal };
    const bool held = bufferList.isConstant (ChorusSlot::delayTime) && bufferList.isConstant (ChorusSlot::modulationDepthLeft)
                      && bufferList.isConstant (ChorusSlot::modulationDepthRight)
                      && bufferList.isConstant (ChorusSlot::delayLinesOffset);
    const bool reuse = held && heldModulation == key && heldModulationLength >= n;
    heldModulation = key;
    heldModulationLength = held ? std::max (reuse ? heldModulationLength : 0, n) : 0;

    float* centre = centreBuffer.data();
    if (! reuse)
    {
        vec::multiplyConstant (delayTime, 0.001f, centre, n);
        for (int ch = 0; ch < channels; ++ch)
        {
            float* swing = swingBuffers[size_t (ch)].data();
            if (ch == 0 || ! equal)
            {
                vec::multiplyConstant (ch == 0 ? depthLeft : depthRight, -0.002f, swing, n);
                vec::multiply (swing, centre, swing, n);
            }
            else
            {
                vec::copy (swingBuffers[0].data(), swing, n);
            }
        }
        // lineShifts[0] stays zero.
        for (int j = 1; j < lines; ++j)
            vec::multiplyConstant (offset, static_cast<float> (j * 0.5 / lines), lineShifts[size_t (j)].data(), n);
    }

    const float* ramp = lfo.rampBuffer.data();
    if (channels == 1)
    {
        vec::swingCosTurns (ramp, lineShiftList.data(), swingBuffers[0].data(), centre, channelLines[0].data(),
                            size_t (lines), n);
        return;
    }

    // The second channel's phase is the ramp shifted by half the width: one
    // offset while the width holds, else one per sample.
    const float* widthShifts = nullptr;
    const float widthShift = width[0] * 0.5f;
    if (! bufferList.isConstant (ChorusSlot::stereoWidth))
    {
        vec::multiplyConstant (width, 0.5f, phaseBuffer.data(), n);
        widthShifts = phaseBuffer.data();
    }
    const float* swings[maximumChannels] { swingBuffers[0].data(), swingBuffers[1].data() };
    vec::swingCosTurnsStereo (ramp, widthShifts, widthShift, lineShiftList.data(), swings, centre, ringTaps.data(),
                              size_t (lines), n);
}

void ChorusDSPKernel::runDelayLines (size_t at, size_t n, int channels, int lines)
{
    const float* feedback = parameterSlice (ChorusSlot::feedback, at);
    // Held at zero, the feedback adds nothing: the input goes into the rings
    // as it is.
    if (feedback != nullptr && feedback[0] == 0.0f && bufferList.isConstant (ChorusSlot::feedback))
        feedback = nullptr;

    // Each chunk is read before it is written, so every tap lies in audio
    // written by earlier chunks. The feedback path takes the delayed signal
    // before saturation.
    if (at == 0 && n <= subBlockSize)
    {
        DelayLine::runChunk (ringSet, ringTaps.data(), ringInputs.data(), feedback, int (n));
        return;
    }
    const size_t rings = size_t (lines * channels);
    for (size_t p = 0; p < n; p += subBlockSize)
    {
        float* taps[maximumChannels * maximumLines];
        const float* inputs[maximumChannels * maximumLines];
        for (size_t k = 0; k < rings; ++k)
            taps[k] = ringTaps[k] + p, inputs[k] = ringInputs[k] + at + p;
        DelayLine::runChunk (ringSet, taps, inputs, feedback != nullptr ? feedback + p : nullptr,
                             int (std::min (subBlockSize, n - p)));
    }
}

bool ChorusDSPKernel::mixOutput (size_t at, size_t n, size_t start, int channels, int lines)
{
    dryWet.computeGains (n, parameterSlice (ChorusSlot::dryWet, at), bufferList.isConstant (ChorusSlot::dryWet));
    const vec::MixGains gains = dryWet.gains();
    bool nonFinite = false;
    for (int ch = 0; ch < channels; ++ch)
    {
        // Input and output may be the same memory: the mix reads each dry
        // sample before it writes the output sample at the same position.
        float* out = outputChannels[0][size_t (ch)] + start + at;
        nonFinite = vec::tanhSumMix (channelLines[size_t (ch)].data(), size_t (lines), lineSumGains[size_t (lines)],
                                     dryInputs[size_t (ch)] + at, gains, out, n)
                    || nonFinite;
    }
    return nonFinite;
}

// Filter memory and delay rings; one poisoned value would otherwise circulate
// in the feedback for good.
void ChorusDSPKernel::clearSignalState()
{
    inputFilter.clearMemory();
    for (auto& line : delayLines)
        line.reset();
}

void ChorusDSPKernel::followTransport (size_t startSample, size_t count)
{
    if (! isPlaying || ! timeKnown || ! std::isfinite (timeInSamples) || ! (sampleRate > 0.0))
    {
        expectedSongSample = -1.0;
        return;
    }
    const double songSample = timeInSamples + static_cast<double> (startSample);
    if (expectedSongSample < 0.0 || std::abs (songSample - expectedSongSample) > 0.5)
    {
        // As if the rate had held since the song's start: the same position
        // gives the same phase in every playback and every export.
        const float* rate = bufferList.getBuffer (ChorusSlot::modulationRate);
        const double hz = syncOn ? syncedRateHz()
                                 : std::clamp (rate != nullptr && std::isfinite (rate[0]) ? static_cast<double> (rate[0]) : 0.0,
                                               static_cast<double> (lfo.minimumRateHz), 80.0);
        const double cycles = songSample / sampleRate * hz;
        lfo.phase = cycles - std::floor (cycles);
    }
    expectedSongSample = songSample + static_cast<double> (count);
}

void ChorusDSPKernel::followSongBeat (size_t startSample, size_t count)
{
    const double beatsPerSample = heardTempoBpm / 60.0 / sampleRate;
    const double beat = ppqPosition + static_cast<double> (startSample) * beatsPerSample;
    if (! isPlaying || ! beatKnown || ! std::isfinite (beat) || ! std::isfinite (beatsPerSample))
    {
        blockBeat = expectedBeat = std::numeric_limits<double>::quiet_NaN();
        beatContinues = false;
        return;
    }
    // Hosts that ramp the tempo report positions a sample or two from where
    // the last block's tempo led; a jump is anything beyond 10 ms.
    beatContinues = std::abs (beat - expectedBeat) <= 0.01 * heardTempoBpm / 60.0; // false for NaN
    blockBeat = beat;
    expectedBeat = beat + static_cast<double> (count) * beatsPerSample;
}

void ChorusDSPKernel::advanceOscillator (size_t at, size_t n, const float* rateHz)
{
    LfoInputs inputs;
    inputs.rateHz = rateHz;
    const bool locked = syncOn && ! std::isnan (blockBeat);
    lfo.rateMode = syncOn ? 1 : 0;
    lfo.syncToHost = locked;
    lfo.syncLengthBeats = cycleBeats;
    lfo.tempoBpm = heardTempoBpm;
    if (! locked)
    {
        // Free: on from the phase where it stands, at the rate in Hz or at
        // the note length of the last tempo heard.
        lockOffset = catchUpStep = 0.0;
        lfo.advance (n, inputs);
        return;
    }

    const double running = lfo.phase;
    lfo.hostBeatPosition = blockBeat + static_cast<double> (at) * heardTempoBpm / 60.0 / sampleRate;
    lfo.advance (n, inputs);
    float* ramp = lfo.rampBuffer.data();
    const double songPhase = static_cast<double> (ramp[0]);
    if (at == 0 && ! beatContinues)
    {
        // Playback starts or jumps: the song position's own phase at once,
        // as in every other playback or export from there.
        lockOffset = catchUpStep = 0.0;
        return;
    }

    // Playing on. Where the sync was just switched on or the note length
    // changed, the oscillator and the song's phase differ: the oscillator
    // carries on from where it was and catches up with the song over
    // catchUpSeconds, as a jump would click.
    double apart = running - songPhase - lockOffset;
    apart -= std::round (apart);
    if (std::abs (apart) > 1.0e-6)
    {
        lockOffset += apart;
        lockOffset -= std::round (lockOffset);
        catchUpStep = lockOffset / (catchUpSeconds * sampleRate);
    }
    if (lockOffset == 0.0)
        return;

    // lockOffset − catchUpStep × i, stopping at zero.
    float* offsets = catchUpBuffer.data();
    vec::slope (static_cast<float> (lockOffset), static_cast<float> (-catchUpStep), offsets, n);
    if (lockOffset > 0.0)
        vec::clampBelow (offsets, 0.0f, offsets, n);
    else
        vec::clampAbove (offsets, 0.0f, offsets, n);
    vec::add (ramp, offsets, ramp, n);

    const double remaining = lockOffset - catchUpStep * static_cast<double> (n);
    lockOffset = (lockOffset > 0.0) == (remaining > 0.0) ? remaining : 0.0;
    if (lockOffset == 0.0)
        catchUpStep = 0.0;
    const double phase = lfo.phase + lockOffset;
    lfo.phase = phase - std::floor (phase);
}

void ChorusDSPKernel::process (size_t numSamples, size_t startSample, size_t busIndex)
{
    const size_t n = std::min (numSamples, capacity);
    getParameterList()->fillBuffers (n, bufferList);
    applyFilterType();

    if (busIndex != 0 || inputChannels.empty() || outputChannels.empty() || n == 0)
        return;

    syncOn = syncRequested.load (std::memory_order_relaxed);
    cycleBeats = noteLengthBeats (requestedNote.load (std::memory_order_relaxed));
    // A tempo no song has keeps the last one.
    if (isSongTempo (tempo) && tempo != heardTempoBpm)
    {
        heardTempoBpm = tempo;
        heardTempo.store (tempo, std::memory_order_relaxed);
    }
    followTransport (startSample, n);
    followSongBeat (startSample, n);

    // Channels the host did not connect are left alone.
    int channels = 0;
    while (channels < std::min (channelCount, maximumChannels) && inputChannels[0][size_t (channels)] != nullptr
           && outputChannels[0][size_t (channels)] != nullptr)
        ++channels;
    if (channels == 0)
        return;

    const int lines = getActiveLines();
    const bool equal = getEqualDepths();

    GainParameters gain;
    gain.gainDbBuffer = bufferList.getBuffer (ChorusSlot::inputGain);
    gain.useGainDbBuffer = gain.gainDbBuffer != nullptr;
    gain.gainDbBufferIsConstant = bufferList.isConstant (ChorusSlot::inputGain);

    BiquadFilterParameters filter;
    filter.frequency = filterFrequency();
    filter.resonanceDbBuffer = bufferList.getBuffer (ChorusSlot::inputFilterResonance);
    filter.useResonanceDbBuffer = filter.resonanceDbBuffer != nullptr;

    float* work[maximumChannels] {};
    const float* inputs[maximumChannels] {};
    for (int ch = 0; ch < channels; ++ch)
    {
        work[ch] = workBuffers[size_t (ch)].data();
        inputs[ch] = inputChannels[0][size_t (ch)] + startSample;
        dryInputs[size_t (ch)] = inputs[ch];
    }
    // NaN, infinity and samples beyond any real signal (a fault upstream)
    // enter as silence, on the dry path too.
    const auto cleanDryInputs = [&]
    {
        for (int ch = 0; ch < channels; ++ch)
            if (vec::copySignal (inputs[ch], cleanedInputs[size_t (ch)].data(), n))
                dryInputs[size_t (ch)] = cleanedInputs[size_t (ch)].data();
    };
    if (channels == 2 && gain.useGainDbBuffer && gain.gainDbBufferIsConstant)
    {
        // A held input gain: cleaning, gain and filter in one pass.
        if (inputFilter.processStereo (inputs[0], inputs[1], work[0], work[1], n, filter,
                                       inputGain.constantGainOf (gain.gainDbBuffer[0])))
            cleanDryInputs();
    }
    else
    {
        bool replaced = false;
        for (int ch = 0; ch < channels; ++ch)
            replaced = vec::copySignal (inputs[ch], work[ch], n) || replaced;
        if (replaced)
            cleanDryInputs();
        inputGain.processChannels (work, size_t (channels), n, gain);
        if (channels == 2)
            inputFilter.processStereo (work[0], work[1], n, filter);
        else
            inputFilter.process (work[0], n, 0, filter);
    }

    if (ringSet.lineCount != size_t (lines) || ringSet.channels != size_t (channels))
    {
        ringSet = DelayLine::gather (lineList.data(), size_t (lines), size_t (channels));
        for (int ch = 0; ch < channels; ++ch)
            for (int j = 0; j < lines; ++j)
            {
                ringTaps[size_t (ch * lines + j)] = channelLines[size_t (ch)][size_t (j)];
                ringInputs[size_t (ch * lines + j)] = workBuffers[size_t (ch)].data();
            }
    }

    // The lines run slice by slice, so that the working set of a long block
    // stays in the first-level cache.
    bool nonFinite = false;
    for (size_t at = 0; at < n; at += sliceLength)
    {
        const size_t length = std::min (sliceLength, n - at);
        computeModulation (at, length, channels, lines, equal);
        runDelayLines (at, length, channels, lines);
        nonFinite = mixOutput (at, length, startSample, channels, lines) || nonFinite;
    }
    if (nonFinite)
        clearSignalState();
}
