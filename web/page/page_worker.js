// The page's worker: it runs the WebAssembly module (the page's run over
// the engine), so that no step of a field, however long it takes, holds up
// the page. The page (page.js) keeps the canvas, the panel and the
// browser's storage, and sends this worker commands; each command with a
// number gets one answer, which carries what the module put on the canvas
// and wrote in the storage while doing it, and the page's state.
"use strict";

let api = null;       // the module, once it runs
let broken = false;   // the module stopped (an abort): nothing more is asked of it
const waiting = [];   // the commands that came before the module ran
let items = null;     // the page's stored items (name -> text) as the page gave them; null: no storage
let writes = [];      // [name, text] written since the last answer, for the page to store
let puts = [];        // what was put on the canvas since the last answer
let spare = null;     // pixels the page gave back, to be filled again
let textBoxes = [];   // [x, y, width, height] of the texts the page drew over the pixels put last
let lastFrame = null; // where the module keeps the whole frame put last: { at, width, height }

class MissingFile extends Error {}

// A buffer of at least that many bytes for the pixels of a put: the one the
// page gave back where it is large enough.
function bufferOf(bytes) {
  if (spare && spare.byteLength >= bytes) {
    const buffer = spare;
    spare = null;
    return buffer;
  }
  return new ArrayBuffer(bytes);
}

// What the module calls (web_main.cpp): the canvas and the storage. Pixels
// are copied out of the module's memory (which may be shared) into a buffer
// the answer hands over to the page.
const glue = {
  putPixels(bytes, width, height) {
    // A whole put covers the canvas: what was put before it is gone.
    const before = puts.find((put) => put.pixels);
    const buffer = before && before.pixels.byteLength >= bytes.length ? before.pixels : bufferOf(bytes.length);
    new Uint8Array(buffer, 0, bytes.length).set(bytes);
    puts = [{ pixels: buffer, width, height }];
    textBoxes = [];
    lastFrame = { at: bytes.byteOffset, width, height };
  },
  putParts(heap, frame, width, height, rectangles, packed) {
    // The parts that changed, whose bytes the module packed one after
    // another, then those under the texts drawn over the pixels put last:
    // each [x, y, width, height], their bytes in one buffer in that order.
    const boxes = [];
    let boxBytes = 0;
    for (const [x, y, w, h] of textBoxes) {
      const left = Math.max(0, x), top = Math.max(0, y);
      const right = Math.min(width, x + w), bottom = Math.min(height, y + h);
      if (left >= right || top >= bottom) continue;
      boxes.push(left, top, right - left, bottom - top);
      boxBytes += (right - left) * (bottom - top) * 4;
    }
    textBoxes = [];
    const count = rectangles.length / 4;
    const parts = new Int32Array(4 * count + boxes.length);
    let packedBytes = 0;
    for (let i = 0; i < count; ++i) {
      const left = rectangles[4 * i], top = rectangles[4 * i + 1];
      const w = rectangles[4 * i + 2] - left, h = rectangles[4 * i + 3] - top;
      parts[4 * i] = left;
      parts[4 * i + 1] = top;
      parts[4 * i + 2] = w;
      parts[4 * i + 3] = h;
      packedBytes += w * h * 4;
    }
    parts.set(boxes, 4 * count);
    const buffer = bufferOf(packedBytes + boxBytes);
    const out = new Uint8Array(buffer, 0, packedBytes + boxBytes);
    out.set(heap.subarray(packed, packed + packedBytes));
    let at = packedBytes;
    for (let i = 0; i < boxes.length; i += 4) {
      const [left, top, w, h] = [boxes[i], boxes[i + 1], boxes[i + 2], boxes[i + 3]];
      for (let row = top; row < top + h; ++row) {
        const from = frame + (row * width + left) * 4;
        out.set(heap.subarray(from, from + w * 4), at);
        at += w * 4;
      }
    }
    puts.push({ pixels: buffer, parts, width, height });
    lastFrame = { at: frame, width, height };
  },
  putText(x, y, text, red, green, blue) {
    puts.push({ x, y, text, colour: [red, green, blue] });
  },
  storageItemNames() {
    return items === null ? null : [...items.keys()];
  },
  storageReadItem(name) {
    return items !== null && items.has(name) ? items.get(name) : null;
  },
  storageWriteItem(name, text) {
    if (items === null) return false;
    items.set(name, text);
    writes.push([name, text]);
    return true;
  },
};

// Calls the module with texts copied into memory malloc'd for them (never
// on its stack, which a long text would overflow), freed after.
function withTexts(texts, call) {
  const pointers = [];
  try {
    for (const text of texts) {
      const size = api.lengthBytesUTF8(text) + 1;
      const pointer = api._malloc(size);
      if (!pointer) throw new Error(`no memory for a text of ${size} bytes`);
      pointers.push(pointer);
      api.stringToUTF8(text, pointer, size);
    }
    return call(...pointers);
  } finally {
    for (const pointer of pointers) api._free(pointer);
  }
}

const textOf = (pointer) => api.UTF8ToString(pointer);

