/*
 * Converts target lists between the settings file's text and float values, and keeps the active
 * target among its mode's slots. Both readers pass through readItems, so values are already on the
 * half-dB grid when they are compared, and duplicates are judged by isSameTarget, not by exact
 * equality. The slots must be read before adoptAsDetent runs, since it overwrites one of them.
 */
#include "settings/TargetLists.h"

#include "settings/TargetValues.h"

#include <algorithm>

namespace
{
bool containsTarget (std::span<const float> values, float v)
{
    return std::any_of (values.begin(), values.end(), [v] (float x) { return isSameTarget (x, v); });
}

// The normalised numbers of the non-empty items, in the order written.
std::vector<float> readItems (const juce::String& text)
{
    std::vector<float> values;
    // Empty items are skipped because getFloatValue would read them as 0, a valid target:
    // "-24,,-18" gives two values, not three.
    for (const auto& item : juce::StringArray::fromTokens (text, ",", {}))
        if (item.trim().isNotEmpty())
            values.push_back (normaliseTargetDb (item.trim().getFloatValue()));
    return values;
}
} // namespace

std::array<float, 3> readDetentSlots (const juce::String& text, const std::array<float, 3>& defaults)
{
    std::vector<float> kept;
    // File values take precedence over defaults. "-18.1,-18,-30" normalises to -18, -18, -30,
    // keeps -18 and -30, and leaves one slot for a default.
    for (auto v : readItems (text))
        if (kept.size() < 3 && ! containsTarget (kept, v))
            kept.push_back (v);
    for (auto d : defaults)
        if (kept.size() < 3 && ! containsTarget (kept, d))
            kept.push_back (d);
    // Three distinct defaults always fill the slots; this guards a defaults array with repeats.
    for (auto d : defaults)
        if (kept.size() < 3)
            kept.push_back (d);
    return { kept[0], kept[1], kept[2] };
}

std::vector<float> readCustomTargets (const juce::String& text, TargetMode mode)
{
    std::vector<float> list;
    for (auto v : readItems (text))
    {
        // Counts kept values only, so dropped items use up no room; the cut follows written order,
        // before sorting.
        if ((int) list.size() >= AppSettings::maxCustomTargets)
            break;
        if (! isBuiltInTarget (v, mode) && ! containsTarget (list, v))
            list.push_back (v);
    }
    std::sort (list.begin(), list.end(), std::greater<float>());
    return list;
}

juce::String formatTargetList (std::span<const float> values)
{
    juce::StringArray items;
    // One decimal loses nothing on half-dB steps.
    for (auto v : values)
        items.add (juce::String (v, 1));
    return items.joinIntoString (",");
}

void adoptAsDetent (AppSettings& settings)
{
    const bool lufs = settings.isLufsMode();
    auto& slots = lufs ? settings.detentSlotsLufs : settings.detentSlotsRms;
    const auto target = settings.activeTarget();
    if (! containsTarget (slots, target))
        slots[(size_t) (lufs ? AppSettings::adoptedDetentSlotLufs : AppSettings::adoptedDetentSlotRms)] = target;
}
