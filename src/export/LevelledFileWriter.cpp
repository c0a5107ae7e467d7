#include "export/LevelledFileWriter.h"

#include "export/LevelledBlockCopy.h"
#include "export/OutputFormat.h"
#include "export/OutputPath.h"
#include "export/StagedOutputFile.h"
#include "analysis/SourceReader.h"
#include "export/TagCarrier.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

namespace
{
using Reason = WriteFailure::Reason;

LevelledWriteResult failure (WriteFailure why)
{
    LevelledWriteResult result;
    result.failure = std::move (why);
    return result;
}

LevelledWriteResult failure (Reason reason)
{
    return failure (WriteFailure { reason });
}

juce::File targetPathFor (const FileEntry& entry, const AppSettings& settings, const juce::String& batchRoot)
{
    const auto extension = outputExtension (settings.exportFormat);
    const auto planned = entry.outputPath.isNotEmpty() ? juce::File (entry.outputPath).withFileExtension (extension)
                                                       : outputPathFor (entry, settings, batchRoot);
    return awayFromSource (planned, entry.file, extension);
}

// Parallel writers share folders: creating one and testing the result happen under one lock.
WriteFailure prepareFolder (const juce::File& folder)
{
    static std::mutex folderLock;
    const std::scoped_lock lock (folderLock);
    const auto created = folder.createDirectory();
    if (folder.isDirectory())
        return {};
    return { Reason::cannotCreateFolder, folder.getFullPathName(), created.failed() ? created.getErrorMessage() : juce::String() };
}

// A file marked read-only (no write permission for anyone) counts as not writable even for a
// user whom the system would let write, such as root.
bool isWritable (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    return ::stat (path, &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access (path, W_OK) == 0;
}

// Whether the target is the source file itself, whatever links its folders have become: an export
// folder swapped for a link to the sources' folder must never let a copy replace its source, nor,
// through a link into the sources' tree, another file of the batch.
Reason sourceInTheWay (const juce::File& target, const juce::File& source, const LevelledWriteContext& context)
{
    struct stat t {}, s {};
    if (::stat (target.getFullPathName().toRawUTF8(), &t) != 0)
        return Reason::none;
    if (::stat (source.getFullPathName().toRawUTF8(), &s) == 0 && t.st_dev == s.st_dev && t.st_ino == s.st_ino)
        return Reason::outputIsSource;
    return context.batchSources != nullptr && context.batchSources->contains (target) ? Reason::outputIsOtherSource
                                                                                      : Reason::none;
}

WriteFailure checkExistingTarget (const juce::File& target, const juce::File& source, const LevelledWriteContext& context)
{
    if (const auto inTheWay = sourceInTheWay (target, source, context); inTheWay != Reason::none)
        return { inTheWay, target.getFullPathName() };
    const auto path = target.getFullPathName();
    if (target.isDirectory())
        return { Reason::cannotCreateFile, path, juce::String (std::error_code (EISDIR, std::generic_category()).message()) };
    if (target.existsAsFile() && ! isWritable (target))
        return { Reason::outputNotWritable, path };
    return {};
}

Reason copyFailure (LevelledBlockCopy::Result result)
{
    switch (result)
    {
        case LevelledBlockCopy::Result::cancelled: return Reason::cancelled;
        case LevelledBlockCopy::Result::readFailed: return Reason::readFailed;
        case LevelledBlockCopy::Result::nonFiniteSamples: return Reason::sourceNotFinite;
        case LevelledBlockCopy::Result::writeFailed:
        case LevelledBlockCopy::Result::finished:
        default: return Reason::writeFailed;
    }
}

Reason sourceFailure (SourceProblem problem)
{
    switch (problem)
    {
        case SourceProblem::notRegularFile: return Reason::sourceNotRegularFile;
        case SourceProblem::permissionDenied: return Reason::sourcePermissionDenied;
        case SourceProblem::truncated: return Reason::sourceTruncated;
        case SourceProblem::changed: return Reason::sourceChanged;
        case SourceProblem::none: return Reason::none;
        case SourceProblem::notFound:
        case SourceProblem::unsupported:
        default: return Reason::cannotReadSource;
    }
}

WriteFailure writerFailure (int channels, int bitDepth)
{
    WriteFailure f { Reason::cannotCreateWriter };
    f.channels = channels;
    f.bitDepth = bitDepth;
    return f;
}

// WAV to WAV keeps the chunks JUCE's WAV reader gathers and its writer writes again: the
// broadcast-wave description, the INFO list, cue points, loops and the rest.
juce::StringPairArray carriedChunks (const juce::AudioFormatReader& reader, const AppSettings& settings, bool withTags)
{
    const bool wavToWav = reader.getFormatName() == "WAV file" && settings.exportFormat == ExportFormat::wav;
    return withTags && wavToWav ? reader.metadataValues : juce::StringPairArray();
}

// Writes the source to the target under a temporary name and, with withTags, carries its tags
// into the finished file before it takes the target's name. tagsFailed tells the caller that the
// tags could not be saved, in which case nothing was committed.
LevelledWriteResult writeStaged (juce::AudioFormatManager& formats, SourceReader& sourceReader, const juce::File& sourceFile,
                                 const juce::File& target, const AppSettings& settings, double gain,
                                 const std::atomic<bool>* cancelFlag, const LevelledWriteContext& context,
                                 bool withTags, bool& tagsFailed)
{
    tagsFailed = false;
    auto& reader = *sourceReader.reader();
    const auto path = target.getFullPathName();
    const int channels = (int) reader.numChannels;
    StagedOutputFile staged (target);
    juce::String reason;
    auto stream = staged.openStream (reason);
    if (stream == nullptr)
        return failure ({ Reason::cannotCreateFile, path, reason });

    PcmAiffFormat aiff;
    auto* format = chooseOutputFormat (formats, aiff, settings.exportFormat);
    if (format == nullptr)
        return failure (writerFailure (channels, 0));
    const SourceSampleFormat source { (int) reader.bitsPerSample, reader.usesFloatingPointData };
    const int depth = actualBitDepth (wantedBitDepth (settings.exportBitDepth, source), format->getPossibleBitDepths());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), reader.sampleRate, (unsigned) channels, depth,
                                 carriedChunks (reader, settings, withTags), 0));
    if (writer == nullptr)
        return failure (writerFailure (channels, depth));
    stream.release(); // the writer owns and closes it now

    LevelledBlockCopy::Options options;
    options.gain = gain;
    options.bitDepth = depth;
    options.floatOutput = isFloatOutput (settings.exportFormat, depth);
    options.dither = ditherApplies (settings.ditherOnExport, options.floatOutput, gain, source, depth);
    options.limitPeaks = settings.limitsPeaks();
    options.limitCeilingDb = settings.peakCeilingDb;
    options.sampleRate = reader.sampleRate;
    options.cancelFlag = cancelFlag;
    options.afterBlock = context.afterBlock;
    LevelledBlockCopy copy (channels, reader.lengthInSamples, options);
    const auto copied = copy.run (reader, *writer);
    writer.reset(); // finishes the header and syncs the file

    if (copied != LevelledBlockCopy::Result::finished)
        return failure (copyFailure (copied));
    // A source cut short or rewritten under the reader was padded or mixed: never a levelled copy.
    if (const auto problem = sourceReader.checkAfterReading(); problem != SourceProblem::none)
        return failure (sourceFailure (problem));
    if (! staged.writtenCompletely())
        return failure (Reason::writeFailed);
    if (withTags && context.carryTagsInto (sourceFile, reader.getFormatName(), staged.temporaryFile(), settings.exportFormat)
                        == TagCarryResult::saveFailed)
    {
        tagsFailed = true;
        return failure (Reason::writeFailed);
    }
    // The folder may have become a link while the copy was written.
    if (const auto inTheWay = sourceInTheWay (target, sourceFile, context); inTheWay != Reason::none)
        return failure ({ inTheWay, path });
    if (const auto moved = staged.commit(); moved.failed())
        return failure ({ Reason::cannotCreateFile, path, moved.getErrorMessage() });
    return { true, path, {}, copy.getLimiterStats() };
}
} // namespace

