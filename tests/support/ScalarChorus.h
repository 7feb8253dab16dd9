#pragma once

// A plain, per-sample, double-precision model of the chorus signal path,
// written from the formulas rather than from the kernel's code: no vector
// layer, no chunks, no ramps. Tests compare the kernel against it and the
// benchmark uses it as the straightforward implementation to beat.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

struct ChorusSettings
{
    double dryWet = 50.0;
    double inputGainDb = 0.0;
    double resonanceDb = -3.0;
    double frequencyHz = 400.0;
    bool highPass = false;
    double delayTimeMs = 15.0;
    int lines = 4;
    double linesOffset = 1.0;
    double stereoWidth = 1.0;
    double feedback = 0.0;
    double rateHz = 1.0;
    bool equalDepths = true;
    double depthLeft = 30.0;
    double depthRight = 30.0;
};

class ScalarChorus
{
public:
    ScalarChorus (double sampleRate, int channels, const ChorusSettings& settings)
        : rate (sampleRate), s (settings), channelCount (channels)
    {
        computeFilter();
        const auto ringLength = static_cast<size_t> (sampleRate * 0.05) + 8;
        for (auto& channel : history)
            for (auto& line : channel)
                line.assign (ringLength, 0.0);
        for (auto& state : filterState)
            state = {};
    }

    // The oscillator's phase, in cycles, from here on.
    void startAtPhase (double cycles) { phase = cycles - std::floor (cycles); }
    // The oscillator's rate from here on, its phase going on from where it is.
    void setRateHz (double hz) { rateHz = hz; }

    // Processes `count` samples of each channel in place.
    void process (float* const* channels, int count)
    {
        const double pi = 3.14159265358979323846;
        const int n = std::clamp (s.lines, 1, 4);
        const double increment = std::clamp (rateHz, 0.01, 80.0) / rate;
        const double gain = std::pow (10.0, s.inputGainDb / 20.0);
        const double mix = std::clamp (s.dryWet * 0.01, 0.0, 1.0);
        const double wetGain = std::clamp (2.0 * mix, 0.0, 1.0);
        const double dryGain = std::clamp (2.0 - 2.0 * mix, 0.0, 1.0);
        const double lineScale = 1.0 / std::pow (double (n), 0.75);

        for (int i = 0; i < count; ++i)
        {
            for (int ch = 0; ch < channelCount; ++ch)
            {
                const double x = channels[ch][i];
                const double u = filter (ch, x * gain);
                const double depth = (ch == 0 || s.equalDepths) ? s.depthLeft : s.depthRight;

                double sum = 0.0;
                for (int j = 0; j < n; ++j)
                {
                    const double linePhase = phase + s.linesOffset * j / (2.0 * n) + s.stereoWidth * ch / 2.0;
                    const double lfo = -std::cos (2.0 * pi * linePhase);
                    const double delayMs = s.delayTimeMs * (1.0 + 0.002 * depth * lfo);
                    // The delay line's fixed latency is 65 samples; it never reads
                    // closer than 64 + 65 samples.
                    const double delaySamples = std::max (delayMs * 0.001 * rate, 64.0) + 65.0;
                    auto& w = history[size_t (ch)][size_t (j)];
                    const double delayed = readLagrange (w, delaySamples);
                    w[position % w.size()] = u + s.feedback * delayed;
                    sum += std::tanh (delayed);
                }
                channels[ch][i] = static_cast<float> (x * dryGain + sum * lineScale * wetGain);
            }
            ++position;
            phase += increment;
            phase -= std::floor (phase);
        }
    }

private:
    // The signal `delay` samples before the current write position, through
    // the 4-point Lagrange polynomial around it.
    double readLagrange (const std::vector<double>& w, double delay) const
    {
        const double whole = std::floor (delay - 1.0);
        const double x = delay - whole; // in [1, 2): between the 2nd and 3rd point
        auto at = [&] (double back)
        {
            const auto index = static_cast<long long> (position) - static_cast<long long> (back);
            return index < 0 ? 0.0 : w[size_t (index) % w.size()];
        };
        const double y0 = at (whole), y1 = at (whole + 1), y2 = at (whole + 2), y3 = at (whole + 3);
        return -y0 * (x - 1) * (x - 2) * (x - 3) / 6.0 + y1 * x * (x - 2) * (x - 3) / 2.0
               - y2 * x * (x - 1) * (x - 3) / 2.0 + y3 * x * (x - 1) * (x - 2) / 6.0;
    }

    // Low shelf (gain from the resonance, fixed slope) or high-pass (Q from
    // the resonance), by the bilinear transform, in direct form I.
    void computeFilter()
    {
        const double f = std::clamp (s.frequencyHz, 20.0, rate / 2.1);
        const double k = std::tan (3.14159265358979323846 * f / rate);
        const double v = std::pow (10.0, std::abs (s.resonanceDb) / 20.0);
        const double sqrt2 = std::sqrt (2.0);
        double b0, b1, b2, a0, a1, a2;
        if (s.highPass)
        {
            const double q = std::pow (10.0, s.resonanceDb / 20.0);
            b0 = 1.0, b1 = -2.0, b2 = 1.0;
            a0 = 1.0 + k / q + k * k, a1 = 2.0 * (k * k - 1.0), a2 = 1.0 - k / q + k * k;
        }
        else if (s.resonanceDb >= 0.0)
        {
            b0 = 1.0 + std::sqrt (2.0 * v) * k + v * k * k, b1 = 2.0 * (v * k * k - 1.0),
            b2 = 1.0 - std::sqrt (2.0 * v) * k + v * k * k;
            a0 = 1.0 + sqrt2 * k + k * k, a1 = 2.0 * (k * k - 1.0), a2 = 1.0 - sqrt2 * k + k * k;
        }
        else
        {
            b0 = 1.0 + sqrt2 * k + k * k, b1 = 2.0 * (k * k - 1.0), b2 = 1.0 - sqrt2 * k + k * k;
            a0 = 1.0 + std::sqrt (2.0 * v) * k + v * k * k, a1 = 2.0 * (v * k * k - 1.0),
            a2 = 1.0 - std::sqrt (2.0 * v) * k + v * k * k;
        }
        coefficients = { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    double filter (int ch, double x)
    {
        auto& z = filterState[size_t (ch)];
        const auto& c = coefficients;
        const double y = c[0] * x + c[1] * z[0] + c[2] * z[1] - c[3] * z[2] - c[4] * z[3];
        z = { x, z[0], y, z[2] };
        return y;
    }

    const double rate;
    const ChorusSettings s;
    const int channelCount;
    double rateHz = s.rateHz;
    double phase = 0.0;
    size_t position = 0;
    std::array<double, 5> coefficients {};
    std::array<std::array<double, 4>, 2> filterState {};
    std::array<std::array<std::vector<double>, 4>, 2> history;
};
