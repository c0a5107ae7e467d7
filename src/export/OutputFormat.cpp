/*
 * Settles how a copy is stored: the format object, then the bit depth wanted, then the nearest
 * depth that format lists, and from that depth whether samples are floats and whether dither is
 * due.
 */
#include "export/OutputFormat.h"

#include "analysis/Decibels.h"

#include <cmath>

// The caller owns aiff and must keep it alive while the returned pointer is in use.
juce::AudioFormat* chooseOutputFormat (juce::AudioFormatManager& formats, PcmAiffFormat& aiff, ExportFormat exportFormat)
{
    switch (exportFormat)
    {
        case ExportFormat::aiff: return &aiff;
        case ExportFormat::flac: return formats.findFormatForFileExtension ("flac");
        case ExportFormat::wav: break;
    }
    return formats.findFormatForFileExtension ("wav");
}

int wantedBitDepth (int exportBitDepth, const SourceSampleFormat& source)
{
    switch (exportBitDepth)
    {
        case AppSettings::bitDepth16: return 16;
        case AppSettings::bitDepth24: return 24;
        case AppSettings::bitDepth32: return 32;
        default:
            return ! source.floatingPoint && source.bitsPerSample >= 1 && source.bitsPerSample <= 24
                       ? source.bitsPerSample
                       : 24;
    }
}

int actualBitDepth (int wanted, const juce::Array<int>& possibleDepths)
{
    if (possibleDepths.isEmpty() || possibleDepths.contains (wanted))
        return possibleDepths.isEmpty() ? 0 : wanted;
    // Wanting 32 from 16 and 24 gives 24; wanting 8 finds nothing lower, so below stays 0 and the
    // first listed, 16, is taken.
    int below = 0;
    for (int depth : possibleDepths)
        if (depth < wanted && depth > below)
            below = depth;
    return below > 0 ? below : possibleDepths.getFirst();
}

bool isFloatOutput (ExportFormat exportFormat, int bitDepth)
{
    return exportFormat == ExportFormat::wav && bitDepth == 32;
}

bool ditherApplies (bool ditherOn, bool floatOutput, double gain, const SourceSampleFormat& source, int bitDepth)
{
    // A 16-bit integer source written at 16 bits with unity gain stays undithered; a 24-bit one
    // does not.
    const bool samplesChange = ! isUnityGain (gain) || source.floatingPoint || bitDepth != source.bitsPerSample;
    return ditherOn && ! floatOutput && samplesChange;
}
