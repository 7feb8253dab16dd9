#pragma once

#include "parameters/ParameterTypes.h"

// Semitone number of a frequency: 12 per octave, note 0 at 8.1758 Hz; -1500
// for frequencies at or below zero.
float frequencyToNote (float hertz);
float noteToFrequency (float note);

// Pitch-linear frequency mapping.
void logFrequencyToPlain (float minimum, float maximum, float* values, size_t count);
void logFrequencyToNormalised (float minimum, float maximum, float* values, size_t count);

// Cubic skew: plain = n^3 * (maximum - minimum) + minimum.
void cubicToPlain (float minimum, float maximum, float* values, size_t count);
void cubicToNormalised (float minimum, float maximum, float* values, size_t count);
