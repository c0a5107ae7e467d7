// bench_desktop_program's eyes inside the real page: loaded before the page's own script, it only
// listens and times, and posts what it saw to the benchmark's loopback server. @PORT@, @ENTRIES@,
// @FOLDER@ (the batch to import, a JSON string) and @ROUND_TRIPS@ (whether to time full documents
// after the analysis) are filled in by the benchmark. Page times are performance.now() milliseconds; the
// time origin (navigation start, wall clock) is posted with them, so the benchmark can place
// them beside its own clock.
(function () {
  "use strict";
  const server = "http://127.0.0.1:@PORT@/";
  const expectedEntries = @ENTRIES@;
  const batchFolder = @FOLDER@;
  const roundTrips = @ROUND_TRIPS@;
  const post = (kind, data) =>
    fetch(server + kind, { method: "POST", mode: "no-cors", body: JSON.stringify(data) }).catch(() => {});
  const backend = window.__JUCE__ && window.__JUCE__.backend;
  if (!backend) {
    post("error", { message: "the page has no native channel" });
    return;
  }
  const now = () => performance.now();
  // The page's own animation-frame callbacks, timed while the batch is analysed: each one's run
  // with the microtasks it queued (where the page renders), then the style and layout it left
  // (forced at once), and the start of its source.
  const callbackCosts = [];
  let timingCallbacks = false;
  const nativeFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => nativeFrame((t) => {
    if (!timingCallbacks) return callback(t);
    const start = now();
    try {
      return callback(t);
    } finally {
      queueMicrotask(() => {
        const rendered = now();
        void document.body.offsetHeight;
        callbackCosts.push([start, rendered, now(), String(callback).slice(0, 80)]);
      });
    }
  });
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // The page's listener runs after this one and renders in microtasks; four of them and a forced
  // layout is where the new table is laid out (as the page's own benchmark counts it).
  const laidOut = async () => {
    for (let k = 0; k < 4; k++) await Promise.resolve();
    void document.body.offsetHeight;
    return now();
  };
  // The frame after the change: its animation callback runs before the paint, a task queued
  // there runs after it.
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(now()), 0)));

  // Each document resolves every waiter it satisfies; stateWhere also takes the latest one, when
  // it already satisfies the test (a short batch may be in the page's first document).
  const stateWaiters = [];
  let latest = null;
  const nextState = (test) => new Promise((resolve) => stateWaiters.push({ test, resolve }));
  const stateWhere = (test) => (latest !== null && test(latest.doc) ? Promise.resolve(latest) : nextState(test));
  backend.addEventListener("appStateChanged", (doc) => {
    latest = { doc, received: now() };
    for (let i = stateWaiters.length - 1; i >= 0; i--) {
      if (stateWaiters[i].test(doc)) stateWaiters.splice(i, 1)[0].resolve(latest);
    }
  });

  const completions = new Map();
  backend.addEventListener("__juce__complete", (m) => {
    const done = completions.get(m && m.promiseId);
    if (done) {
      completions.delete(m.promiseId);
      done(now());
    }
  });
  let nextCall = 0;
  const call = (name, params) =>
    new Promise((resolve) => {
      const id = "bench-probe-" + nextCall++;
      completions.set(id, resolve);
      backend.emitEvent("__juce__invoke", { name, params, resultId: id });
    });

  // Every animation frame from the batch's first document until the analysis ends.
  const frames = [];
  // What each of those frames cost the page's main thread: from its animation callbacks to the
  // first task after its rendering.
  const frameCosts = [];
  let framing = false;
  const frame = () => {
    const start = now();
    frames.push(start);
    setTimeout(() => frameCosts.push([start, now()]), 0);
    if (framing) nativeFrame(frame);
  };
  const analysedAt = [];
  backend.addEventListener("entryAnalyzed", () => analysedAt.push(now()));
  // What else came meanwhile, and how long the page's listeners kept it busy.
  const otherEvents = { appStateChanged: 0, jobProgress: 0, appBusyChanged: 0 };
  for (const name of Object.keys(otherEvents))
    backend.addEventListener(name, () => { if (framing) otherEvents[name]++; });

  // Where the page's time goes while the events come: each event's listeners (this probe's first
  // listener runs before the page's, a second one added once the page is up runs after them), as
  // performance measures, and the page's long tasks, seen as gaps in a chain of short timers.
  const eventNames = ["entryAnalyzed", "appStateChanged", "jobProgress", "appBusyChanged"];
  const eventTimes = [];
  const began = new Map();
  for (const name of eventNames)
    backend.addEventListener(name, () => { if (framing) began.set(name, now()); });
  let lateListeners = false;
  const listenLate = () => {
    if (lateListeners) return;
    lateListeners = true;
    for (const name of eventNames)
      backend.addEventListener(name, (payload) => {
        const start = began.get(name);
        if (!framing || start === undefined) return;
        began.delete(name);
        const end = now();
        eventTimes.push([name, start, end, name === "appStateChanged" && Array.isArray(payload.entries) ? payload.entries.length : -1]);
        performance.measure("sonalto:" + name, { start, end });
      });
  };
  const longTasks = [];
  let lastTick = 0;
  const tick = () => {
    const t = now();
    if (lastTick > 0 && t - lastTick > 34) longTasks.push([lastTick, t]);
    lastTick = t;
    if (framing) setTimeout(tick, 0);
    else lastTick = 0;
  };

  const entriesOf = (doc) => (Array.isArray(doc.entries) ? doc.entries : []);
  const settled = (doc) =>
    doc.busy !== true && doc.jobKind === "none" && entriesOf(doc).length === expectedEntries
    && entriesOf(doc).every((e) => e.status !== "pending");

  async function startUp() {
    const first = await stateWhere((doc) => typeof doc === "object" && doc !== null && doc.settings);
    const applied = await laidOut();
    const shown = await painted();
    const navigation = performance.getEntriesByType("navigation")[0] || {};
    post("startup", {
      timeOrigin: performance.timeOrigin,
      responseEnd: navigation.responseEnd || 0,
      domContentLoaded: navigation.domContentLoadedEventEnd || 0,
      received: first.received,
      applied,
      painted: shown,
      statusBarShown: document.querySelector('[data-testid="status-bar"]') !== null,
      entries: entriesOf(first.doc).length,
    });
  }

  // The batch is imported as the page's own import does it, once the page is up, so that the
  // whole import and analysis comes while the page runs its frames.
  async function batch() {
    await stateWhere((doc) => typeof doc === "object" && doc !== null && doc.settings);
    await painted();
    listenLate();
    // A quiet second first: the frames the page gets with nothing coming, for comparison; after
    // the page's own work of its first second (its warm-ups), so that it shows the machine alone.
    await sleep(500);
    const quietFrames = [];
    const quietEnd = now() + 1000;
    await new Promise((done) => {
      const quiet = (t) => {
        quietFrames.push(now());
        if (now() < quietEnd) requestAnimationFrame(quiet);
        else done();
      };
      requestAnimationFrame(quiet);
    });
    framing = true;
    timingCallbacks = true;
    nativeFrame(frame);
    setTimeout(tick, 0);
    const importAsked = now();
    await call("importPaths", [[batchFolder]]);
    await stateWhere((doc) => entriesOf(doc).length === expectedEntries);
    const last = await stateWhere(settled);
    framing = false;
    timingCallbacks = false;
    // Anything still on its way (a last event, the page's own refresh) lands before the next step.
    await sleep(1000);
    post("analysed", {
      timeOrigin: performance.timeOrigin,
      importAsked,
      otherEvents,
      frames,
      analysedAt,
      eventTimes,
      longTasks,
      quietFrames,
      frameCosts,
      callbackCosts,
      entries: entriesOf(last.doc).length,
      gainMode: last.doc.settings.gainMode,
      rowsShown: document.querySelectorAll("[data-testid^='row-']").length,
    });
    if (!roundTrips) return;
    // The benchmark reads the memory in this quiet time.
    await sleep(4000);
    const trips = [];
    let mode = last.doc.settings.gainMode;
    for (let i = 0; i < 11; i++) {
      mode = mode === "group" ? "track" : "group";
      const wanted = mode;
      const state = nextState((doc) => doc.settings.gainMode === wanted && entriesOf(doc).length === expectedEntries);
      await sleep(0);
      const asked = now();
      const completed = await call("setGainMode", [mode]);
      const arrived = await state;
      const applied = await laidOut();
      const shown = await painted();
      trips.push({ asked, completed, received: arrived.received, applied, painted: shown,
                   bytes: JSON.stringify(arrived.doc).length });
      await sleep(300);
    }
    post("roundTrips", { trips });
  }

  void startUp();
  if (expectedEntries > 0) void batch();
})();
