#include "texts/SupportedFormatsText.h"

#include "texts/UiLanguage.h"

juce::String supportedFormatsText()
{
    // Only formats with a reader on this platform; there is no Windows Media reader here.
    const juce::StringArray formats { "WAV", "AIFF", "FLAC", "Ogg", "MP3" };
    return formats.joinIntoString (tr (", ", "、")) + tr (", mono / stereo", "，单声道 / 立体声");
}
