// The parameter commands, one table row each: the value they store, where they stop early and which
// consequence follows (re-measure, re-plan, save only). Every row starts from a previewed batch of
// two tones and one silent file, so that each consequence leaves a different mark.

#include "AppControllerFixture.h"
#include "texts/UiLanguage.h"

#include <cmath>
#include <limits>

namespace
{
using Events = std::vector<std::string>;

// NaN compares unequal to everything, itself included, so neither an equality test nor a range
// comparison catches it. Most commands ignore it, but a custom target of NaN selects -18.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// A plain clamp would turn infinity into the nearest limit. The rows expect otherwise: an infinite
// offset is stored as 0, where 30 is stored as 24, and an infinite gain limit or threshold changes
// nothing.
constexpr float infinity = std::numeric_limits<float>::infinity();

/** What a row's steps may touch. */
struct Context
{
    // The members are references, so the controller, the flag and the folder must outlive the
    // context.
    AppController& controller;
    bool& systemDark;
    const juce::File& folder; // a scratch folder outside the music
};
using Step = std::function<void (Context&)>;
using Check = std::function<void (const AppSettings&, const std::vector<FileEntry>&, AppController&)>;

// What a command does to the batch. It decides which notifications, which saved settings and which
// entry statuses run() expects, so a row's own check covers just the values special to it.
enum class Consequence
{
    none,      // no change, no notification
    saveOnly,  // saved, one notification, the batch untouched
    remeasure, // every entry but the silent one pending again
    replan     // planned again: nothing pending, nothing done
};

// One command with its preparation and expected result. run() imports the batch, runs the set-up,
// analyses, previews, exports if asked, then runs the command and compares.
struct Row
{
    // Also becomes part of the test name, so it must be unique and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    // The one step under test; what it sends and changes is compared with the state right before
    // it.
    Step command;
    Consequence consequence;
    // Extra checks on the settings, the entries after the command and the controller. May be left
    // empty.
    Check expect = {};
    // Runs after the import but before the analysis and the preview, so these steps may leave
    // entries pending without spoiling the starting point.
    std::vector<Step> setup = {};
    bool omitsEntries = false; // a target command on a non-empty batch
    // False leaves out the import, the analysis and the preview, so the command meets an empty
    // batch.
    bool withBatch = true;
    // Gives the row an export summary to keep or lose. It has an effect only together with
    // withBatch.
    bool exportFirst = false;
};

// GoogleTest prints the parameter of a failing test through this operator; without it the output
// would be a dump of bytes.
std::ostream& operator<< (std::ostream& out, const Row& row)
{
    return out << row.name;
}

// Shared set-up step. It has to stand before the table, whose rows copy it while they are
// initialised.
Step lufsMode = [] (Context& c) { c.controller.setLoudnessMode (true); };

// Targets are rounded to the nearest half dB and then limited. -163 is -16.3, or -32.6 half steps,
// which gives -33 and so -16.5; -162 gives -32.4, then -32 and -16.0. 30 is +3.0 and ends at 0,
// -750 is -75 and ends at -60. -181 rounds to the current -18.0 and stops. The table is used
// twice: by the parameterised test and by the test of the busy controller.
const Row rows[] = {
    // Target level in tenths: 0.5 dB steps inside -60..0.
    { .name = "TargetLevelMinus16_3GivesMinus16_5", .command = [] (Context& c) { c.controller.setTargetLevel (-163); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.targetRmsDbfs, -16.5f); }, .omitsEntries = true },
    { .name = "TargetLevelMinus16_2GivesMinus16", .command = [] (Context& c) { c.controller.setTargetLevel (-162); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.targetRmsDbfs, -16.0f); }, .omitsEntries = true },
    { .name = "TargetLevelPlus3GivesZero", .command = [] (Context& c) { c.controller.setTargetLevel (30); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.targetRmsDbfs, 0.0f); }, .omitsEntries = true },
    { .name = "TargetLevelMinus75GivesMinus60", .command = [] (Context& c) { c.controller.setTargetLevel (-750); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.targetRmsDbfs, -60.0f); }, .omitsEntries = true },
    { .name = "TargetLevelRoundingToTheCurrentTargetStops", .command = [] (Context& c) { c.controller.setTargetLevel (-181); },
      .consequence = Consequence::none },
    { .name = "TargetLevelOnAnEmptyBatchOnlyNotifies", .command = [] (Context& c) { c.controller.setTargetLevel (-200); },
      .consequence = Consequence::saveOnly,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.targetRmsDbfs, -20.0f); }, .withBatch = false },

    // Detent adoption.
    { .name = "LufsTargetReplacesTheMiddleDetent", .command = [] (Context& c) { c.controller.setTargetLevel (-210); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              EXPECT_EQ (s.targetLufs, -21.0f);
              // The slots were -24, -23 and -18. The new target takes the slot that held the
              // former target of -23, and the other two stay.
              EXPECT_EQ (s.detentSlotsLufs, (std::array<float, 3> { -24.0f, -21.0f, -18.0f }));
          },
      .setup = { lufsMode }, .omitsEntries = true },
    { .name = "RmsTargetReplacesTheLastDetent", .command = [] (Context& c) { c.controller.setTargetLevel (-210); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) {
          // In RMS mode the former target of -18 sat in the last slot, so that one changes. The
          // slots need not stay in ascending order.
          EXPECT_EQ (s.detentSlotsRms, (std::array<float, 3> { -23.0f, -20.0f, -21.0f }));
      },
      .omitsEntries = true },
    { .name = "TargetOnADetentKeepsTheDetents", .command = [] (Context& c) { c.controller.setTargetLevel (-230); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) {
          // -23 is already the first slot, so selecting it replaces none. Otherwise the value
          // would appear twice.
          EXPECT_EQ (s.detentSlotsRms, (std::array<float, 3> { -23.0f, -20.0f, -18.0f }));
      },
      .omitsEntries = true },

    // Loudness mode.
    { .name = "SwitchingToLufsTurnsTruePeakOn", .command = [] (Context& c) { c.controller.setLoudnessMode (true); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, const std::vector<FileEntry>& e, auto&) {
              EXPECT_EQ (s.targetMode, TargetMode::lufs);
              // The set-up turned the flag off, so finding it on shows that the switch to LUFS did
              // it.
              EXPECT_TRUE (s.useTruePeakForWarning);
              // The entries already carry the new mode and its label while they wait for the
              // measurement, so the page does not show a LUFS target with an RMS label.
              EXPECT_TRUE (e[0].measuredAsLufs);
              EXPECT_EQ (e[0].targetLabel, "-23.0 LUFS");
              EXPECT_EQ (e[2].status, EntryStatus::pending); // the loudness gates decide silence too
          },
      .setup = { [] (Context& c) { c.controller.setUseTruePeakForWarning (false); } } },
    { .name = "SwitchingBackToRmsLeavesTruePeakOn", .command = [] (Context& c) { c.controller.setLoudnessMode (false); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, const std::vector<FileEntry>& e, auto&) {
              EXPECT_EQ (s.targetMode, TargetMode::rms);
              // The set-up turns the flag off and then enters LUFS mode, which turns it on. Going
              // back to RMS does not restore the earlier choice.
              EXPECT_TRUE (s.useTruePeakForWarning);
              EXPECT_FALSE (e[1].measuredAsLufs);
              // Each mode keeps a target of its own, so the RMS target of -18 is back after the
              // visit to LUFS.
              EXPECT_EQ (e[1].targetLabel, "-18.0 RMS");
          },
      .setup = { [] (Context& c) { c.controller.setUseTruePeakForWarning (false); }, lufsMode } },
    { .name = "TheSameLoudnessModeStops", .command = [] (Context& c) { c.controller.setLoudnessMode (false); },
      .consequence = Consequence::none },

    // Custom targets.
    { .name = "ABuiltInCustomTargetIsSelectedNotListed", .command = [] (Context& c) { c.controller.addCustomTargetDb (-23.0f); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              EXPECT_TRUE (s.customTargetsLufs.empty());
              // -23 was the LUFS target before the command as well, yet the batch is pending
              // again: unlike setTargetLevel, this command does not stop at an unchanged target.
              EXPECT_EQ (s.targetLufs, -23.0f);
          },
      .setup = { lufsMode }, .omitsEntries = true },
    { .name = "ASeventeenthCustomTargetIsSelectedNotListed",
      .command = [] (Context& c) { c.controller.addCustomTargetDb (-50.0f); }, .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              // The list holds at most 16 values per mode. The set-up has filled it, so the new
              // one cannot be added.
              EXPECT_EQ (s.customTargetsRms.size(), 16u);
              EXPECT_EQ (std::count (s.customTargetsRms.begin(), s.customTargetsRms.end(), -50.0f), 0);
              // A full list limits what is remembered, not what can be selected.
              EXPECT_EQ (s.targetRmsDbfs, -50.0f);
          },
      .setup = { [] (Context& c) {
          // Adds -30, -31 and so on down to -45: 16 different values, none of them a built-in
          // target and none equal to the -50 of the command.
          for (int i = 0; i < 16; ++i)
              c.controller.addCustomTargetDb (-30.0f - (float) i);
      } },
      .omitsEntries = true },
    { .name = "ANonFiniteCustomTargetSelectsMinus18", .command = [] (Context& c) { c.controller.addCustomTargetDb (nan); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.targetLufs, -18.0f); }, .setup = { lufsMode },
      .omitsEntries = true },
    { .name = "ACustomTargetIsNormalisedListedAndAdopted",
      .command = [] (Context& c) { c.controller.addCustomTargetDb (-30.26f); }, .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              // -30.26 is -60.52 half steps, which rounds to -61 and gives -30.5. The list stores
              // the rounded value, not the one typed in.
              EXPECT_EQ (s.customTargetsRms, (std::vector<float> { -30.5f }));
              EXPECT_EQ (s.targetRmsDbfs, -30.5f);
              // The custom target also replaces the last detent, just as a target set directly
              // does.
              EXPECT_EQ (s.detentSlotsRms[2], -30.5f);
          },
      .omitsEntries = true },
    { .name = "RemovingTheSelectedCustomTargetKeepsTheTarget",
      .command = [] (Context& c) { c.controller.removeCustomTargetDb (-31.1f); }, .consequence = Consequence::saveOnly,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              // -31.1 is rounded to -31.0 before the search, so it finds the entry that the set-up
              // added.
              EXPECT_TRUE (s.customTargetsRms.empty());
              // Removing the value from the list does not change what is selected. The plan stays
              // valid, which is why the row expects a save and no re-measure.
              EXPECT_EQ (s.targetRmsDbfs, -31.0f);
              EXPECT_EQ (s.detentSlotsRms[2], -31.0f);
          },
      .setup = { [] (Context& c) { c.controller.addCustomTargetDb (-31.0f); } } },
    { .name = "RemovingAnAbsentCustomTargetStops", .command = [] (Context& c) { c.controller.removeCustomTargetDb (-44.0f); },
      .consequence = Consequence::none },

    // Detent slots.
    { .name = "ADetentSlotTakingAnotherSlotsValueStops",
      .command = [] (Context& c) { c.controller.setDetentSlotDb (0, -23.0f); }, .consequence = Consequence::none,
      .setup = { lufsMode } },
    { .name = "ADetentSlotOutsideTheThreeIsIgnored", .command = [] (Context& c) { c.controller.setDetentSlotDb (3, -30.0f); },
      .consequence = Consequence::none },
    { .name = "ADetentSlotIsSetListedAndSelected", .command = [] (Context& c) { c.controller.setDetentSlotDb (0, -33.2f); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              // -33.2 rounds to -33.0 and goes into slot 0, the one named by the command, and not
              // into the slot of the former target.
              EXPECT_EQ (s.detentSlotsRms, (std::array<float, 3> { -33.0f, -20.0f, -18.0f }));
              // The value was not in the list yet, so setting the slot adds it there as well.
              EXPECT_EQ (s.customTargetsRms, (std::vector<float> { -33.0f }));
              EXPECT_EQ (s.targetRmsDbfs, -33.0f);
          },
      .omitsEntries = true },

    // Gain mode and the per-entry adjustments.
    { .name = "GroupGainModeReplans", .command = [] (Context& c) { c.controller.setGainMode (true); },
      .consequence = Consequence::replan,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.gainMode, GainMode::group); } },
    { .name = "TheSameGainModeStops", .command = [] (Context& c) { c.controller.setGainMode (false); },
      .consequence = Consequence::none },
    { .name = "GainModeOnAnEmptyBatchOnlyNotifies", .command = [] (Context& c) { c.controller.setGainMode (true); },
      .consequence = Consequence::saveOnly, .withBatch = false },
    { .name = "AnOffsetOf30Stores24", .command = [] (Context& c) { c.controller.setEntryOffset (0, 30.0f); },
      .consequence = Consequence::replan,
      .expect =
          [] (auto&, const std::vector<FileEntry>& e, auto&) {
              // Limited to 24, and still different from the stored 0, so the plan is made again.
              EXPECT_EQ (e[0].userOffsetDb, 24.0);
              // An offset belongs to one entry; the neighbour must keep its own.
              EXPECT_EQ (e[1].userOffsetDb, 0.0);
          } },
    { .name = "AnInfiniteOffsetStoresZero", .command = [] (Context& c) { c.controller.setEntryOffset (0, infinity); },
      .consequence = Consequence::replan,
      .expect = [] (auto&, const std::vector<FileEntry>& e, auto&) { EXPECT_EQ (e[0].userOffsetDb, 0.0); },
      .setup = { [] (Context& c) { c.controller.setEntryOffset (0, 5.0f); } } },
    { .name = "AnOffsetWithinAThousandthStops", .command = [] (Context& c) { c.controller.setEntryOffset (0, 0.0005f); },
      .consequence = Consequence::none },
    { .name = "AnOffsetAtTheBatchSizeIsIgnored", .command = [] (Context& c) { c.controller.setEntryOffset (3, 1.0f); },
      .consequence = Consequence::none },
    { .name = "AnOffsetAtANegativeIndexIsIgnored", .command = [] (Context& c) { c.controller.setEntryOffset (-1, 1.0f); },
      .consequence = Consequence::none },
    { .name = "ExcludingAnEntryReplansItAsSkipped", .command = [] (Context& c) { c.controller.setEntryExcluded (1, true); },
      .consequence = Consequence::replan,
      .expect =
          [] (auto&, const std::vector<FileEntry>& e, auto&) {
              EXPECT_TRUE (e[1].excluded);
              // The exclusion takes effect through the new plan at once, without another analysis.
              EXPECT_EQ (e[1].status, EntryStatus::skipped);
              EXPECT_EQ (e[1].statusMessage, "Excluded");
              // An excluded file gets no gain, so nothing of its former plan remains to be shown
              // or applied.
              EXPECT_EQ (e[1].appliedGainDb, 0.0);
          } },
    { .name = "ExcludingASilentEntryIsIgnored", .command = [] (Context& c) { c.controller.setEntryExcluded (2, true); },
      .consequence = Consequence::none },

    // Gain limits, threshold, peaks.
    { .name = "MaximumGainUpOf60Stores48", .command = [] (Context& c) { c.controller.setMaxGainUpDb (60.0f); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.maxGainUpDb, 48.0f); } },
    { .name = "MaximumGainUpNotANumberIsIgnored", .command = [] (Context& c) { c.controller.setMaxGainUpDb (nan); },
      .consequence = Consequence::none },
    { .name = "MaximumGainDownOf60Stores60", .command = [] (Context& c) { c.controller.setMaxGainDownDb (60.0f); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.maxGainDownDb, 60.0f); } },
    { .name = "MaximumGainDownNotANumberKeepsTheSetting", .command = [] (Context& c) { c.controller.setMaxGainDownDb (nan); },
      .consequence = Consequence::none },
    { .name = "MaximumGainDownInfiniteKeepsTheSetting", .command = [] (Context& c) { c.controller.setMaxGainDownDb (-infinity); },
      .consequence = Consequence::none },
    { .name = "MaximumGainDownWithinAThousandthStops", .command = [] (Context& c) { c.controller.setMaxGainDownDb (24.0005f); },
      .consequence = Consequence::none },
    { .name = "SilenceThresholdRemeasuresSilentTracksToo",
      .command = [] (Context& c) { c.controller.setSilenceThresholdDbfs (-50.0f); }, .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, const std::vector<FileEntry>& e, auto&) {
              EXPECT_EQ (s.silenceThresholdDbfs, -50.0f);
              // With the flag cleared, the common check treats this entry like the tones and
              // expects it to be pending as well.
              EXPECT_FALSE (e[2].isSilentTrack); // the threshold decides silence: measured again
              EXPECT_EQ (e[2].status, EntryStatus::pending);
          } },
    { .name = "SilenceThresholdNotANumberKeepsTheSetting",
      .command = [] (Context& c) { c.controller.setSilenceThresholdDbfs (nan); }, .consequence = Consequence::none },
    { .name = "SilenceThresholdInfiniteKeepsTheSetting",
      .command = [] (Context& c) { c.controller.setSilenceThresholdDbfs (infinity); }, .consequence = Consequence::none },
    { .name = "TruePeakOffRemeasures", .command = [] (Context& c) { c.controller.setUseTruePeakForWarning (false); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, const std::vector<FileEntry>& e, auto&) {
              EXPECT_FALSE (s.useTruePeakForWarning);
              // The flag stays set, so the common check expects this entry to remain skipped while
              // the tones become pending.
              EXPECT_TRUE (e[2].isSilentTrack); // nothing that decides silence changed
              EXPECT_EQ (e[2].status, EntryStatus::skipped);
          } },
    { .name = "TheSameTruePeakFlagStops", .command = [] (Context& c) { c.controller.setUseTruePeakForWarning (true); },
      .consequence = Consequence::none },
    { .name = "APeakCeilingOf2Stores0", .command = [] (Context& c) { c.controller.setPeakCeiling (true, 2.0f); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.peakCeilingDb, 0.0f); } },
    { .name = "APeakCeilingOfMinus20StoresMinus12", .command = [] (Context& c) { c.controller.setPeakCeiling (true, -20.0f); },
      .consequence = Consequence::remeasure,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.peakCeilingDb, -12.0f); } },
    { .name = "APeakCeilingWithinAThousandthStops", .command = [] (Context& c) { c.controller.setPeakCeiling (true, -1.0005f); },
      .consequence = Consequence::none },
    { .name = "ANonFiniteCeilingKeepsTheValueButTakesTheFlag",
      .command = [] (Context& c) { c.controller.setPeakCeiling (false, nan); }, .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, auto&, auto&) {
              // The flag and the value are judged separately: the unusable number is dropped, but
              // the switch to off is a change and makes the batch pending.
              EXPECT_FALSE (s.enforcePeakCeiling);
              EXPECT_EQ (s.peakCeilingDb, -1.0f);
          } },
    { .name = "ResettingTheAdvancedSettings", .command = [] (Context& c) { c.controller.resetAdvancedSettings(); },
      .consequence = Consequence::remeasure,
      .expect =
          [] (const AppSettings& s, const std::vector<FileEntry>& e, auto&) {
              // The set-up moved the three values to 30, 12 and -50, so each check here shows a
              // real return to the default.
              EXPECT_EQ (s.maxGainUpDb, 24.0f);
              EXPECT_EQ (s.maxGainDownDb, 24.0f);
              EXPECT_EQ (s.silenceThresholdDbfs, -60.0f);
              // The reset includes the silence threshold, so the silent file must be measured
              // again too. The row after this one shows that a reset of unchanged values does the
              // same.
              EXPECT_EQ (e[2].status, EntryStatus::pending);
          },
      .setup = { [] (Context& c) { c.controller.setMaxGainUpDb (30.0f); },
                 [] (Context& c) { c.controller.setMaxGainDownDb (12.0f); },
                 [] (Context& c) { c.controller.setSilenceThresholdDbfs (-50.0f); } } },
    { .name = "ResettingDefaultsStillRemeasures", .command = [] (Context& c) { c.controller.resetAdvancedSettings(); },
      .consequence = Consequence::remeasure },

    // Export settings.
    { .name = "NamingModeIsSaved", .command = [] (Context& c) { c.controller.setNamingMode (1); },
      .consequence = Consequence::saveOnly,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.namingMode, AppSettings::namingSuffix); } },
    { .name = "NamingModeIsSavedWithoutComparing", .command = [] (Context& c) { c.controller.setNamingMode (0); },
      .consequence = Consequence::saveOnly },
    { .name = "ExportFormatClearsTheExportSummaryButNotTheReadiness",
      .command = [] (Context& c) { c.controller.setExportFormat (ExportFormat::flac, AppSettings::bitDepth24); },
      .consequence = Consequence::saveOnly,
      .expect =
          [] (const AppSettings& s, auto&, AppController& c) {
              EXPECT_EQ (s.exportFormat, ExportFormat::flac);
              EXPECT_EQ (s.exportBitDepth, AppSettings::bitDepth24);
              // The summary describes files in the old format, so it is dropped.
              EXPECT_FALSE (c.lastExport().present);
              // The preview judges levels, which do not depend on the file format, so it stays
              // valid and the next export can start right away.
              EXPECT_TRUE (c.isExportReady());
          },
      .exportFirst = true },
    { .name = "TheSameExportFormatStops", .command = [] (Context& c) { c.controller.setExportFormat (ExportFormat::wav, 0); },
      .consequence = Consequence::none,
      .expect = [] (auto&, auto&, AppController& c) { EXPECT_TRUE (c.lastExport().present); }, .exportFirst = true },
    { .name = "ExportVerifyIsSaved", .command = [] (Context& c) { c.controller.setExportVerify (1); },
      .consequence = Consequence::saveOnly,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.exportVerify, AppSettings::verifyMeasure); } },
    { .name = "TheSameExportVerifyStops", .command = [] (Context& c) { c.controller.setExportVerify (2); },
      .consequence = Consequence::none },
    { .name = "AnExistingOutputDirectoryIsStoredWithItsBookmark",
      .command = [] (Context& c) { c.controller.setOutputDirectory (c.folder.getFullPathName(), "mark"); },
      .consequence = Consequence::saveOnly,
      .expect =
          [] (const AppSettings& s, auto&, AppController& c) {
              // Compares the end of the path alone, as the folder above it differs from run to
              // run.
              EXPECT_TRUE (s.outputDirectory.endsWith ("scratch"));
              EXPECT_EQ (s.outputDirectoryBookmark, "mark");
              // Unlike the format, a new output directory leaves the last export's summary in
              // place.
              EXPECT_TRUE (c.lastExport().present);
          },
      .exportFirst = true },
    { .name = "AnEmptyBookmarkKeepsTheStoredOne",
      .command = [] (Context& c) { c.controller.setOutputDirectory (c.folder.getFullPathName(), ""); },
      .consequence = Consequence::saveOnly,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.outputDirectoryBookmark, "first"); },
      .setup = { [] (Context& c) { c.controller.setOutputDirectory (c.folder.getFullPathName(), "first"); } } },
    { .name = "AMissingOutputDirectoryIsIgnored",
      .command = [] (Context& c) { c.controller.setOutputDirectory (c.folder.getChildFile ("missing").getFullPathName(), "m"); },
      .consequence = Consequence::none },
    { .name = "AFileAsOutputDirectoryIsIgnored",
      .command =
          [] (Context& c) {
              const auto file = c.folder.getChildFile ("file.txt");
              // The path exists but is no folder, so a check for mere existence would accept it
              // wrongly.
              ASSERT_TRUE (file.replaceWithText ("x"));
              c.controller.setOutputDirectory (file.getFullPathName(), "m");
          },
      .consequence = Consequence::none },
    { .name = "ARelativeOutputDirectoryIsIgnored", .command = [] (Context& c) { c.controller.setOutputDirectory ("music", "m"); },
      .consequence = Consequence::none },

    // Theme and language.
    { .name = "DarkThemeIsSavedAndKeepsFollowingTheSystem", .command = [] (Context& c) { c.controller.setUiTheme (true); },
      .consequence = Consequence::saveOnly,
      .expect =
          [] (const AppSettings& s, auto&, AppController& c) {
              // The choice is stored although it does not show yet. It takes effect once the
              // system is no longer followed.
              EXPECT_EQ (s.uiTheme, AppSettings::themeDark);
              EXPECT_TRUE (s.followSystemTheme);
              EXPECT_FALSE (c.isDarkTheme()); // the light system wins while followed
          } },
    { .name = "TheSameThemeStops", .command = [] (Context& c) { c.controller.setUiTheme (false); },
      .consequence = Consequence::none },
    { .name = "NotFollowingTheSystemShowsTheStoredTheme",
      .command = [] (Context& c) { c.controller.setFollowSystemTheme (false); }, .consequence = Consequence::saveOnly,
      .expect =
          [] (const AppSettings& s, auto&, AppController& c) {
              EXPECT_FALSE (s.followSystemTheme);
              // The set-up stored the dark theme while the light system was followed. With
              // following off, the stored choice shows.
              EXPECT_TRUE (c.isDarkTheme());
          },
      .setup = { [] (Context& c) { c.controller.setUiTheme (true); } } },
    { .name = "FollowingTheSystemAgainTakesItsMode",
      .command =
          [] (Context& c) {
              // Changed inside the command and not in the set-up, so the controller first learns
              // of the dark system through this call.
              c.systemDark = true;
              c.controller.setFollowSystemTheme (true);
          },
      .consequence = Consequence::saveOnly,
      .expect =
          [] (const AppSettings& s, auto&, AppController& c) {
              EXPECT_TRUE (s.followSystemTheme);
              // The system's mode is written into the stored theme, so it remains if following is
              // turned off later.
              EXPECT_EQ (s.uiTheme, AppSettings::themeDark);
              EXPECT_TRUE (c.isDarkTheme());
          },
      .setup = { [] (Context& c) { c.controller.setFollowSystemTheme (false); } } },
    { .name = "FollowingAlreadyAppliesTheSystemMode",
      .command =
          [] (Context& c) {
              // Following is on from the start, so the flag does not change. The command still
              // saves, because the system's mode now differs from the stored theme; the row after
              // this one has neither difference and stops.
              c.systemDark = true;
              c.controller.setFollowSystemTheme (true);
          },
      .consequence = Consequence::saveOnly,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.uiTheme, AppSettings::themeDark); } },
    { .name = "FollowingAlreadyWithTheSameModeStops", .command = [] (Context& c) { c.controller.setFollowSystemTheme (true); },
      .consequence = Consequence::none },
    { .name = "ChineseReplansInTheNewLanguage", .command = [] (Context& c) { c.controller.setUiLanguage (0); },
      .consequence = Consequence::replan,
      .expect =
          [] (const AppSettings& s, const std::vector<FileEntry>& e, AppController& c) {
              EXPECT_EQ (s.uiLanguage, AppSettings::languageChinese);
              // The language of the texts is set outside the controller too, so messages made
              // elsewhere follow it.
              EXPECT_EQ (uiLanguageCode(), "zh");
              // The status line is rebuilt at once in the new language. It counts 3 files, 3
              // analysed, no warnings and none checked: the silent file counts as analysed, and
              // the re-plan has dropped the two previews.
              EXPECT_EQ (c.statusText(), juce::String::fromUTF8 ("3 个文件，已分析 3，警告 0，已预检 0"));
              EXPECT_EQ (e[2].statusMessage, "Silent track"); // stored by the analysis, in the old language
          } },
    { .name = "AnyOtherLanguageValueIsChinese", .command = [] (Context& c) { c.controller.setUiLanguage (5); },
      .consequence = Consequence::replan,
      .expect = [] (const AppSettings& s, auto&, auto&) { EXPECT_EQ (s.uiLanguage, AppSettings::languageChinese); } },
    { .name = "TheSameLanguageStops", .command = [] (Context& c) { c.controller.setUiLanguage (1); },
      .consequence = Consequence::none },
    { .name = "LanguageOnAnEmptyBatchOnlyNotifies", .command = [] (Context& c) { c.controller.setUiLanguage (0); },
      .consequence = Consequence::saveOnly,
      .expect = [] (auto&, auto&, AppController& c) { EXPECT_EQ (c.statusText(), juce::String::fromUTF8 ("拖入素材开始")); },
      .withBatch = false },
};

