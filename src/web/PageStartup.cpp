#include "web/PageStartup.h"

juce::String pageBackgroundHex (const ThemePalette& palette)
{
    return juce::String::formatted ("#%06x", (unsigned) (palette.argb[0] & 0xffffffu) & 0xffffffu);
}

WebView::Options withPageStartup (WebView::Options options, const PageStartup& s)
{
    return options.withInitialisationData ("isNative", true)
        .withInitialisationData ("pageBackgroundHex", pageBackgroundHex (s.palette))
        .withInitialisationData ("uiTheme", s.darkTheme ? "dark" : "light")
        .withInitialisationData ("followSystemTheme", s.followSystemTheme)
        .withInitialisationData ("uiLanguage", s.english ? "en" : "zh")
        .withInitialisationData ("devBuildId", s.devBuildId)
        .withInitialisationData ("appVersion", s.appVersion)
        .withUserScript (injectedStartupScript());
}

juce::String injectedStartupScript()
{
    return R"js((function () {
  function first(name) {
    var data = (window.__JUCE__ && window.__JUCE__.initialisationData) || {};
    var list = data[name];
    var value = Array.isArray(list) && list.length > 0 ? list[0] : undefined;
    return value === undefined || value === null || value === "" ? undefined : String(value);
  }
  function apply() {
    var root = document.documentElement;
    var body = document.body;
    var both = body ? [root, body] : [root];
    both.forEach(function (el) {
      el.classList.add("is-native-embed");
      el.style.setProperty("--app-statusbar-height", "32px");
      el.style.setProperty("--app-native-html-dock-height", "32px");
    });
    var theme = first("uiTheme") === "dark" ? "dark" : "light";
    var appWindow = document.getElementById("app-window");
    (appWindow ? [appWindow] : []).concat(both).forEach(function (el) { el.setAttribute("data-theme", theme); });
    var lang = first("uiLanguage") || "zh";
    root.setAttribute("lang", lang === "en" ? "en" : "zh-CN");
    root.setAttribute("data-lang", lang === "en" ? "en" : "zh");
    var background = first("pageBackgroundHex") || (theme === "dark" ? "#141820" : "#e0e5ec");
    both.forEach(function (el) { el.style.backgroundColor = background; });
    if (body) body.classList.add("is-viewport-ready");
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", apply);
  else apply();
})();
)js";
}
