// The page around the WebAssembly module: the canvas, the settings panel,
// the links, full screen and the pace of the frames.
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
  // Where the page is cross-origin isolated, shared memory lets the step
  // use workers; everywhere else the one-thread module runs.
  const threaded = window.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
  const moduleScript = threaded ? "pellidrift-threads.js" : "pellidrift.js";

  const canvas = document.getElementById("field");
  const context = canvas.getContext("2d", { alpha: false });
  const stage = document.getElementById("stage");
  const note = document.getElementById("note");
  const status = document.getElementById("status");
  const panel = document.getElementById("panel");
  const linkField = document.getElementById("link");
  const settingsButton = document.getElementById("settings-button");

  // What the module calls: the canvas, and the page's storage.
  let pixelCopy = null;
  const module = {
    putPixels(bytes, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      // A canvas takes no view of shared memory: the threaded module's
      // pixels are copied out first.
      let view;
      if (bytes.buffer instanceof ArrayBuffer) {
        view = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
      } else {
        if (!pixelCopy || pixelCopy.length !== bytes.length) pixelCopy = new Uint8ClampedArray(bytes.length);
        pixelCopy.set(bytes);
        view = pixelCopy;
      }
      context.putImageData(new ImageData(view, width, height), 0, 0);
    },
    putText(x, y, text, red, green, blue) {
      context.font = "16px sans-serif";
      context.textBaseline = "top";
      context.fillStyle = `rgb(${red}, ${green}, ${blue})`;
      context.fillText(text, x, y);
    },
    storageItemNames() {
      try {
        const names = [];
        for (let i = 0; i < localStorage.length; ++i) names.push(localStorage.key(i));
        return names;
      } catch (e) {
        return null;
      }
    },
    storageReadItem(name) {
      try {
        return localStorage.getItem(name);
      } catch (e) {
        return null;
      }
    },
    storageWriteItem(name, text) {
      try {
        localStorage.setItem(name, text);
        return true;
      } catch (e) {
        return false;
      }
    },
  };

  const windowSize = () => [
    Math.max(1, Math.round(window.innerWidth * (window.devicePixelRatio || 1))),
    Math.max(1, Math.round(window.innerHeight * (window.devicePixelRatio || 1))),
  ];

  const script = document.createElement("script");
  script.src = moduleScript;
  script.onload = () => {
    if (typeof loadPellidrift !== "function") {
      say(`Pellidrift could not load its script (${moduleScript}).`);
      return;
    }
    loadPellidrift(module).then(start, (error) => say("Pellidrift could not start its WebAssembly: " + error));
  };
  script.onerror = () => say(`Pellidrift could not load its script (${moduleScript}).`);
  document.body.appendChild(script);

  function start(api) {
    const call = (name, result, types, args) => api.ccall(name, result, types, args);
    const page = {
      open: (fragment, [width, height], seed) =>
        call("page_open", null, ["string", "number", "number", "number"], [fragment, width, height, seed]),
      resize: ([width, height]) => call("page_resize", null, ["number", "number"], [width, height]),
      frame: () => call("page_frame", "number", [], []),
      holding: () => call("page_holding", "number", [], []) !== 0,
      holdFor: (ms) => call("page_hold_for", "number", ["number"], [ms]) !== 0,
      framesHeld: () => call("page_frames_held", "number", [], []),
      framesToHold: () => call("page_frames_to_hold", "number", [], []),
      setHidden: (hidden) => call("page_set_hidden", null, ["number"], [hidden ? 1 : 0]),
      width: () => call("page_field_width", "number", [], []),
      height: () => call("page_field_height", "number", [], []),
      settings: () => call("page_settings", "string", [], []),
      change: (name, text) => call("page_change_setting", null, ["string", "string"], [name, text]),
      calculate: () => call("page_calculate", null, [], []),
      link: () => call("page_link", "string", [], []),
      note: () => call("page_note", "string", [], []),
      rows: () => call("page_setting_rows", "string", [], []),
    };

    let due = 0;
    let held = false;
    let framesDrawn = 0; // live frames since the page loaded
    let fromWindow = true; // the field takes the window's size

    const freshSeed = () => (Math.floor(Math.random() * 4294967296) >>> 0);
    const settingsNow = () => {
      const values = {};
      for (const line of page.settings().split("\n")) {
        const equals = line.indexOf("=");
        if (equals > 0) values[line.slice(0, equals)] = line.slice(equals + 1);
      }
      return values;
    };

    function open() {
      const fragment = location.hash.replace(/^#/, "");
      page.open(fragment, windowSize(), freshSeed());
      held = false;
      due = 0;
      const line = page.note();
      note.textContent = line;
      note.hidden = line === "";
      fromWindow = !/(^|&)size=/.test(fragment) || /the size/.test(line);
      stage.classList.toggle("fills", fromWindow);
      document.body.dataset.state = page.holding() ? "holding" : "live";
      showSettings();
      showStatus();
    }

    function showStatus() {
      const size = `${page.width()}x${page.height()}`;
      if (page.holding()) {
        status.textContent = held
          ? `${size}, frame ${page.framesToHold()} held`
          : `${size}, frame ${page.framesHeld()} of ${page.framesToHold()}`;
      } else {
        status.textContent = size;
      }
      linkField.value = location.origin + location.pathname + "#" + page.link();
    }

    // The panel: one row per setting, from the module's table.
    const inputs = {};
    for (const line of page.rows().split("\n")) {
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
        page.change(name, text);
        afterChange();
      });
      row.appendChild(input);
      inputs[name] = { input, control };
      const group = calculated === "1" ? "interaction" : control === "check" ? "information" : "visualization";
      document.getElementById(group).appendChild(row);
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
      document.getElementById("calculate-button").textContent =
        `Calculate for ${page.width()}x${page.height()}`;
    }

    // A link's field keeps its link in the address, so that a reload shows it again.
    function afterChange() {
      held = false;
      due = 0;
      if (location.hash.replace(/^#/, "") !== "") history.replaceState(null, "", "#" + page.link());
      showSettings();
      showStatus();
    }

    document.getElementById("calculate-button").addEventListener("click", () => {
      page.calculate();
      afterChange();
    });
    settingsButton.addEventListener("click", () => {
      panel.hidden = !panel.hidden;
      settingsButton.setAttribute("aria-expanded", String(!panel.hidden));
    });
    panel.addEventListener("submit", (event) => event.preventDefault());

    document.getElementById("copy-link-button").addEventListener("click", () => {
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

    document.addEventListener("visibilitychange", () => page.setHidden(document.hidden));
    let resizing = 0;
    window.addEventListener("resize", () => {
      clearTimeout(resizing);
      resizing = setTimeout(() => {
        if (!fromWindow || page.holding()) return;
        page.resize(windowSize());
        showSettings();
        showStatus();
      }, 100);
    });
    window.addEventListener("hashchange", open);

    // Frames follow the browser's animation frames: a live field's next
    // frame is due once the engine's pause after the last has passed; a
    // held frame is stepped toward a slice of time per animation frame, so
    // the page stays responsive however far it lies.
    function animate() {
      requestAnimationFrame(animate);
      if (page.holding()) {
        if (held) return;
        held = page.holdFor(12);
        showStatus();
        return;
      }
      if (performance.now() < due) return;
      const pause = page.frame();
      ++framesDrawn;
      due = performance.now() + Math.max(0, pause);
    }

    document.getElementById("controls").hidden = false;
    open();
    if (document.hidden) page.setHidden(true);
    requestAnimationFrame(animate);
    window.pellidrift = { page, isHeld: () => held, open, threaded, framesDrawn: () => framesDrawn };
  }
})();
