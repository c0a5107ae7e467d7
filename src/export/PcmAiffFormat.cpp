#include "export/PcmAiffFormat.h"

juce::Array<int> PcmAiffFormat::getPossibleBitDepths()
{
    return { 8, 16, 24, 32 };
}
