#include "web/HostTexts.h"

#include "texts/SupportedFormatsText.h"
#include "texts/UiLanguage.h"

juce::String resourcesMissingText()
{
    return tr ("UI resources not found; please reinstall.", "界面资源缺失，请重新安装。\nUI resources not found.");
}

juce::String webRuntimeMissingText()
{
    return tr ("The WebKitGTK runtime is required.\nInstall the package libwebkit2gtk-4.1-0 and try again.",
               "需要 WebKitGTK 运行时。\n请安装软件包 libwebkit2gtk-4.1-0 后重试。");
}

juce::String dropOverlayTitle()
{
    return tr ("Drop files or folders", "拖入文件或文件夹");
}

juce::String dropOverlayHint()
{
    return supportedFormatsText();
}

juce::String browseFilesTitle()
{
    return tr ("Browse files…", "浏览文件…");
}

juce::String chooseOutputFolderTitle()
{
    return tr ("Choose output folder", "选择输出目录");
}
