#include "bridge/SettingsObject.h"

#include "bridge/ProtocolWords.h"

namespace
{
template <typename Floats>
juce::var numberList (const Floats& values)
{
    juce::Array<juce::var> list;
    for (const float v : values)
        list.add ((double) v);
    return list;
}
} // namespace

juce::var makeSettingsObject (const AppSettings& s, bool darkTheme)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("targetMode", targetModeWord (s.targetMode));
    o->setProperty ("targetRmsDbfs", (double) s.targetRmsDbfs);
    o->setProperty ("targetLufs", (double) s.targetLufs);
    o->setProperty ("detentSlotsRms", numberList (s.detentSlotsRms));
    o->setProperty ("detentSlotsLufs", numberList (s.detentSlotsLufs));
    o->setProperty ("customTargetsRms", numberList (s.customTargetsRms));
    o->setProperty ("customTargetsLufs", numberList (s.customTargetsLufs));
    o->setProperty ("maxGainUpDb", (double) s.maxGainUpDb);
    o->setProperty ("maxGainDownDb", (double) s.maxGainDownDb);
    o->setProperty ("silenceThresholdDbfs", (double) s.silenceThresholdDbfs);
    o->setProperty ("useTruePeakForWarning", s.useTruePeakForWarning);
    o->setProperty ("enforcePeakCeiling", s.enforcePeakCeiling);
    o->setProperty ("peakCeilingDb", (double) s.peakCeilingDb);
    o->setProperty ("processedToleranceDb", (double) s.processedToleranceDb);
    o->setProperty ("gainMode", gainModeWord (s.gainMode));
    o->setProperty ("exportVerify", exportVerifyWord (s.exportVerify));
    o->setProperty ("exportFormat", exportFormatWord (s.exportFormat));
    o->setProperty ("exportBitDepth", exportBitDepthWord (s.exportBitDepth));
    o->setProperty ("namingMode", namingModeWord (s.namingMode));
    o->setProperty ("outputDirectory", s.outputDirectory);
    o->setProperty ("followSystemTheme", s.followSystemTheme);
    o->setProperty ("uiTheme", uiThemeWord (darkTheme));
    o->setProperty ("uiLanguage", uiLanguageWord (s.uiLanguage));
    o->setProperty ("limitPeaks", s.limitPeaks);
    o->setProperty ("keepTags", s.keepTags);
    return o.get();
}
