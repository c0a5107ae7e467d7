#include "export/StagedOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace
{
// Hidden, with an extension no import takes (a left-over after a crash is never imported), and
// short, so that it fits wherever the target's own name fits.
juce::File temporaryFor (const juce::File& target)
{
    const auto tag = juce::Uuid().toString(); // unique across pool threads and processes
    return target.getSiblingFile (".sonalto-" + tag + ".tmp");
}
} // namespace

StagedOutputFile::StagedOutputFile (const juce::File& t)
    : target (t),
      temporary (temporaryFor (t))
{
}

StagedOutputFile::~StagedOutputFile()
{
    if (! committed)
        discard();
}

std::unique_ptr<CheckedFileOutputStream> StagedOutputFile::openStream (juce::String& reason)
{
    auto stream = std::make_unique<CheckedFileOutputStream> (temporary, streamHealth);
    if (stream->openedOk())
        return stream;
    reason = stream->getStatus().getErrorMessage();
    stream.reset();
    discard();
    return nullptr;
}

bool StagedOutputFile::writtenCompletely() const
{
    return streamHealth.closed && ! streamHealth.failed && temporary.getSize() == streamHealth.bytesExpected;
}

juce::Result StagedOutputFile::commit()
{
    // rename() replaces an existing target atomically; JUCE's moveFileTo deletes it first.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (juce::String (std::error_code (errno, std::generic_category()).message()));
    committed = true;
    return juce::Result::ok();
}

void StagedOutputFile::discard()
{
    temporary.deleteFile();
}
