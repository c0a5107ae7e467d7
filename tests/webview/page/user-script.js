// Given to the web view as a user script: it must run after the backend exists and before the page.
window.__userScriptSaw = {
  hasBackend: typeof window.__JUCE__ === "object" && typeof window.__JUCE__.backend === "object",
  greeting: window.__JUCE__ ? window.__JUCE__.initialisationData.greeting[0] : null,
  pageScriptsRan: typeof callNative === "function",
};