// Runs one test per table row. The fixture makes a fresh controller for each, so no row depends on
// what another has changed.
class AppControllerParameterTest : public AppControllerFixture, public ::testing::WithParamInterface<Row>
{
protected:
    // Brings the controller to the row's starting point, takes a snapshot, runs the command and
    // compares. The general consequence is checked for all rows, the row's own values after that.
    void run (const Row& row)
    {
        makeController();
        const auto scratch = temp.file ("scratch");
        ASSERT_TRUE (scratch.createDirectory());
        // Refers to the local scratch folder, so it must not be kept beyond this call.
        Context context { *controller, systemDark, scratch };
        // The fixed order matters to the rows: index 0 and 1 are the tones, index 2 is the silent
        // file, and 3 is the first index outside the batch.
        if (row.withBatch)
            importAndWait ({ tone ("a.wav", 0.25).getFullPathName(), tone ("Sub/b.wav", 0.2).getFullPathName(),
                             silentFile ("silent.wav").getFullPathName() });
        // After the import, because some set-up steps address an entry by its index.
        for (const auto& step : row.setup)
            step (context);
        if (row.withBatch)
        {
            // Set-up steps may have left entries pending, and the preview does not measure them.
            controller->analyzeAll();
            ASSERT_TRUE (waitIdle());
            previewAndWait();
            // Both tones must be done here: a re-measure then shows as pending and a re-plan as
            // analysed, a warning or skipped, so the consequences can be told apart.
            ASSERT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::done, EntryStatus::done, EntryStatus::skipped }));
            if (row.exportFirst)
                exportAndWait();
        }
        ASSERT_EQ (controller->isExportReady(), row.withBatch);
        // Reading the flag this way also clears it. A target command in the set-up would otherwise
        // leave it set and hide what the command under test does.
        controller->takeOmitEntriesInNextState(); // as the bridge would, after the set-up's own commands

        const auto settingsBefore = controller->settings();
        const auto before = entries();
        // The last step before the command, so that the import, the analysis and the preview leave
        // no trace in the list.
        events.clear();
        row.command (context);

        const auto after = entries();
        // Looks at the flag without taking it. It is checked for all rows, so a command that sets
        // it without being a target command fails here.
        EXPECT_EQ (controller->omitsEntriesInNextState(), row.omitsEntries);
        if (row.consequence == Consequence::none)
        {
            // A command that stops early must stay silent, since a notification would make the
            // page redraw for nothing.
            EXPECT_TRUE (events.events.empty());
            EXPECT_EQ (controller->settings(), settingsBefore);
        }
        else
        {
            // Exactly one notification: a command that changes several settings must not send one
            // for each.
            EXPECT_EQ (events.events, (Events { "state" }));
            // Compares what was written to the store with what the controller holds, so a setting
            // changed in memory but not saved is found.
            EXPECT_EQ (savedSettings(), controller->settings());
        }
        expectConsequence (row.consequence, before, after);
        if (row.expect)
            row.expect (controller->settings(), after, *controller);
        EXPECT_FALSE (controller->isBusy());
    }

    // Checks the mark that a consequence leaves on the entries and on the preview. The values of
    // the single settings are left to the rows.
    void expectConsequence (Consequence consequence, const std::vector<FileEntry>& before, const std::vector<FileEntry>& after)
    {
        // Has to be fatal, because the loop uses the same index for both lists.
        ASSERT_EQ (after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& e = after[i];
            // Uses the flag after the command. An entry whose silence is to be judged again has
            // lost it and goes through the switch like the others.
            if (e.isSilentTrack)
            {
                EXPECT_EQ (e.status, EntryStatus::skipped);
                continue;
            }
            switch (consequence)
            {
                case Consequence::none:
                case Consequence::saveOnly:
                    // Compared with the status before and not with a fixed one, so it also holds
                    // for any starting status.
                    EXPECT_EQ (e.status, before[i].status);
                    break;
                case Consequence::remeasure:
                    EXPECT_EQ (e.status, EntryStatus::pending);
                    EXPECT_TRUE (e.statusMessage.isEmpty());
                    // The verdict of the old render must go along with the status, or a pending
                    // entry could still look checked.
                    EXPECT_FALSE (e.processed.ok);
                    EXPECT_TRUE (e.outputPath.isEmpty());
                    EXPECT_EQ (e.measuredLevelDb, before[i].measuredLevelDb); // kept until measured again
                    break;
                case Consequence::replan:
                    // The result may be analysed, a warning or skipped, depending on the row.
                    // Pending would mean that the measurement was lost, done that the old render
                    // still counted.
                    EXPECT_NE (e.status, EntryStatus::pending);
                    EXPECT_NE (e.status, EntryStatus::done);
                    break;
            }
        }
        // A command that leaves the plan alone must leave the preview alone as well; the other two
        // consequences end it.
        const bool keepsPreview = consequence == Consequence::none || consequence == Consequence::saveOnly;
        // An empty batch has nothing to export, so it is not ready whatever the command did.
        EXPECT_EQ (controller->isExportReady(), keepsPreview && ! before.empty());
        EXPECT_EQ (controller->isBatchPreviewed(), keepsPreview && ! before.empty());
    }
};

