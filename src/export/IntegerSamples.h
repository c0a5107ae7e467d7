#pragma once

/**
    Rounds float samples to the nearest step of a bitDepth-bit integer (8 to 32), clipped to that
    integer's range, and left-justifies them in 32 bits: the form JUCE's integer writers take, which
    then keep the top bitDepth bits exactly. Rounding here rather than in JUCE's float path, which
    truncates its 32-bit values and so lowers every sample by up to a further step.
    No allocation; callable from any thread.
*/
void toLeftJustifiedIntegers (const float* source, int* destination, int numSamples, int bitDepth) noexcept;
