import { describe, expect, it } from "vitest";
import { AppStore } from "../../src/state/store";
import { batchActions, entryActions } from "../../src/state/actions";
import { scenarioDocument, type ScenarioName } from "../fixtures/nativeDocuments";

function actionsFor(name: ScenarioName, light = false) {
  const store = new AppStore();
  store.applyStateDocument(scenarioDocument(name));
  if (light) store.applyStateDocument(scenarioDocument(name, { omitted: true }));
  return { store, actions: batchActions(store.app.value, store.entries.value, store.entriesStale.value) };
}

const on = (list: string) => list.split(" ").filter(Boolean);

describe("which actions the page offers", () => {
  it.each<[ScenarioName, boolean, string]>([
    ["empty", false, "addFiles editSettings"],
    ["importing", false, "cancel"],
    ["analyzing", false, "cancel"],
    ["analysed", false, "addFiles previewProcess clear editSettings"],
    ["analysed", true, "addFiles analyze clear editSettings"],
    ["previewed", false, "addFiles exportAll clear editSettings"],
    ["exporting", false, "cancel"],
    ["exported", false, "addFiles exportAll clear revealOutputFolder editSettings"],
  ])("%s (light document: %s) enables %s", (name, light, enabled) => {
    const { store, actions } = actionsFor(name, light);
    // The folder can be revealed in any state once one is set; the native import sets it to the
    // batch's folder when none was chosen.
    const expected = new Set(on(enabled));
    if (store.app.value.settings.outputDirectory !== "") expected.add("revealOutputFolder");
    expect(Object.entries(actions).filter(([, v]) => v).map(([k]) => k).sort()).toEqual([...expected].sort());
  });

  it("offers the report once the export wrote one, and the folder once one is chosen", () => {
    const { store } = actionsFor("exported");
    const app = store.app.value;
    const withReport = { ...app, lastExport: { ...app.lastExport!, reportFiles: ["/x/report.csv"], reportError: "" } };
    expect(batchActions(withReport, store.entries.value, false).revealExportReport).toBe(true);
    const chosen = { ...app, lastExport: null, settings: { ...app.settings, outputDirectory: "/out" } };
    expect(batchActions(chosen, store.entries.value, false).revealOutputFolder).toBe(true);
    expect(batchActions({ ...chosen, settings: { ...chosen.settings, outputDirectory: "" } }, [], false).revealOutputFolder).toBe(false);
  });

  it("offers analysis again only while some audible entry is pending", () => {
    const { store } = actionsFor("analyzing");
    const idle = { ...store.app.value, busy: false };
    expect(batchActions(idle, store.entries.value, false).analyze).toBe(true);
    const measured = actionsFor("analysed").store;
    expect(batchActions(measured.app.value, measured.entries.value, false).analyze).toBe(false);
  });

  it.each<[ScenarioName, number, string]>([
    ["analysed", 0, "offset exclude playBefore seek"],
    ["analysed", 3, ""],
    ["previewed", 0, "offset exclude playBefore playAfter seek"],
    ["previewed", 7, "offset exclude playBefore seek"],
    ["exporting", 0, ""],
  ])("%s entry %d enables %s", (name, index, enabled) => {
    const { store } = actionsFor(name);
    const actions = entryActions(store.app.value, store.entries.value[index]);
    expect(Object.entries(actions).filter(([, v]) => v).map(([k]) => k).sort()).toEqual(on(enabled).sort());
  });
});
