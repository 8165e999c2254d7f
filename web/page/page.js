// The page around the WebAssembly module: the canvas, the settings panel,
// the links, full screen and the pace of the frames. The module runs in a
// worker (page_worker.js), so that the page answers whatever the field: a
// step of a heavy field may take seconds. This script keeps what a worker
// cannot have (the canvas, the panel, the browser's storage) and a copy of
// the page's state as the worker last gave it, from which everything here
// answers at once.
"use strict";

(function () {
  const message = document.getElementById("message");
  const say = (text) => {
    message.textContent = text;
    message.hidden = false;
  };
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    say("Pellidrift runs in this page with WebAssembly, which this browser does not run.");
    return;
  }
  if (typeof Worker !== "function") {
    say("Pellidrift runs in this page in a Web Worker, which this browser does not give.");
    return;
  }
  // Where the page is cross-origin isolated, shared memory lets the step
  // use workers; everywhere else the one-thread module runs.
  const threaded = window.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
  const moduleScript = threaded ? "pellidrift-threads.js" : "pellidrift.js";
  const workerScript = "page_worker.js";

  const canvas = document.getElementById("field");
  const context = canvas.getContext("2d", { alpha: false });
  const stage = document.getElementById("stage");
  const note = document.getElementById("note");
  const slow = document.getElementById("slow");
  const slowText = document.getElementById("slow-text");
  const status = document.getElementById("status");
  const panel = document.getElementById("panel");
  const linkField = document.getElementById("link");
  const settingsButton = document.getElementById("settings-button");
  const panelNote = document.getElementById("panel-note");

  // A frame in flight longer than this makes the worker busy: a command then
  // goes to a fresh worker instead of waiting behind the step.
  const BUSY_MS = 250;
  // How long the worker steps a held frame before it says how far it is.
  const HOLD_SLICE_MS = 40;

  const windowSize = () => [
    Math.max(1, Math.round(window.innerWidth * (window.devicePixelRatio || 1))),
    Math.max(1, Math.round(window.innerHeight * (window.devicePixelRatio || 1))),
  ];
  const freshSeed = () => (Math.floor(Math.random() * 4294967296) >>> 0);
  const fragmentNow = () => location.hash.replace(/^#/, "");

  // The browser's storage: the worker gets the items when it starts and
  // hands back what it writes.
  const storedItems = () => {
    try {
      const items = [];
      for (let i = 0; i < localStorage.length; ++i) {
        const name = localStorage.key(i);
        items.push([name, localStorage.getItem(name)]);
      }
      return items;
    } catch (e) {
      return null;
    }
  };
  const storedItem = (name) => {
    try {
      return localStorage.getItem(name);
    } catch (e) {
      return null;
    }
  };

  let worker = null;
  let nextSeq = 1;
  const outstanding = new Map(); // seq -> { command, sentAt }, in the order sent
  let page = null;               // the page's state as the worker last gave it
  let held = false;              // the held frame is on the canvas
  let stopped = false;           // the worker's module stopped on this field
  let running = false;           // the first field is shown: the controls are live
  let panelBuilt = false;
  let settingsPrefix = null;     // the stored settings' item names begin so
  let due = 0;
  let framesDrawn = 0;           // live frames since the page loaded
  let spare = null;              // the last pixels, handed back to the worker to be filled again

  function send(command, transfer, resolve) {
    const seq = nextSeq++;
    outstanding.set(seq, { command, sentAt: performance.now(), resolve });
    worker.postMessage({ ...command, seq }, transfer || []);
  }

  // A frame or a slice of a held frame in flight, and since when.
  const inFlight = () => {
    for (const { command, sentAt } of outstanding.values())
      if (command.kind === "frame" || command.kind === "hold") return { kind: command.kind, sentAt };
    return null;
  };

  // A worker of its own for the module, given the stored items and then the
  // commands; the one before is ended, whatever it was doing.
  function startWorker(commands) {
    if (worker) worker.terminate();
    outstanding.clear();
    spare = null;
    stopped = false;
    const own = new Worker(workerScript);
    worker = own;
    own.onmessage = (event) => {
      if (worker === own) answered(event.data);
    };
    own.onerror = (event) => {
      if (worker !== own) return;
      event.preventDefault();
      if (!running) say(`Pellidrift could not load its script (${workerScript}).`);
      else stop(`Pellidrift stopped: ${event.message || "its worker failed"}.`);
    };
    own.postMessage({ kind: "start", module: moduleScript, items: storedItems() });
    for (const command of commands) send(command);
    if (document.hidden) send({ kind: "hidden", hidden: true });
  }

  // The link's field, or the stored one, opened afresh: a fresh worker
  // shows the same field from it.
  const openOf = (fragment, windowPixels, seed) => ({ kind: "open", fragment, window: windowPixels, seed });
  const seedShown = () => {
    const found = page && /(?:^|&)seed=(\d+)/.exec(page.link);
    return found ? Number(found[1]) >>> 0 : freshSeed();
  };

  // A command that changes the field. While the worker is in a long step it
  // would wait behind it, and a stopped module answers nothing: a fresh
  // worker opens the field shown and takes the commands not yet answered,
  // and this one, at once.
  function change(command) {
    const flight = inFlight();
    if (!stopped && (!flight || performance.now() - flight.sentAt <= BUSY_MS)) {
      send(command);
      return;
    }
    const unanswered = [...outstanding.values()].map((sent) => sent.command)
      .filter((sent) => !["frame", "hold", "hidden", "repaint", "shown"].includes(sent.kind));
    startWorker([openOf(fragmentNow(), windowSize(), seedShown()), ...unanswered, command]);
  }

  function answered(answer) {
    switch (answer.kind) {
      case "ready":
        settingsPrefix = answer.prefix;
        if (!panelBuilt) buildPanel(answer.rows);
        return;
      case "failed":
        worker.terminate();
        say(answer.message);
        return;
      case "stopped":
        stop(`Pellidrift stopped on this field: ${answer.message}.`);
        return;
    }
    const sent = outstanding.get(answer.seq);
    if (!sent) return;
    outstanding.delete(answer.seq);
    store(answer.writes);
    draw(answer.puts);
    if (answer.state) page = { ...page, ...answer.state };
    const kind = sent.command.kind;
    if (kind === "shown") {
      sent.resolve(answer.shown && {
        pixels: new Uint8ClampedArray(answer.shown.pixels), width: answer.shown.width, height: answer.shown.height,
        texts: shownTexts.slice(),
      });
    }
    if (kind === "change" || kind === "calculate" || kind === "open") {
      panelNote.textContent = answer.problem || "";
      panelNote.hidden = !answer.problem;
    }
    switch (kind === "change" && answer.problem ? "refused" : kind) {
      case "refused":
        // Nothing changed, and the input shows the value kept again.
        showSettings();
        break;
      case "open":
      case "change":
      case "calculate":
        held = false;
        due = 0;
        hideSlow();
        // A link's field keeps its link in the address, so that a reload shows it again.
        if (kind !== "open" && fragmentNow() !== "") history.replaceState(null, "", "#" + page.link);
        showField(kind === "open");
        break;
      case "resize":
        showField(false);
        break;
      case "frame":
        ++framesDrawn;
        due = performance.now() + Math.max(0, answer.pause);
        if (answer.elapsed > slowLimitMs()) showSlow(answer.elapsed, false);
        break;
      case "hold":
        held = answer.shown;
        if (answer.steps > 0 && answer.elapsed / answer.steps > slowLimitMs())
          showSlow(answer.elapsed / answer.steps, false);
        showStatus();
        break;
    }
    if (!running && page && page.link !== undefined) begin();
  }

  // The worker's writes, stored; one the storage refuses is told back, so
  // that the worker's copy stays what the storage holds.
  function store(writes) {
    for (const [name, text] of writes || []) {
      try {
        localStorage.setItem(name, text);
      } catch (e) {
        worker.postMessage({ kind: "storage", name, text: storedItem(name) });
      }
    }
  }
  window.addEventListener("storage", (event) => {
    if (worker && event.storageArea === localStorage)
      worker.postMessage({ kind: "storage", name: event.key, text: event.newValue });
  });

  // What the module put on the canvas: the whole frame's pixels (the canvas
  // takes their size), or the parts of a frame of the canvas's size that
  // changed since the pixels put last; then text over them. The boxes that
  // the texts cover go back with the next frame, whose parts then include
  // them: under them, the canvas shows the frame again.
  let textBoxes = [];
  let shownTexts = [];  // [text, x, y, colour] drawn since the pixels put last
  const putsMade = { whole: 0, parts: 0 };
  function draw(puts) {
    for (const put of puts || []) {
      if (put.parts) {
        if (canvas.width !== put.width || canvas.height !== put.height) {
          // Never so: parts only follow a whole frame of their size. Should
          // it be, the whole frame comes again.
          canvas.width = put.width;
          canvas.height = put.height;
          repaint();
        }
        const parts = put.parts;
        let at = 0;
        for (let i = 0; i < parts.length; i += 4) {
          const bytes = parts[i + 2] * parts[i + 3] * 4;
          context.putImageData(new ImageData(new Uint8ClampedArray(put.pixels, at, bytes), parts[i + 2], parts[i + 3]),
            parts[i], parts[i + 1]);
          at += bytes;
        }
        spare = put.pixels;
        textBoxes = [];
        shownTexts = [];
        ++putsMade.parts;
      } else if (put.pixels) {
        if (canvas.width !== put.width || canvas.height !== put.height) {
          canvas.width = put.width;
          canvas.height = put.height;
        }
        const bytes = put.width * put.height * 4;
        context.putImageData(new ImageData(new Uint8ClampedArray(put.pixels, 0, bytes), put.width, put.height), 0, 0);
        spare = put.pixels;
        textBoxes = [];
        shownTexts = [];
        ++putsMade.whole;
      } else {
        const [red, green, blue] = put.colour;
        context.font = "16px sans-serif";
        context.textBaseline = "top";
        context.fillStyle = `rgb(${red}, ${green}, ${blue})`;
        context.fillText(put.text, put.x, put.y);
        // The glyphs' box, and two pixels round it for their edges' shading.
        const measured = context.measureText(put.text);
        const left = Math.floor(put.x - measured.actualBoundingBoxLeft) - 2;
        const top = Math.floor(put.y - measured.actualBoundingBoxAscent) - 2;
        const right = Math.ceil(put.x + measured.actualBoundingBoxRight) + 2;
        const bottom = Math.ceil(put.y + measured.actualBoundingBoxDescent) + 2;
        textBoxes.push([left, top, right - left, bottom - top]);
        shownTexts.push([put.text, put.x, put.y, put.colour]);
      }
    }
  }

  // The canvas lost what was put on it: the frame shown is put again whole.
  function repaint() {
    if (worker && !stopped) send({ kind: "repaint" });
  }
  canvas.addEventListener("contextrestored", repaint);

  const settingsNow = () => {
    const values = {};
    for (const line of (page ? page.settings : "").split("\n")) {
      const equals = line.indexOf("=");
      if (equals > 0) values[line.slice(0, equals)] = line.slice(equals + 1);
    }
    return values;
  };

  // A field is too slow to show when a frame takes far longer than its
  // frame rate allows: five frames' time, and at least a second.
  const framesPerSecond = () => Math.max(1, Number.parseInt(settingsNow().targetfps, 10) || 60);
  const slowLimitMs = () => Math.max(1000, 5000 / framesPerSecond());
  const seconds = (ms) => (ms < 9950 ? (ms / 1000).toFixed(1) : String(Math.round(ms / 1000)));

  // The note of a field too slow to show, with the way back to the defaults.
  let slowestMs = 0; // the last frame or step too slow to show
  function showSlow(ms, sofar) {
    if (!sofar) slowestMs = ms;
    let text;
    if (page.holding) {
      text = sofar ? `This field has taken ${seconds(ms)} s over one step toward frame ${page.framesToHold} so far.`
        : `This field takes ${seconds(ms)} s a step toward frame ${page.framesToHold}.`;
    } else {
      const allowed = `far longer than its ${framesPerSecond()} frames a second allow.`;
      text = sofar ? `This field has taken ${seconds(ms)} s over one frame so far, ${allowed}`
        : `This field takes ${seconds(ms)} s a frame, ${allowed}`;
    }
    slowText.textContent = text;
    slow.hidden = false;
  }
  function hideSlow() {
    slowestMs = 0;
    slow.hidden = true;
    slowText.textContent = "";
  }
  // A frame or step in flight says so once it has taken longer than the
  // limit and than the last one took.
  setInterval(() => {
    const flight = inFlight();
    if (!flight || !page || stopped) return;
    const ms = performance.now() - flight.sentAt;
    if (ms > slowLimitMs() && ms > slowestMs) showSlow(ms, true);
  }, 250);

  // The module stopped (an abort in it): it is asked nothing more, and the
  // note offers the defaults.
  function stop(why) {
    stopped = true;
    console.error(why);
    slowText.textContent = why;
    slow.hidden = false;
  }

  // Back to the defaults, whatever the field: the worker is ended even in the
  // middle of a step, the stored settings go, and so does the link.
  function defaults() {
    try {
      const names = [];
      for (let i = 0; i < localStorage.length; ++i) names.push(localStorage.key(i));
      for (const name of names) if (settingsPrefix !== null && name.startsWith(settingsPrefix)) localStorage.removeItem(name);
    } catch (e) {
      // no storage: nothing stored to clear
    }
    if (location.hash !== "") history.replaceState(null, "", location.pathname + location.search);
    hideSlow();
    startWorker([openOf("", windowSize(), freshSeed())]);
  }

  function showField(opened) {
    if (opened) {
      note.textContent = page.note;
      note.hidden = page.note === "";
    }
    stage.classList.toggle("fills", !page.sizeFromLink);
    document.body.dataset.state = page.holding ? "holding" : "live";
    showSettings();
    showStatus();
  }

  function showStatus() {
    const size = `${page.width}x${page.height}`;
    if (page.holding) {
      status.textContent = held ? `${size}, frame ${page.framesToHold} held`
        : `${size}, frame ${page.framesHeld} of ${page.framesToHold}`;
    } else {
      status.textContent = size;
    }
    linkField.value = location.origin + location.pathname + "#" + page.link;
  }

  // The panel: one row per setting, from the module's table.
  const inputs = {};
  function buildPanel(rows) {
    panelBuilt = true;
    for (const line of rows.split("\n")) {
      if (line === "") continue;
      const [name, control, calculated, label, low, high] = line.split("\t");
      const row = document.createElement("label");
      row.className = "row";
      row.textContent = label;
      const input = document.createElement("input");
      input.name = name;
      if (control === "check") input.type = "checkbox";
      else if (control === "colour") input.type = "color";
      else {
        input.type = "text";
        input.spellcheck = false;
        if (low !== "") input.title = `usually ${low} to ${high}`;
      }
      input.addEventListener("change", () => {
        let text = input.value;
        if (control === "check") text = input.checked ? "1" : "0";
        else if (control === "colour") {
          const rgb = parseInt(input.value.slice(1), 16);
          text = String(((rgb >> 16) & 255) | (rgb & 0xff00) | ((rgb & 255) << 16));
        }
        change({ kind: "change", name, text });
      });
      row.appendChild(input);
      inputs[name] = { input, control };
      const group = calculated === "1" ? "interaction" : control === "check" ? "information" : "visualization";
      document.getElementById(group).appendChild(row);
    }
  }

  function showSettings() {
    const values = settingsNow();
    for (const [name, { input, control }] of Object.entries(inputs)) {
      const text = values[name] ?? "";
      if (control === "check") input.checked = !text.startsWith("0");
      else if (control === "colour") {
        const value = Number(text) >>> 0;
        const rgb = ((value & 255) << 16) | (value & 0xff00) | ((value >> 16) & 255);
        input.value = "#" + rgb.toString(16).padStart(6, "0");
      } else input.value = text;
    }
    document.getElementById("calculate-button").textContent = `Calculate for ${page.width}x${page.height}`;
  }

  document.getElementById("calculate-button").addEventListener("click", () => change({ kind: "calculate" }));
  document.getElementById("defaults-button").addEventListener("click", defaults);
  document.getElementById("slow-defaults-button").addEventListener("click", defaults);
  settingsButton.addEventListener("click", () => {
    panel.hidden = !panel.hidden;
    settingsButton.setAttribute("aria-expanded", String(!panel.hidden));
  });
  panel.addEventListener("submit", (event) => event.preventDefault());

  document.getElementById("copy-link-button").addEventListener("click", () => {
    if (!page) return;
    showStatus();
    const link = linkField.value;
    const copied = navigator.clipboard && window.isSecureContext
      ? navigator.clipboard.writeText(link)
      : Promise.reject(new Error("no clipboard"));
    copied.then(
      () => (status.textContent = "link copied"),
      () => {
        panel.hidden = false;
        linkField.select();
      });
  });

  const toggleFullScreen = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  };
  document.getElementById("fullscreen-button").addEventListener("click", toggleFullScreen);
  canvas.addEventListener("dblclick", toggleFullScreen);
  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLInputElement) return;
    if ((event.key === "f" || event.key === "F") && !event.ctrlKey && !event.metaKey && !event.altKey) {
      toggleFullScreen();
      event.preventDefault();
    }
  });

  document.addEventListener("visibilitychange", () => {
    send({ kind: "hidden", hidden: document.hidden });
    // A tab that comes back may have had its canvas's pixels dropped.
    if (!document.hidden) repaint();
  });
  let resizing = 0;
  window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => {
      if (!page || page.sizeFromLink || page.holding) return;
      change({ kind: "resize", window: windowSize() });
    }, 100);
  });
  const open = () => change(openOf(fragmentNow(), windowSize(), freshSeed()));
  window.addEventListener("hashchange", open);

  // Frames follow the browser's animation frames, one in flight at a time:
  // a live field's next frame is asked for once the engine's pause after the
  // last has passed; a held frame is stepped toward in slices, so that the
  // status line counts the frames on the way.
  function animate() {
    requestAnimationFrame(animate);
    if (stopped || outstanding.size > 0) return;
    if (page.holding ? held : performance.now() < due) return;
    const command = page.holding ? { kind: "hold", budget: HOLD_SLICE_MS } : { kind: "frame", textBoxes };
    send({ ...command, spare }, spare ? [spare] : []);
    spare = null;
  }

  // The first field is shown: the page runs.
  function begin() {
    running = true;
    document.getElementById("controls").hidden = false;
    requestAnimationFrame(animate);
    window.pellidrift = {
      // The page's state, as the worker last gave it.
      page: {
        width: () => page.width,
        height: () => page.height,
        settings: () => page.settings,
        link: () => page.link,
        note: () => page.note,
        holding: () => page.holding,
        framesHeld: () => page.framesHeld,
        framesToHold: () => page.framesToHold,
        sizeFromLink: () => page.sizeFromLink,
      },
      isHeld: () => held,
      open,
      defaults,
      threaded,
      framesDrawn: () => framesDrawn,
      // How many puts of pixels the canvas took: { whole, parts }.
      putsMade: () => ({ ...putsMade }),
      // The whole frame put last as the module keeps it, and the texts drawn
      // over it: { pixels, width, height, texts: [[text, x, y, [r, g, b]]] }
      // (null before any). It resolves as the answer comes, before the next
      // frame can change the canvas.
      shownFrame: () => new Promise((resolve) => send({ kind: "shown" }, [], resolve)),
    };
  }

  startWorker([openOf(fragmentNow(), windowSize(), freshSeed())]);
})();
