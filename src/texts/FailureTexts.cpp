/*
 * Turns the failure codes of measuring and of writing into message text, one switch for each
 * enumeration. Measurement messages are fixed English literals, while nearly all write messages go
 * through tr, either as an English and Chinese pair or as an entry of Words. Details such as the
 * path, channel count or system reason come from the WriteFailure record, and a case reads only
 * the fields its message needs. A code that stands for no failure gives an empty string.
 */
#include "texts/FailureTexts.h"

#include "texts/Words.h"

namespace
{
juce::String withReason (const juce::String& text, const juce::String& reason)
{
    // The brackets go through tr apart from the reason, which is appended as it came. The English
    // opening bracket brings its own leading space; the full-width Chinese one needs none.
    return reason.isEmpty() ? text : text + tr (" (", "（") + reason + tr (")", "）");
}

juce::String cannotCreateWriterText (int channels, int bitDepth)
{
    // The sentence is cut around its numbers so that both languages share one order of values: 2
    // channels at 24 bits gives "Cannot create audio writer (channels 2, bit depth 24)". A
    // reworded translation must keep channels before bit depth.
    return tr ("Cannot create audio writer (channels ", "无法创建音频写入器（声道 ") + juce::String (channels)
         + tr (", bit depth ", "，位深 ") + juce::String (bitDepth) + tr (")", "）");
}
} // namespace

juce::String measurementFailureText (MeasurementFailure failure)
{
    switch (failure)
    {
        case MeasurementFailure::fileNotFound: return "File not found";
        case MeasurementFailure::unsupportedFormat: return "Unsupported or unreadable format";
        case MeasurementFailure::noSamples: return "File has no samples";
        case MeasurementFailure::cancelled: return "Cancelled";
        case MeasurementFailure::readFailed: return "Failed to read audio";
        case MeasurementFailure::silent: return "No active audio above silence threshold";
        case MeasurementFailure::invalidSampleRate: return "Invalid sample rate";
        case MeasurementFailure::emptyBuffer: return "Empty audio buffer";
        // The figure is part of the literal, so it does not follow a gate level changed elsewhere;
        // the -100 dBFS below is fixed in the same way.
        case MeasurementFailure::belowAbsoluteGate: return "No audio above LUFS absolute gate (-70 LKFS)";
        case MeasurementFailure::belowRelativeGate: return "No audio above LUFS relative gate";
        case MeasurementFailure::nonFiniteSamples: return "File holds samples that are not numbers (NaN or infinite)";
        case MeasurementFailure::notRegularFile: return "Not a regular file";
        case MeasurementFailure::permissionDenied: return "Permission denied";
        case MeasurementFailure::truncated: return "File ends before the length its header gives";
        case MeasurementFailure::changedWhileRead: return "File changed while it was being read";
        case MeasurementFailure::changedSinceMeasured: return "File changed since it was measured";
        case MeasurementFailure::noLevel: return "No level above -100 dBFS";
        // An enumerator added without a case also lands here and yields an empty text, and the
        // default label keeps the compiler's usual unhandled-enumerator warning quiet.
        case MeasurementFailure::none:
        default: return {};
    }
}

juce::String writeFailureText (const WriteFailure& f)
{
    using Reason = WriteFailure::Reason;
    switch (f.reason)
    {
        case Reason::cannotReadSource: return tr ("Cannot read source file", "无法读取源文件");
        case Reason::unsupportedChannelCount:
            return "Unsupported channel count: " + juce::String (f.channels) + " (only mono and stereo are supported)";
        case Reason::sourceHasNoAudio: return tr ("Source file has no audio", "源文件没有音频数据");
        case Reason::sourceNotRegularFile: return tr ("Source is not a regular file", "源文件不是普通文件");
        case Reason::sourcePermissionDenied:
            return tr ("Cannot read source file (permission denied)", "无法读取源文件（权限不足）");
        case Reason::sourceTruncated:
            return tr ("Source file ends before the length its header gives", "源文件比其文件头所写的长度短");
        case Reason::sourceChanged: return tr ("Source file changed since it was measured", "源文件在测量之后被更改");
        case Reason::sourceNotFinite:
            return tr ("Source holds samples that are not numbers (NaN or infinite)", "源文件含有非数值采样（NaN 或无穷大）");
        case Reason::cannotCreateFolder:
            // The path is joined before the reason, so an empty systemReason still leaves a
            // complete message ending in the path.
            return withReason (tr ("Cannot create output folder: ", "无法创建输出文件夹：") + f.path, f.systemReason);
        // The path follows directly, so the Words entry has to end with its own separator, as the
        // literals in the neighbouring cases do.
        case Reason::outputNotWritable: return tr (Words::outputNotWritable) + f.path;
        case Reason::outputIsSource:
            return tr ("Output would replace its own source: ", "输出会覆盖其源文件：") + f.path;
        case Reason::outputIsOtherSource:
            return tr ("Output would replace another source file: ", "输出会覆盖另一个源文件：") + f.path;
        case Reason::cannotCreateFile:
            return withReason (tr ("Cannot create output file: ", "无法创建输出文件：") + f.path, f.systemReason);
        case Reason::cannotCreateWriter: return cannotCreateWriterText (f.channels, f.bitDepth);
        case Reason::cancelled: return tr (Words::cancelled);
        case Reason::readFailed: return tr (Words::readSourceFailed);
        case Reason::writeFailed: return tr (Words::writeFailed);
        case Reason::none:
        default: return {};
    }
}
