// Start-up: read the start-up data, colour the page before the first frame, ask the native side
// for the state document, then render.
import { render } from "preact";
import { effect } from "@preact/signals";
import { juceChannel } from "./native/juce";
import { createNativeApi, readInitialisation } from "./native/api";
import { AppStore } from "./state/store";
import { connect } from "./state/connection";
import { App } from "./components/App";
import { Page } from "./components/context";
import { applyLanguageAttribute, applyThemeAttribute, installThemeStyles } from "./lib/theme";
import "./styles.css";

const channel = juceChannel();
const init = readInitialisation(channel);
const store = new AppStore(init);
const api = createNativeApi(channel);

installThemeStyles(document);
applyThemeAttribute(document, init.uiTheme, init.pageBackgroundHex);
applyLanguageAttribute(document, init.uiLanguage);
let firstTheme = true;
effect(() => {
  const theme = store.theme.value;
  if (firstTheme) { firstTheme = false; return; }
  applyThemeAttribute(document, theme);
});
effect(() => applyLanguageAttribute(document, store.language.value));

// Asked first: the native side builds and sends the state document while the page renders.
connect(channel, store, api);

const root = document.getElementById("app-window");
if (root) {
  render(
    <Page.Provider value={{ store, api }}>
      <App />
    </Page.Provider>,
    root,
  );
}
