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
    silent,            // nothing above the silence threshold, or a level that is no level
    invalidSampleRate,
    emptyBuffer,
    belowAbsoluteGate, // no loudness block above -70 LKFS
    belowRelativeGate, // no loudness block above the relative gate
    nonFiniteSamples,  // NaN or infinite samples: no level can be had from them
    notRegularFile,    // a FIFO, socket or device named like an audio file
    permissionDenied,
    truncated,         // the file ends before the length its header gives
    changedWhileRead,  // replaced, truncated or rewritten while it was read
    changedSinceMeasured
};

/** Whether the failure says the audio is silence (nothing to level) rather than a fault. */
constexpr bool isSilence (MeasurementFailure failure) noexcept
{
    return failure == MeasurementFailure::silent || failure == MeasurementFailure::belowAbsoluteGate
        || failure == MeasurementFailure::belowRelativeGate;
}
