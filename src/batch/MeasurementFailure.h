#pragma once

/** Why a measurement gave no level. Made by the meters and the file analysis; turned into words
    only where a text leaves the program (texts/FailureTexts.h). */
enum class MeasurementFailure
{
    none,
    fileNotFound,
    unsupportedFormat,
    noSamples,
    cancelled,
    readFailed,
    silent,            // no sample peak at or above the silence threshold
    invalidSampleRate,
    emptyBuffer,
    belowAbsoluteGate, // no loudness block above -70 LKFS
    belowRelativeGate, // no loudness block above the relative gate
    nonFiniteSamples,  // NaN or infinite samples: no level can be had from them
    notRegularFile,    // a FIFO, socket or device named like an audio file
    permissionDenied,
    truncated,         // the file ends before the length its header gives
    changedWhileRead,  // replaced, truncated or rewritten while it was read
    changedSinceMeasured,
    noLevel            // active samples whose level is under the floor (-100): nothing to level
};

/** Whether the failure says the audio is silence (nothing to level) rather than a fault. */
constexpr bool isSilence (MeasurementFailure failure) noexcept
{
    return failure == MeasurementFailure::silent || failure == MeasurementFailure::belowAbsoluteGate
        || failure == MeasurementFailure::belowRelativeGate || failure == MeasurementFailure::noLevel;
}
