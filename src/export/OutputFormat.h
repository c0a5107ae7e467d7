#pragma once

#include "export/PcmAiffFormat.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The format, bit depth and dither decision of one levelled file. Pure functions; called on the
// export's pool threads with that write's own format manager and AIFF format.

/** What the source file is, as its reader reports it. */
struct SourceSampleFormat
{
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

/** The export format setting's format: the manager's WAV or FLAC format, or the given AIFF format;
    nullptr when the manager has none for the extension. */
juce::AudioFormat* chooseOutputFormat (juce::AudioFormatManager& formats, PcmAiffFormat& aiff, ExportFormat exportFormat);

/** 16, 24 or 32 for those settings; "source" keeps an integer source of 1 to 24 bits, else 24. */
int wantedBitDepth (int exportBitDepth, const SourceSampleFormat& source);

/** The wanted depth when listed, else the largest listed depth below it, else the first listed;
    0 when none is listed. */
int actualBitDepth (int wanted, const juce::Array<int>& possibleDepths);

/** Only WAV writes 32 bits as IEEE float; every other output is integer. */
bool isFloatOutput (ExportFormat exportFormat, int bitDepth);

/** Dither applies when it is on, the output is integer and the samples change: a gain other than 1,
    a float source, or a bit depth other than the source's. */
bool ditherApplies (bool ditherOn, bool floatOutput, double gain, const SourceSampleFormat& source, int bitDepth);
