#pragma once

#include <cstdlib>

// Draws from the process-wide std::rand() generator, which the processor and
// kernels reseed with the time. Only the low 15 bits are used so the values are
// the same on every platform, whatever RAND_MAX is there.
inline int randomInt15()
{
    return std::rand() & 0x7fff;
}

// Uniform in [0, 1].
inline double randomUnit()
{
    return randomInt15() / 32767.0;
}

// Uniform in [low, high].
inline float randomBetween (float low, float high)
{
    return static_cast<float> (randomUnit() * (high - low) + low);
}

// An on/off choice that is on slightly less than half of the time.
inline bool randomSwitch()
{
    return std::rand() % 1000 > 500;
}
