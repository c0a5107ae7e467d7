// The update preferences file on any content: the skipped version comes back normalised (loading
// what was saved gives it again), or empty.

#include "FuzzCheck.h"
#include "ScratchFile.h"

#include "update/Update.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile input ("loaded/update-prefs.json");
    static const UpdatePreferences loaded (input.file().getParentDirectory());
    static const UpdatePreferences saved (ScratchFile::folder().getChildFile ("saved"));

    input.write (data, size);
    const auto version = loaded.loadSkippedVersion();
    fuzzRequire (version == normaliseVersion (version), "a skipped version that is not normalised");

    fuzzRequire (saved.saveSkippedVersion (version), "saving the skipped version");
    fuzzRequire (saved.loadSkippedVersion() == version, "the skipped version comes back the same after a save");
    return 0;
}
