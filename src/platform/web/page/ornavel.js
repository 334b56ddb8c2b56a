// The page around the intro: it loads ornavel.wasm, runs its threads, draws
// its frames on the canvas, plays its sound through an AudioWorklet, turns the
// page's events into calls, and hands it the visitor's own module.
//
// Threads. The program is built with Binaryen's asyncify: an import listed as
// pausing may unwind the running thread back to here (asyncify_start_unwind
// with the thread's save area); the thread is resumed later by calling its
// entry again with asyncify_start_rewind, and the import, called once more,
// then returns. The intro (WebMain) runs on the program's own stack; the
// refill thread of the sound output has a stack of its own, which is set
// around every run of it. Only one thread runs at a time, and only from here:
// a thread made ready while another runs is run as soon as that one pauses.
//
// What a test can read is window.ornavel: frames, ended, moduleStart, message,
// and with ?test in the address samples(). window.ornavelStats has the
// timings: start to first frame, the refills, the underruns.
'use strict';
(() => {
const query = new URLSearchParams(location.search);
const testing = query.has('test');
const canvas = document.getElementById('screen');
const startLine = document.getElementById('start');
const status = document.getElementById('status');
const picker = document.getElementById('module');
const draw = canvas.getContext('2d');

const ornavel = window.ornavel = {frames: 0, ended: false, moduleStart: null, message: ''};
// The samples handed to the sound output, in order (kept only with ?test).
const chunks = [];
let sampleCount = 0;
if (testing) {
  ornavel.samples = () => {
    const all = new Int16Array(sampleCount);
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  };
}
// The page's timings, in ms: the start to the first frame drawn, and the
// refills (each one, with ?test).
const stats = window.ornavelStats = {startToFirstFrame: null, refillCount: 0, refillMax: 0,
                                     refillTotal: 0, underruns: 0};
if (testing) stats.refills = [];

const say = text => { status.textContent = text; };

// ---------------------------------------------------------------- threads

let X = null;        // the program's exports
let memory = null;
let running = null;  // the thread that runs now
const ready = [];    // threads to run once nothing runs
let waiting = null;  // the intro, waiting for an event
const blocked = [];  // [semaphore, thread] pairs
const yielded = [];  // threads to resume on the next message of `turns`
const turns = new MessageChannel();
turns.port1.onmessage = () => run(yielded.shift());

function run(t) {
  running = t;
  const sp = X.stackSave();
  if (t.sp) X.stackRestore(t.sp);
  if (t.paused) X.asyncify_start_rewind(t.data);
  let result = 0;
  try {
    result = t.call();
  } catch (e) {
    running = null;
    fail(e);
    throw e;
  }
  if (X.asyncify_get_state() === 1) {
    X.asyncify_stop_unwind();
    t.paused = true;
    if (t.sp) t.sp = X.stackSave();
  } else {
    t.paused = false;
    if (t.end) t.end(result);
  }
  if (t.sp) X.stackRestore(sp);
  running = null;
  while (!running && ready.length) run(ready.shift());
}

// Inside a pausing import: true when the running thread is to pause now
// (`then` arranges its resumption), false when it has just been resumed.
function pause(then) {
  if (X.asyncify_get_state() === 2) {
    X.asyncify_stop_rewind();
    return false;
  }
  const t = running;
  new Uint32Array(memory.buffer, t.data, 1)[0] = t.data + 8;
  X.asyncify_start_unwind(t.data);
  then(t);
  return true;
}

// A call from the page into the program; then whatever it made ready runs,
// and for an `event` the intro if it waits for one.
function call(f, event) {
  if (!X || ornavel.ended) return undefined;
  const result = f();
  if (event && waiting) {
    const t = waiting;
    waiting = null;
    ready.push(t);
  }
  while (!running && ready.length) run(ready.shift());
  return result;
}

// ------------------------------------------------------------------ sound

// The processor of worklet.js; the site's script carries it as this text.
const WORKLET = '@worklet@';

let audio = null;
let output = null;
let soundReady = null;  // a promise: true once the worklet plays
const spare = [];       // buffers the worklet has played, to be filled again

// Made when the page loads, so that the intro need not wait for it; until a
// gesture (the start) a browser may keep it suspended.
function openSound() {
  try {
    audio = new AudioContext({sampleRate: 44100});
    const url = URL.createObjectURL(new Blob([WORKLET], {type: 'text/javascript'}));
    soundReady = audio.audioWorklet.addModule(url).then(() => {
      output = new AudioWorkletNode(audio, 'ornavel-wave',
                                    {numberOfInputs: 0, outputChannelCount: [1]});
      output.port.onmessage = e => {
        if (!e.data) {
          stats.underruns++;
          return;
        }
        spare.push(e.data);
        const from = performance.now();
        call(() => X.WebWaveDone());
        const took = performance.now() - from;
        stats.refillCount++;
        stats.refillTotal += took;
        stats.refillMax = Math.max(stats.refillMax, took);
        if (testing) stats.refills.push(took);
      };
      output.connect(audio.destination);
      audio.onstatechange = () => {
        if (audio.state === 'running' && status.textContent === Hold) say('');
      };
      return true;
    }, () => false);
  } catch (e) {
    soundReady = Promise.resolve(false);
  }
}

// The browser may keep the sound back (no gesture yet): any click or key
// lets it go.
const Hold = 'The browser holds the sound back: click to hear the music.';
function wakeSound() {
  if (audio && audio.state === 'suspended' && !ornavel.ended) audio.resume();
}

// -------------------------------------------------------------- the program

let presents = 0;
let startTime = 0;
let image = null;
let playable = false;  // the start-up has reached its pause: the music plays
let pending = null;    // a module file to play once it may

const env = {
  WebYield() {
    pause(t => {
      yielded.push(t);
      turns.port2.postMessage(0);
    });
  },
  WebWaitEvent() {
    pause(t => { waiting = t; });
  },
  WebSleep(ms) {
    // The only sleep is the pause at the end of the start-up: the player
    // plays from here on, and a module may replace its music.
    if (!playable) {
      playable = true;
      queueMicrotask(playPending);
    }
    pause(t => setTimeout(() => run(t), ms));
  },
  WebBlock(semaphore) {
    pause(t => blocked.push([semaphore, t]));
  },
  WebWake(semaphore) {
    const i = blocked.findIndex(b => b[0] === semaphore);
    if (i >= 0) ready.push(blocked.splice(i, 1)[0][1]);
  },
  WebWaveOpen() {
    if (pause(t => soundReady.then(ok => {
      t.value = ok ? 0 : 2;
      if (!ok) say('No sound: this browser cannot play it here.');
      run(t);
    }))) return 0;
    return running.value;
  },
  WebWaveWrite(at, count) {
    let samples = spare.pop();
    if (!samples || samples.length !== count) samples = new Int16Array(count);
    if (at) samples.set(new Int16Array(memory.buffer, at, count));
    else samples.fill(0);
    if (testing) chunks.push(samples.slice());
    sampleCount += count;
    output.port.postMessage(samples, [samples.buffer]);
  },
  WebPresent(at) {
    if (!image) image = new ImageData(new Uint8ClampedArray(memory.buffer, at, 240 * 320 * 4), 240, 320);
    draw.putImageData(image, 0, 0);
    // The first presentation is the start-up's black frame.
    if (presents++ === 0) return;
    ornavel.frames++;
    if (stats.startToFirstFrame === null) stats.startToFirstFrame = performance.now() - startTime;
  },
  WebNow: () => performance.now(),
  WebScreenSize: which => which ? screen.height : screen.width,
  WebThreadStart(data, stackTop) {
    ready.push({data, sp: stackTop, call: () => X.WebThreadMain(data)});
  },
};

// What the C library may call: only its way out, after a fault.
const wasi = {
  proc_exit(code) {
    throw new Error('the program stopped (' + code + ')');
  },
};

function ended(result) {
  ornavel.ended = true;
  if (audio) audio.close();
  say(result === 0 ? 'The intro has ended. Reload the page to start it again.'
                   : 'The intro could not start here.');
}

function fail(e) {
  ornavel.ended = true;
  if (audio) audio.close();
  say('The intro stopped: ' + (e && e.message || e));
}

// ----------------------------------------------------------------- events

function tellPage() {
  call(() => X.WebPage(document.visibilityState === 'visible' ? 1 : 0, document.hasFocus() ? 1 : 0),
       true);
}

let started = false;

// The start, at `when` (the gesture's time, or now).
function start(when) {
  if (started) return;
  started = true;
  startTime = when === undefined ? performance.now() : when;
  startLine.hidden = true;
  wakeSound();
  if (X) launch();
  setTimeout(() => {
    if (audio && audio.state === 'suspended' && !ornavel.ended && !status.textContent) say(Hold);
  }, 500);
}

function launch() {
  tellPage();
  const data = X.WebMainContext();
  run({data, sp: 0, call: () => X.WebMain(), end: ended});
}

function text() {
  const at = X.WebText();
  const bytes = new Uint8Array(memory.buffer, at, 256);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

function playFile(file) {
  start();
  file.arrayBuffer().then(bytes => {
    pending = {name: file.name, bytes: new Uint8Array(bytes)};
    playPending();
  }, e => {
    ornavel.message = file.name + ': ' + e.message;
    say(ornavel.message);
  });
}

function playPending() {
  if (!pending || !playable || ornavel.ended) return;
  const {name, bytes} = pending;
  pending = null;
  const at = X.WebModuleBuffer(bytes.length);
  let result = 2;
  if (at) {
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    result = call(() => X.WebPlayModule(at, bytes.length));
  }
  const line = name + ': ' + text();
  if (result === 0) {
    ornavel.moduleStart = sampleCount;
  } else {
    ornavel.message = line;
  }
  say(line);
}

addEventListener('keydown', e => {
  wakeSound();
  if (!started) {
    // Escape is no gesture to a browser: it does not start the intro.
    if (e.key !== 'Escape') start(e.timeStamp);
    return;
  }
  if (!X) return;
  const key = new TextEncoder().encode(e.key).subarray(0, 255);
  new Uint8Array(memory.buffer, X.WebText(), key.length).set(key);
  call(() => X.WebKeyDown(key.length), true);
});
addEventListener('click', e => {
  wakeSound();
  start(e.timeStamp);
});
addEventListener('focus', tellPage);
addEventListener('blur', tellPage);
document.addEventListener('visibilitychange', tellPage);
canvas.addEventListener('mousemove', e => {
  const x = Math.floor(e.offsetX * 240 / canvas.clientWidth);
  const y = Math.floor(e.offsetY * 320 / canvas.clientHeight);
  call(() => X.WebMouseMove(x, y), true);
});
picker.addEventListener('change', () => {
  if (picker.files.length) playFile(picker.files[0]);
  picker.value = '';
});
addEventListener('dragover', e => e.preventDefault());
addEventListener('drop', e => {
  e.preventDefault();
  if (e.dataTransfer.files.length) playFile(e.dataTransfer.files[0]);
});

openSound();
fetch('ornavel.wasm').then(r => {
  if (!r.ok) throw new Error('ornavel.wasm: ' + r.status + ' ' + r.statusText);
  return r.arrayBuffer();
}).then(bytes => WebAssembly.instantiate(bytes, {env, wasi_snapshot_preview1: wasi})).then(({instance}) => {
  X = instance.exports;
  memory = X.memory;
  // The program's static objects (the picture decoder) before anything else.
  X._initialize();
  if (query.has('autostart')) start();
  else if (started) launch();
}).catch(e => {
  startLine.hidden = true;
  say('The intro could not be loaded: ' + e.message);
});
})();