LevelledWriteResult writeLevelledFile (juce::AudioFormatManager& formats, const FileEntry& entry,
                                       const AppSettings& settings, const juce::String& batchRoot,
                                       double gainLinear, const std::atomic<bool>* cancelFlag,
                                       const LevelledWriteContext& context)
{
    SourceReader source (formats, entry.file);
    if (source.problem() != SourceProblem::none)
        return failure (sourceFailure (source.problem()));
    const auto* reader = source.reader();
    if (reader->numChannels > 2)
    {
        WriteFailure refused { Reason::unsupportedChannelCount };
        refused.channels = (int) reader->numChannels;
        return failure (refused);
    }
    if (reader->numChannels < 1 || reader->lengthInSamples < 1)
        return failure (Reason::sourceHasNoAudio);
    if (entry.measuredSource.isSet() && source.stampAtOpen() != entry.measuredSource)
        return failure (Reason::sourceChanged);
    if (const auto problem = source.checkDeclaredLength(); problem != SourceProblem::none)
        return failure (sourceFailure (problem));

    const auto target = targetPathFor (entry, settings, batchRoot);
    if (auto refused = prepareFolder (target.getParentDirectory()); refused.failed())
        return failure (std::move (refused));
    if (auto refused = checkExistingTarget (target, entry.file, context); refused.failed())
        return failure (std::move (refused));
    bool tagsFailed = false;
    auto result = writeStaged (formats, source, entry.file, target, settings, gainLinear, cancelFlag, context, settings.keepTags, tagsFailed);
    if (tagsFailed) // a tag that cannot be carried is dropped: the copy is written again without tags
        result = writeStaged (formats, source, entry.file, target, settings, gainLinear, cancelFlag, context, false, tagsFailed);
    return result;
}