// Gives the tests the names of their rows instead of numbers, so one row can be picked with a test
// filter.
std::string rowName (const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (AppControllerParameterTest, NormalisesStopsEarlyAndHasItsConsequence)
{
    run (GetParam());
}

// A row's full name is then, for example,
// Commands/AppControllerParameterTest.NormalisesStopsEarlyAndHasItsConsequence/TheSameGainModeStops.
INSTANTIATE_TEST_SUITE_P (Commands, AppControllerParameterTest, ::testing::ValuesIn (rows), rowName);

// Sends every command of the table to a busy controller. None may change a setting, an entry or
// the saved file, and none may notify.
TEST_F (AppControllerFixture, EveryParameterCommandIsIgnoredWhileBusy)
{
    makeController();
    importAndWait ({ tone ("a.wav").getFullPathName() });
    const auto scratch = temp.file ("scratch");
    ASSERT_TRUE (scratch.createDirectory());
    Context context { *controller, systemDark, scratch };

    // The busy indicator's minimum keeps the controller busy after the job (the clock stands still).
    clockStepMs = 0.0;
    controller->analyzeAll();
    // Waits for the end of the job and not for idle, which would not come while the clock stands
    // still.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return controller->jobKind() == JobKind::none; }, 20000));
    ASSERT_TRUE (controller->isBusy());

    const auto settingsBefore = controller->settings();
    const auto before = statuses();
    // Cleared once before the loop and not per row: nothing at all may be sent from here on.
    events.clear();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Runs the command alone. The set-up and the checks of the row belong to an idle
        // controller and are left out.
        row.command (context);
        EXPECT_TRUE (events.events.empty());
        EXPECT_EQ (controller->settings(), settingsBefore);
        EXPECT_EQ (statuses(), before);
        // The statuses would not reveal an offset that was stored without a new plan, so it is
        // checked separately.
        EXPECT_EQ (entries()[0].userOffsetDb, 0.0);
    }
    // Reads the store once at the end, which covers a save made by any of the rows.
    EXPECT_EQ (savedSettings(), settingsBefore);
    EXPECT_FALSE (controller->omitsEntriesInNextState());
    // Two of the commands set this flag themselves, whether or not the controller listens, so it
    // is put back.
    systemDark = false;
    // Lets the time run again, so that the busy period can end.
    clockStepMs = 1000.0;
}