// The page's state: what changes from one slice of a held frame to the
// next, and with `whole` the rest.
function state(whole) {
  const now = {
    holding: api._page_holding() !== 0,
    framesHeld: api._page_frames_held(),
    framesToHold: api._page_frames_to_hold(),
  };
  if (whole) {
    Object.assign(now, {
      width: api._page_field_width(),
      height: api._page_field_height(),
      sizeFromLink: api._page_size_from_link() !== 0,
      settings: textOf(api._page_settings()),
      link: textOf(api._page_link()),
      note: textOf(api._page_note()),
    });
  }
  return now;
}

function run(command) {
  // A field opened or changed keeps no frame of the one before.
  if (["open", "resize", "change", "calculate"].includes(command.kind)) lastFrame = null;
  switch (command.kind) {
    case "open":
      withTexts([command.fragment], (fragment) =>
        api._page_open(fragment, command.window[0], command.window[1], command.seed));
      return { state: state(true) };
    case "resize":
      api._page_resize(command.window[0], command.window[1]);
      return { state: state(true) };
    case "change": {
      // Empty when the change is made; otherwise why the value is refused.
      const problem = withTexts([command.name, command.text],
        (name, text) => textOf(api._page_change_setting(name, text)));
      return { problem, state: state(true) };
    }
    case "calculate":
      api._page_calculate();
      return { state: state(true) };
    case "hidden":
      api._page_set_hidden(command.hidden ? 1 : 0);
      return {};
    case "shown": {
      // The whole frame put last, as the module keeps it: what the canvas
      // shows beneath the texts, for a check of the page.
      if (lastFrame === null) return { shown: null };
      const { at, width, height } = lastFrame;
      return { shown: { pixels: api.HEAPU8.slice(at, at + width * height * 4).buffer, width, height } };
    }
    case "repaint":
      api._page_repaint();
      return {};
    case "frame": {
      if (command.spare) spare = command.spare;
      textBoxes = command.textBoxes || [];
      const began = performance.now();
      const pause = api._page_frame();
      return { pause, elapsed: performance.now() - began };
    }
    case "hold": {
      if (command.spare) spare = command.spare;
      const began = performance.now();
      const before = api._page_frames_held();
      const shown = api._page_hold_for(command.budget) !== 0;
      return { shown, elapsed: performance.now() - began, steps: api._page_frames_held() - before, state: state(false) };
    }
    case "storage":
      // Another tab's change, or what the page's storage holds after a
      // write it refused.
      if (items !== null) {
        if (command.name === null) items.clear();
        else if (command.text === null) items.delete(command.name);
        else items.set(command.name, command.text);
      }
      return {};
    default:
      throw new Error(`no command ${command.kind}`);
  }
}

function answer(command) {
  if (broken) return;
  let result;
  try {
    result = run(command);
  } catch (error) {
    broken = true;
    postMessage({ kind: "stopped", message: String(error && error.message ? error.message : error) });
    return;
  }
  if (command.seq === undefined) return;
  const transfer = puts.filter((put) => put.pixels).map((put) => put.pixels);
  postMessage({ kind: "answer", seq: command.seq, ...result, writes, puts }, transfer);
  writes = [];
  puts = [];
}

function fail(message) {
  broken = true;
  postMessage({ kind: "failed", message });
}

// Loads the module the page chose, with the page's stored items.
function load(start) {
  items = start.items === null ? null : new Map(start.items);
  const script = start.module;
  const wasm = script.replace(/\.js$/, ".wasm");
  try {
    importScripts(script);
  } catch (error) {
    fail(`Pellidrift could not load its script (${script}).`);
    return;
  }
  if (typeof loadPellidrift !== "function") {
    fail(`Pellidrift could not load its script (${script}).`);
    return;
  }
  const module = Object.assign({}, glue, {
    // The threaded module's own workers load the module's script from here.
    mainScriptUrlOrBlob: new URL(script, self.location.href).href,
    // The .wasm is fetched here, so that a missing one is said in the
    // page's words.
    instantiateWasm(imports, receive) {
      fetch(wasm, { credentials: "same-origin" })
        .then((response) => {
          if (!response.ok) throw new MissingFile();
          return response.arrayBuffer();
        }, () => {
          throw new MissingFile();
        })
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((made) => receive(made.instance, made.module), (error) =>
          fail(error instanceof MissingFile ? `Pellidrift could not load its WebAssembly (${wasm}).`
            : `Pellidrift could not start its WebAssembly: ${error}`));
      return {};
    },
  });
  loadPellidrift(module).then((loaded) => {
    if (broken) return;
    api = loaded;
    postMessage({ kind: "ready", rows: textOf(api._page_setting_rows()), prefix: textOf(api._page_settings_prefix()) });
    while (waiting.length) answer(waiting.shift());
  }, (error) => {
    if (!broken) fail(`Pellidrift could not start its WebAssembly: ${error}`);
  });
}

self.onmessage = (event) => {
  const command = event.data;
  if (command.kind === "start") load(command);
  else if (api === null) waiting.push(command);
  else answer(command);
};
