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
    belowRelativeGate  // no loudness block above the relative gate
};

/** Whether the failure says the audio is silence (nothing to level) rather than a fault. */
constexpr bool isSilence (MeasurementFailure failure) noexcept
{
    return failure == MeasurementFailure::silent || failure == MeasurementFailure::belowAbsoluteGate
        || failure == MeasurementFailure::belowRelativeGate;
}