// Moves the threshold below a quiet file's peak and back again. The silent mark has to follow in
// both directions, without the file being imported anew.
TEST_F (AppControllerFixture, LoweringTheSilenceThresholdAdmitsQuietFilesMarkedSilent)
{
    makeController();
    importAndWait ({ tone ("quiet.wav", 0.0005).getFullPathName(), tone ("a.wav").getFullPathName() }); // peak -66 dBFS
    // The peak of about -66 dBFS lies below the default threshold of -60, so the import marks the
    // file as silent.
    ASSERT_TRUE (entries()[0].isSilentTrack);
    // Serves as a marker on the other entry: the offset must survive both rounds of measuring.
    controller->setEntryOffset (1, 1.0f);

    // -66 lies above -80, so the first round admits the file; it lies below -60, so the second
    // marks it silent again.
    for (const auto& [threshold, silent] : { std::pair { -80.0f, false }, std::pair { -60.0f, true } })
    {
        SCOPED_TRACE (threshold);
        controller->setSilenceThresholdDbfs (threshold);
        // Both entries wait for a measurement, the silent one included. If it stayed skipped, the
        // next analysis would pass it by and the mark could not change.
        EXPECT_EQ (statuses(), (std::vector<EntryStatus> { EntryStatus::pending, EntryStatus::pending }));
        controller->analyzeAll();
        ASSERT_TRUE (waitIdle());
        const auto batch = entries();
        EXPECT_EQ (batch[0].isSilentTrack, silent);
        // From about -69 dB the target of -18 asks for some +51 dB, more than twice the limit, so
        // the admitted file ends as a warning.
        EXPECT_EQ (batch[0].status, silent ? EntryStatus::skipped : EntryStatus::warning); // +24 is not enough: clamped
        if (! silent)
            EXPECT_NEAR (batch[0].measuredLevelDb, -69.0, 1.0); // 24-bit steps move it a little
        EXPECT_EQ (batch[1].userOffsetDb, 1.0); // nothing of the batch is lost on the way
    }
}
