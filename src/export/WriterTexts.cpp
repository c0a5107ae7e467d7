#include "export/WriterTexts.h"

#include "texts/Words.h"

namespace
{
juce::String withReason (const juce::String& text, const juce::String& reason)
{
    return reason.isEmpty() ? text : text + tr (" (", "（") + reason + tr (")", "）");
}
} // namespace

namespace WriterText
{
juce::String cannotReadSource()
{
    return tr ("Cannot read source file", "无法读取源文件");
}

juce::String unsupportedChannelCount (int channels)
{
    return "Unsupported channel count: " + juce::String (channels) + " (only mono and stereo are supported)";
}

juce::String sourceHasNoAudio()
{
    return tr ("Source file has no audio", "源文件没有音频数据");
}

juce::String cannotCreateFolder (const juce::String& folder, const juce::String& reason)
{
    return withReason (tr ("Cannot create output folder: ", "无法创建输出文件夹：") + folder, reason);
}

juce::String outputNotWritable (const juce::String& path)
{
    return tr (Words::outputNotWritable) + path;
}

juce::String cannotCreateFile (const juce::String& path, const juce::String& reason)
{
    return withReason (tr ("Cannot create output file: ", "无法创建输出文件：") + path, reason);
}

juce::String cannotCreateWriter (int channels, int bitDepth)
{
    return tr ("Cannot create audio writer (channels ", "无法创建音频写入器（声道 ") + juce::String (channels)
         + tr (", bit depth ", "，位深 ") + juce::String (bitDepth) + tr (")", "）");
}

juce::String cancelled()
{
    return tr (Words::cancelled);
}

juce::String readFailed()
{
    return tr (Words::readSourceFailed);
}

juce::String writeFailed()
{
    return tr (Words::writeFailed);
}
} // namespace WriterText
