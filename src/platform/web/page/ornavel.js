// The page around the intro: it loads ornavel.wasm (packed with gzip in
// ornavel.wasm.gz), runs its threads, draws
// its frames on the canvas, plays its sound through an AudioWorklet, turns the
// page's events into calls, hands it the visitor's own module, and fits the
// canvas to the screen.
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
// Runs. Each start of the intro (the first, and each #again after the end)
// is a fresh instance of the compiled program with fresh memory: its
// start-up from the beginning, its own sound output. Whatever is still under
// way for an earlier run (a timer, a message of its sound output) belongs to
// that run and is dropped.
//
// What a test can read is window.ornavel: frames, ended, moduleStart,
// message, gain, paused, played (the samples the sound output has played),
// seek (the last move in the song: {entry, at}, at the sample it begins
// with), and with ?test in the address samples().
// window.ornavelStats has the timings: start to first frame, the refills,
// the underruns.
'use strict';
(() => {
const query = new URLSearchParams(location.search);
const testing = query.has('test');
const $ = id => document.getElementById(id);
const canvas = $('screen'), box = $('box'), page = $('page'), side = $('side');
const startButton = $('start'), status = $('status'), songLine = $('song'), picker = $('module');
const muteButton = $('mute'), volume = $('volume'), fullButton = $('fullscreen');
const stopButton = $('stop'), againButton = $('again'), pauseButton = $('pause'), seek = $('seek');
const playing = $('playing'), builtInButton = $('builtin'), download = $('download'), dropZone = $('drop');
const draw = canvas.getContext('2d');
const Rate = 44100, TickSamples = 882, BuiltIn = 'Ornavel 2oo1';
const StillFrame = 240;  // the frame shown before the start: logo, blobs and scroller under way

const ornavel = window.ornavel = {frames: 0, ended: false, moduleStart: null, message: '', gain: 1,
                                  paused: false, seek: null};
// The samples handed to the sound output in this run, in order (kept only
// with ?test).
let chunks = [];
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

// The message line: refusals, the sound's troubles, the end. Cleared, it
// goes back to `rest`: why there is no sound, until there is.
let rest = '';
const say = text => {
  status.textContent = text || rest;
  fit();
};

// ---------------------------------------------------------------- threads

let X = null;        // the running instance's exports
let memory = null;
let run = null;      // the run now: its threads and what it has made ready
let running = null;  // the thread that runs now

// Runs `f` in a task of its own, soon: after the page's own work that is
// waiting (events, drawing), without a timer's delay. The scheduler's tasks
// cost less than a message channel's, which goes through the browser's
// message pipes; the channel stands in where there is no scheduler.
const soon = typeof scheduler === 'object' && scheduler.postTask ? f => { scheduler.postTask(f); } : (() => {
  const turns = new MessageChannel(), queue = [];
  turns.port1.onmessage = () => queue.shift()();
  return f => {
    queue.push(f);
    turns.port2.postMessage(0);
  };
})();

function resume(t) {
  if (t.run !== run || ornavel.ended) return;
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
  runReady();
}

function runReady() {
  while (!running && run && run.ready.length) resume(run.ready.shift());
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

// Resumes the intro at `when` (performance.now()), or at the page's next
// event, whichever comes first. A timer for the whole milliseconds to about
// half a millisecond before `when` brings it close (browsers clamp a timer
// set from a timer's callback to some 4 ms, which a frame's wait of up to
// 11 ms does not mind); the last stretch goes in tasks of their own (soon),
// which are not clamped, so that the intro wakes within a fraction of a
// millisecond of `when` and its frames keep their 11 ms.
const IdleMargin = 0.5;  // ms left to the tasks
function idle(t, when) {
  const r = t.run, token = {};
  r.waiting = t;
  t.idle = token;
  const look = () => {
    if (t.idle !== token || r.waiting !== t) return;
    const left = when - performance.now();
    if (left > IdleMargin) {
      t.timer = setTimeout(look, Math.floor(left + 1 - IdleMargin));
    } else if (left > 0) {
      soon(look);
    } else {
      r.waiting = t.idle = null;
      resume(t);
    }
  };
  const left = when - performance.now();
  if (left > IdleMargin) t.timer = setTimeout(look, Math.floor(left + 1 - IdleMargin));
  else soon(look);
}

// A call from the page into the running program; then whatever it made
// ready runs, and for an `event` the intro if it waits for one.
function call(f, event) {
  if (!run || ornavel.ended || !X) return undefined;
  const result = f();
  if (event && run.waiting) {
    const t = run.waiting;
    run.waiting = t.idle = null;
    clearTimeout(t.timer);
    run.ready.push(t);
  }
  runReady();
  return result;
}

// ------------------------------------------------------------------ sound

// The processor of worklet.js; the site's script carries it as this text.
const WORKLET = '@worklet@';

let audio = null;
let output = null;
let gainNode = null;
let soundReady = null;  // a promise: true once the worklet plays, false when there is no sound
let soundProblem = '';  // why there is no sound, in one line
let played = 0;         // samples the sound output has played in this run
const spare = [];       // buffers the worklet has played, to be filled again
const held = [];        // buffers played back while paused, to be refilled on resuming

// The sound output has played `samples` through: it is filled again (or,
// while paused, once the pause ends: nothing is mixed while paused).
function refill(samples) {
  if (paused) return held.push(samples);
  spare.push(samples);
  ornavel.played = played += samples.length;
  const from = performance.now();
  call(() => X.WebWaveDone());
  const took = performance.now() - from;
  stats.refillCount++;
  stats.refillTotal += took;
  stats.refillMax = Math.max(stats.refillMax, took);
  if (testing) stats.refills.push(took);
  showSong();
}

// Made when the page loads (and again for each further run), so that the
// intro need not wait for it; until a gesture a browser may keep it
// suspended.
function openSound() {
  const none = why => {
    soundProblem = 'No sound: ' + why + '. The intro runs silently.';
    return false;
  };
  try {
    audio = new AudioContext({sampleRate: Rate});
  } catch (e) {
    audio = null;
    soundReady = Promise.resolve(none(e.message));
    return;
  }
  if (!audio.audioWorklet || typeof AudioWorkletNode !== 'function') {
    soundReady = Promise.resolve(none(isSecureContext ? 'this browser has no AudioWorklet'
      : 'browsers play sound only on a secure page, over HTTPS or from localhost'));
    return;
  }
  const url = URL.createObjectURL(new Blob([WORKLET], {type: 'text/javascript'}));
  const context = audio;
  soundReady = context.audioWorklet.addModule(url).then(() => {
    const node = new AudioWorkletNode(context, 'ornavel-wave',
                                      {numberOfInputs: 0, outputChannelCount: [1]});
    const level = new GainNode(context, {gain: ornavel.gain});
    node.port.onmessage = e => {
      // A message from the sound output of a run that has ended is dropped.
      if (context !== audio || !run) return;
      if (e.data) refill(e.data);
      else stats.underruns++;
    };
    node.connect(level).connect(context.destination);
    context.onstatechange = () => {
      if (context.state === 'running' && status.textContent === Hold) say();
    };
    output = node;
    gainNode = level;
    return true;
  }).catch(e => none(e.message || String(e)));
}

// The browser may keep the sound back (no gesture yet): a click or a key
// after the start lets it go.
const Hold = 'The browser holds the sound back: click to hear the music.';
function wakeSound() {
  if (audio && audio.state === 'suspended' && !ornavel.ended && !paused) audio.resume();
}

// Volume and mute act on what is played, after the samples are taken.
let muted = false;
let level = 100;
try {
  const kept = localStorage.getItem('ornavel-volume'), v = Math.round(kept);
  if (kept !== null && v >= 0 && v <= 100) level = v;
} catch (e) {}
volume.value = level;
function setGain() {
  ornavel.gain = muted ? 0 : level / 100;
  if (gainNode) gainNode.gain.value = ornavel.gain;
  muteButton.setAttribute('aria-pressed', muted);
}
setGain();

// -------------------------------------------------------------- the song

// Time as m:ss, from an hour on h:mm:ss; with `tenths`, m:ss.t. Always cut
// down, never rounded up, so that a time within a pass never reads past its
// length.
const clock = (seconds, tenths) => {
  const t = Math.floor(seconds * 10 + 1e-6), s = Math.floor(t / 10), m = Math.floor(s / 60);
  const two = n => String(n).padStart(2, '0');
  return (m >= 60 ? Math.floor(m / 60) + ':' + two(m % 60) : m) + ':' + two(s % 60) + (tenths ? '.' + t % 10 : '');
};

// The song playing: its name, its bytes, its plan (null until known: the
// ticks of the first pass, of each later one, and where each sequence entry
// begins in the first, from WebSongPlan) and its stretches: from sample
// `at` of the run's sound on it plays from tick `tick` of pass `pass`,
// whose length is `length` ticks (the first pass's timing; after a move to
// an entry too).
let song = null;
function newSong(name, bytes, at) {
  song = {name, bytes, plan: null, parts: [{at, tick: 0, pass: 1, length: 0}]};
}

// Where the song is at sample `at` of the run's sound: {tick, pass, length}.
function place(at) {
  const parts = song.parts;
  let i = parts.length - 1;
  while (i > 0 && parts[i].at > at) i--;
  const p = parts[i], later = song.plan[1];
  let {pass, length} = p, tick = p.tick + Math.max(0, at - p.at) / TickSamples;
  while (tick >= length && length > 0) {
    tick -= length;
    pass++;
    length = later;
  }
  return {tick, pass, length};
}

// The entry playing at `tick` of a pass.
const entryAt = tick => {
  const starts = song.plan[2];
  let e = starts.length - 1;
  while (e > 0 && starts[e] > tick) e--;
  return e;
};

// The song line and #seek, at the sound played.
function showSong() {
  let line = song.name;
  if (song.plan) {
    const {tick, pass, length} = place(played), tenths = length < 500;
    const now = clock(tick / 50, tenths), all = clock(length / 50, tenths);
    line += ' \u2014 ' + (pass > 1 ? 'pass ' + pass + ' \u00b7 ' : '') + now + ' / ' + all;
    if (!seek.matches(':active')) {
      seek.max = length / 50;
      seek.value = tick / 50;
      seek.setAttribute('aria-valuetext', now + ' of ' + all);
    }
  }
  if (songLine.textContent !== line) songLine.textContent = line;
}

// The plan of the song just loaded, and what shows it.
function planSong() {
  const at = X.WebSongPlan() >> 2, heap = new Int32Array(memory.buffer);
  song.plan = [heap[at], heap[at + 1], [...heap.subarray(at + 3, at + 3 + heap[at + 2])]];
  song.parts[0].length = song.plan[0];
  const own = song.name !== BuiltIn;
  playing.textContent = own ? 'Playing ' + song.name + '.' : '';
  builtInButton.hidden = !own;
  document.title = own ? song.name + ' \u2014 ' + BuiltIn : BuiltIn;
  if (navigator.mediaSession && window.MediaMetadata) {
    navigator.mediaSession.metadata = new MediaMetadata({title: song.name, artist: BuiltIn});
  }
  URL.revokeObjectURL(download.href);
  download.href = URL.createObjectURL(new Blob([song.bytes]));
  download.download = own ? song.name : 'ornavel.fc';
  download.hidden = false;
  controls();
  showSong();
}

// Moves the music to the start of the entry at or before `seconds` into the
// pass, from the next buffer of sound on (the one filled next).
function seekTo(seconds) {
  if (!song || !song.plan || !sound || ornavel.ended) return;
  const entry = entryAt(seconds * 50), {pass} = place(sampleCount);
  call(() => X.WebSeek(entry));
  song.parts.push({at: sampleCount, tick: song.plan[2][entry], pass, length: song.plan[0]});
  ornavel.seek = {entry, at: sampleCount};
  showSong();
}

// The arrow keys on #seek go from entry to entry.
function seekKey(e) {
  const step = {ArrowRight: 1, ArrowUp: 1, PageUp: 1, ArrowLeft: -1, ArrowDown: -1, PageDown: -1}[e.key];
  if (!step || !song || !song.plan) return;
  e.preventDefault();
  const starts = song.plan[2], entry = entryAt(place(sampleCount).tick) + step;
  if (entry >= 0 && entry < starts.length) seekTo(starts[entry] / 50);
}

// -------------------------------------------------------------- the program

let compiled = null;  // the program, compiled once
let startTime = 0;
let chosen = null;    // the module chosen last: {name, bytes}, for the next run's start-up
let builtIn = null;   // the built-in module's bytes
let sound = false;    // whether this run plays sound
let paused = false;

const env = {
  WebYield() {
    pause(t => soon(() => resume(t)));
  },
  WebWaitEvent() {
    pause(t => { t.run.waiting = t; });
  },
  WebIdleUntil(due) {
    pause(t => {
      // The moment the tick count reaches `due` (both wrap at 32 bits).
      const whole = Math.floor(performance.now());
      idle(t, whole + ((due - whole) | 0));
    });
  },
  WebSleep(ms) {
    // The only sleep is the pause at the end of the start-up: the player
    // plays from here on, and a module may replace its music.
    const r = run;
    if (!r.playable) {
      r.playable = true;
      song.parts[0].at = sampleCount;
      if (r.own) ornavel.moduleStart = sampleCount;
      queueMicrotask(() => {
        if (r !== run) return;
        planSong();
        playPending();
      });
    }
    pause(t => setTimeout(() => resume(t), ms));
  },
  WebBlock(semaphore) {
    pause(t => t.run.blocked.push([semaphore, t]));
  },
  WebWake(semaphore) {
    const i = run.blocked.findIndex(b => b[0] === semaphore);
    if (i >= 0) run.ready.push(run.blocked.splice(i, 1)[0][1]);
  },
  WebWaveOpen() {
    if (pause(t => soundReady.then(ok => {
      t.value = ok ? 0 : 2;
      if (t.run === run) {
        sound = ok;
        rest = ok ? '' : soundProblem;
        if (!ok) say();
        controls();
      }
      resume(t);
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
    const r = run;
    if (!r.image) r.image = new ImageData(new Uint8ClampedArray(memory.buffer, at, 240 * 320 * 4), 240, 320);
    draw.putImageData(r.image, 0, 0);
    // The first presentation is the start-up's black frame.
    if (r.presents++ === 0) return;
    ornavel.frames++;
    if (stats.startToFirstFrame === null) stats.startToFirstFrame = performance.now() - startTime;
  },
  WebNow: () => performance.now(),
  WebScreenSize: which => which ? screen.height : screen.width,
  WebThreadStart(data, stackTop) {
    run.ready.push({run, data, sp: stackTop, call: () => X.WebThreadMain(data)});
  },
};

// What the C library may call: only its way out, after a fault.
const wasi = {
  proc_exit(code) {
    throw new Error('the program stopped (' + code + ')');
  },
};

// Which controls may be used now. A control that goes away while it has the
// focus (`focused`, taken before the change) hands it on to the one that
// takes its place: #start to #pause, #stop (or #pause) at the end to
// #again, #again to #stop.
function controls(focused) {
  const on = started && !ornavel.ended;
  pauseButton.disabled = stopButton.disabled = !on;
  muteButton.disabled = volume.disabled = started && !sound;
  seek.disabled = !on || !sound || !song || !song.plan;
  stopButton.hidden = !againButton.hidden;
  const next = new Map([[startButton, pauseButton], [stopButton, againButton], [pauseButton, againButton],
                        [againButton, stopButton]]).get(focused);
  if (next && (focused.hidden || focused.disabled)) next.focus();
  mediaState();
}

function mediaState() {
  if (navigator.mediaSession) {
    navigator.mediaSession.playbackState = !started || ornavel.ended ? 'none' : paused ? 'paused' : 'playing';
  }
}

function finish(line) {
  ornavel.ended = true;
  if (audio) audio.close();
  audio = output = gainNode = null;
  if (document.fullscreenElement) document.exitFullscreen();
  const focused = document.activeElement;
  againButton.hidden = false;
  held.length = 0;
  setPause(false);
  controls(focused);
  say(line);
}

function ended(result) {
  finish(result === 0 ? 'The intro has ended.' : 'The intro could not start here.');
}

function fail(e) {
  finish('The intro stopped: ' + (e && e.message || e));
}

// The text the program left in its text buffer.
function text() {
  const bytes = new Uint8Array(memory.buffer, X.WebText(), 256);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

// A key for the intro, by its `key` value.
function key(name) {
  const bytes = new TextEncoder().encode(name).subarray(0, 255);
  new Uint8Array(memory.buffer, X.WebText(), bytes.length).set(bytes);
  call(() => X.WebKeyDown(bytes.length), true);
}

// Paused, the intro is as on a hidden page: no frames.
function tellPage() {
  call(() => X.WebPage(document.visibilityState === 'visible' && !paused ? 1 : 0), true);
}

// Pauses (the frames, and the sound where it is) or goes on from there.
function setPause(on) {
  if (paused === on || on && (!started || ornavel.ended)) return;
  paused = ornavel.paused = on;
  pauseButton.setAttribute('aria-pressed', on);
  if (audio) {
    if (on) audio.suspend();
    else audio.resume();
  }
  tellPage();
  mediaState();
  while (!paused && held.length) refill(held.shift());
}

// A new run: a fresh instance of the program, its start-up with the module
// chosen last (or the built-in music), and a sound output of its own.
function launch() {
  const r = run = {ready: [], blocked: [], waiting: null, playable: false,
                   presents: 0, image: null, pending: null};
  X = null;  // (nothing calls into the run before it is there)
  Object.assign(ornavel, {frames: 0, ended: false, moduleStart: null, message: '', seek: null, played: 0});
  stats.startToFirstFrame = null;
  chunks = [];
  sampleCount = played = 0;
  spare.length = held.length = 0;
  newSong(BuiltIn, builtIn, 0);
  showSong();
  if (!audio) openSound();
  setGain();
  wakeSound();
  r.instance = WebAssembly.instantiate(compiled, {env, wasi_snapshot_preview1: wasi}).then(instance => {
    if (r !== run) return;
    X = instance.exports;
    memory = X.memory;
    // The program's static objects (the picture decoder) before anything else.
    X._initialize();
    song.bytes = builtIn = builtIn || new Uint8Array(memory.buffer, X.WebBuiltInModule(), X.WebBuiltInSize()).slice();
    if (chosen) {
      const at = X.WebModuleBuffer(chosen.bytes.length);
      new Uint8Array(memory.buffer, at, chosen.bytes.length).set(chosen.bytes);
      X.WebSetIntroModule(at, chosen.bytes.length);
      newSong(chosen.name, chosen.bytes, 0);
      r.own = true;
    }
    tellPage();
    const data = X.WebMainContext();
    resume({run: r, data, sp: 0, call: () => X.WebMain(), end: ended});
  }).catch(fail);
}

let started = false;
// The module named by ?module=, played once the intro has started.
const linked = query.get('module');

// The start, at `when` (the gesture's time, or now).
function start(when) {
  if (started) return;
  started = true;
  startTime = when === undefined ? performance.now() : when;
  const focused = document.activeElement;
  startButton.hidden = true;
  sound = true;
  controls(focused);
  if (compiled) launch();
  setTimeout(() => {
    if (audio && audio.state === 'suspended' && !ornavel.ended && !paused && !status.textContent) say(Hold);
  }, 500);
  if (linked) fetchModule(linked);
}

function again() {
  if (!ornavel.ended || !compiled) return;
  const focused = document.activeElement;
  againButton.hidden = true;
  startTime = performance.now();
  ornavel.ended = false;
  sound = true;
  controls(focused);
  say();
  launch();
}

function stop() {
  if (run && !ornavel.ended && X) key('Escape');
}

// ---------------------------------------------------------------- modules

function refuse(line) {
  ornavel.message = line;
  say(line);
}

let loaded;  // a promise: the program compiled

// A module of the visitor's own (a File, or what ?module= fetched): its
// size checked before it is read, then handed to the player once the music
// plays. After the end it starts the intro again.
function playFile(file) {
  if (ornavel.ended) again();
  else start();
  loaded.then(() => run.instance).then(() => {
    if (X.WebModuleRefusal(file.size) !== 0) return refuse(file.name + ': ' + text());
    return file.arrayBuffer().then(bytes => {
      run.pending = {name: file.name, bytes: new Uint8Array(bytes)};
      playPending();
    }, e => refuse(file.name + ': ' + e.message));
  }, () => {});  // the program could not be loaded: the message line says so
}

// A module that lies beside the page, on the same site only.
function fetchModule(path) {
  const url = new URL(path, location.href), name = decodeURIComponent(url.pathname.split('/').pop()) || path;
  if (url.origin !== location.origin) return refuse(name + ': not on this site; only a module beside the page plays here');
  fetch(url).then(r => {
    if (!r.ok) throw new Error('not found here (' + r.status + ')');
    playFile({name, size: Number(r.headers.get('content-length')), arrayBuffer: () => r.arrayBuffer()});
  }).catch(e => refuse(name + ': ' + e.message));
}

// Why a module is refused, in the words of a visitor: an unknown start is
// shown as it is, the rest as the loader says it.
function why(result, bytes) {
  if (result !== 1 || bytes.length < 4) return text();
  const head = [...bytes.subarray(0, 4)];
  return 'not a Future Composer module: it starts with ' + (head.every(c => c > 31 && c < 127)
    ? "'" + String.fromCharCode(...head) + "'"
    : 'the bytes ' + head.map(c => c.toString(16).padStart(2, '0')).join(' '));
}

function playPending() {
  const r = run;
  if (!r || !r.pending || !r.playable || ornavel.ended) return;
  const {name, bytes} = r.pending;
  r.pending = null;
  const at = X.WebModuleBuffer(bytes.length);
  let result = 2;
  if (at) {
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    result = call(() => X.WebPlayModule(at, bytes.length));
  }
  if (result === 0) {
    ornavel.moduleStart = sampleCount;
    ornavel.seek = null;
    chosen = bytes === builtIn ? null : {name, bytes};
    newSong(name, bytes, sampleCount);
    planSong();
    if (status.textContent !== rest) say();
  } else {
    refuse(name + ': ' + (at ? why(result, bytes) : text()));
  }
}

// ---------------------------------------------------------------- the fit

// The canvas at the largest whole number of device pixels an intro pixel at
// which it and the rest of the page fit the visible area, the rest beside
// it where that gives the larger canvas, or below it; smaller than one
// device pixel a pixel only where even that does not fit. Inside a frame
// (or with ?embed) the canvas alone, where that makes it larger, with the
// controls over it. In full screen the canvas alone, centred on black.
const framed = window !== top, embed = query.has('embed');
// Beside the canvas the rest is 17 to 24 em wide, as the width allows;
// below it, 24 em or as wide as the canvas, within the screen.
function scale(n, below) {
  const d = devicePixelRatio || 1, w = document.documentElement.clientWidth, em = parseFloat(getComputedStyle(side).fontSize);
  canvas.style.width = 240 * n / d + 'px';
  canvas.style.height = 320 * n / d + 'px';
  side.style.width = (below ? Math.min(w, Math.max(24 * em, 240 * n / d))
    : Math.max(17 * em, Math.min(24 * em, w - 240 * n / d - 16))) + 'px';
}

function fit() {
  const d = devicePixelRatio || 1;
  if (document.fullscreenElement === box) {
    const n = Math.min(box.clientWidth / 240, box.clientHeight / 320) * d;
    scale(n >= 1 ? Math.floor(n) : n);
    return;
  }
  // Measured without scroll bars, which the trials below would bring and take.
  const all = document.documentElement;
  all.style.overflow = 'hidden';
  const w = all.clientWidth, h = all.clientHeight;
  page.style.left = page.style.top = 0;
  const fits = () => {
    const r = page.getBoundingClientRect();
    return r.width <= w && r.height <= h && all.scrollWidth <= w && all.scrollHeight <= h;
  };
  // Where space is short the keys line and the credits give way.
  let best = 0, bestWay = 'beside';
  for (const way of embed ? ['embed'] : ['beside', 'below', 'beside tight', 'below tight'].concat(framed ? ['embed'] : [])) {
    page.className = way;
    const below = way.startsWith('below');
    let n = Math.max(1, Math.floor(Math.min(w / 240, h / 320) * d));
    for (; n >= 1; n--) {
      scale(n, below);
      if (fits()) break;
    }
    if (n < 1) {
      let low = 0, high = 1;
      for (let i = 0; i < 12; i++) {
        n = (low + high) / 2;
        scale(n, below);
        if (fits()) low = n;
        else high = n;
      }
      n = low;
    }
    if (n > best) {
      best = n;
      bestWay = way;
    }
  }
  // Where nothing fits the canvas alone does, and the page scrolls.
  if (!best) {
    bestWay = 'below tight';
    best = Math.min(w / 240, h / 320) * d;
  }
  page.className = bestWay;
  scale(best, bestWay.startsWith('below'));
  // Centred, on whole device pixels.
  const r = page.getBoundingClientRect();
  page.style.left = Math.max(0, Math.floor((w - r.width) / 2 * d)) / d + 'px';
  page.style.top = Math.max(0, Math.floor((h - r.height) / 2 * d)) / d + 'px';
  all.style.overflow = '';
}

// A change of the display scale (or of the zoom) fires no resize everywhere.
function watchScale() {
  matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', () => {
    fit();
    watchScale();
  }, {once: true});
}

let leftFullScreen = -1e9;  // when full screen was last left
function fullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.fullscreenEnabled) box.requestFullscreen().catch(e => say('No full screen: ' + e.message));
}

// In a frame the controls show for a few seconds after the pointer moves or
// the frame is touched (and while one of them has the focus).
let shown = 0;
function show() {
  page.classList.add('show');
  clearTimeout(shown);
  shown = setTimeout(() => page.classList.remove('show'), 3000);
}

// ----------------------------------------------------------------- events

// Before the start a gesture only starts: a click or tap on the canvas or
// the start button, or Enter, Space or a letter without Ctrl, Alt or Meta.
const startKey = e => !e.ctrlKey && !e.altKey && !e.metaKey &&
  (e.key === 'Enter' || e.key === ' ' || /^\p{L}$/u.test(e.key));

addEventListener('keydown', e => {
  if (!started) {
    if (startKey(e)) {
      e.preventDefault();
      start(e.timeStamp);
    }
    return;
  }
  wakeSound();
  if (!run || ornavel.ended || !X) return;
  const plain = !e.ctrlKey && !e.altKey && !e.metaKey;
  if (e.key === 'Escape' || e.key === 'Esc') {
    // In full screen Escape only leaves it (the browser may have left it
    // already, just before the key reaches the page).
    if (document.fullscreenElement || e.timeStamp - leftFullScreen < 500) {
      e.preventDefault();
      if (document.fullscreenElement) document.exitFullscreen();
      return;
    }
  } else if ((e.key === 'f' || e.key === 'F') && plain) {
    e.preventDefault();
    fullScreen();
    return;
  } else if (e.key === ' ' && plain) {
    // Space on a button or the file chooser is theirs.
    if (/^(BUTTON|INPUT)$/.test(e.target.tagName) && e.target.type !== 'range') return;
    e.preventDefault();
    setPause(!paused);
    return;
  }
  key(e.key);
});
// The click that started the intro, while the clicks that follow it are the
// rest of its series (detail 2, 3, ...): the double click they make is not
// one for full screen. A click that begins a series of its own ends it.
let startClick = null;
const clickStart = e => {
  if (started) return;
  startClick = e;
  start(e.timeStamp);
};
canvas.addEventListener('click', clickStart);
startButton.addEventListener('click', clickStart);
addEventListener('click', e => {
  if (e !== startClick && e.detail < 2) startClick = null;
  if (started) wakeSound();
});
canvas.addEventListener('dblclick', () => {
  const first = startClick;
  startClick = null;
  if (started && !ornavel.ended && !first) fullScreen();
});
muteButton.addEventListener('click', () => {
  muted = !muted;
  setGain();
});
volume.addEventListener('input', () => {
  level = Number(volume.value);
  try {
    localStorage.setItem('ornavel-volume', level);
  } catch (e) {}
  setGain();
});
pauseButton.addEventListener('click', () => setPause(!paused));
seek.addEventListener('input', () => seekTo(Number(seek.value)));
seek.addEventListener('keydown', seekKey);
fullButton.addEventListener('click', fullScreen);
stopButton.addEventListener('click', stop);
againButton.addEventListener('click', again);
builtInButton.addEventListener('click', () => {
  if (ornavel.ended || !run) return;
  run.pending = {name: BuiltIn, bytes: builtIn};
  playPending();
  picker.focus();
});
if (navigator.mediaSession) {
  for (const [action, f] of [['play', () => setPause(false)], ['pause', () => setPause(true)], ['stop', stop]]) {
    try {
      navigator.mediaSession.setActionHandler(action, f);
    } catch (e) {}
  }
}
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) leftFullScreen = performance.now();
  fit();
});
document.addEventListener('visibilitychange', tellPage);
canvas.addEventListener('mousemove', e => {
  if (!X) return;
  const x = Math.floor(e.offsetX * 240 / canvas.clientWidth);
  const y = Math.floor(e.offsetY * 320 / canvas.clientHeight);
  call(() => X.WebMouseMove(x, y), true);
});
for (const type of ['pointermove', 'pointerdown']) addEventListener(type, show);
picker.addEventListener('change', () => {
  if (picker.files.length) playFile(picker.files[0]);
  picker.value = '';
});
// A file dragged over the page shows where it may be dropped.
const dragging = e => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
addEventListener('dragover', e => {
  e.preventDefault();
  if (dragging(e)) dropZone.hidden = false;
});
addEventListener('dragleave', e => {
  if (!e.relatedTarget) dropZone.hidden = true;
});
addEventListener('drop', e => {
  e.preventDefault();
  dropZone.hidden = true;
  if (e.dataTransfer.files.length) playFile(e.dataTransfer.files[0]);
});
addEventListener('resize', fit);

// ------------------------------------------------------------------ still

// Before the start the canvas shows frame `n` of the intro, drawn by an
// instance of the program of its own (its own memory: the runs are not
// touched): it runs without pausing, without sound, on a clock that moves
// 12 ms at each look, so that every pass of its loop draws a frame; at
// frame `n` it is stopped where it is (by a throw through it) and dropped.
function still(n) {
  let now = 0, frames = -1, stillMemory;  // (the start-up's black frame is no frame)
  const none = () => 0, stop = {};
  const imports = {};
  for (const name in env) imports[name] = none;
  Object.assign(imports, {
    WebWaveOpen: () => 2,
    WebNow: () => now += 12,
    WebPresent(at) {
      if (++frames < n || started) return;
      draw.putImageData(new ImageData(new Uint8ClampedArray(stillMemory.buffer, at, 240 * 320 * 4).slice(), 240, 320), 0, 0);
      throw stop;
    },
  });
  return WebAssembly.instantiate(compiled, {env: imports, wasi_snapshot_preview1: wasi}).then(instance => {
    const x = instance.exports;
    stillMemory = x.memory;
    x._initialize();
    x.WebPage(1);
    try {
      x.WebMain();
    } catch (e) {
      if (e !== stop) throw e;
    }
  });
}

// ------------------------------------------------------------------ start

const coarse = matchMedia('(pointer: coarse)').matches;
startButton.textContent = (coarse ? 'Tap to start' : 'Click or press a key to start') +
  (matchMedia('(prefers-reduced-motion: reduce)').matches ? ': the intro is full of motion' : '');
fullButton.hidden = !document.fullscreenEnabled;
fit();
watchScale();

if (typeof WebAssembly !== 'object') {
  startButton.hidden = true;
  say('This browser cannot run WebAssembly, which the intro needs.');
  return;
}
openSound();
loaded = fetch('ornavel.wasm.gz').then(r => {
  if (!r.ok) throw new Error('ornavel.wasm.gz: ' + r.status + ' ' + r.statusText);
  return r.arrayBuffer();
}).then(bytes => {
  // Unpacked here, unless the server has done so already (as some do for
  // a name ending in .gz).
  const head = new Uint8Array(bytes, 0, 2);
  return head[0] === 0x1f && head[1] === 0x8b
    ? new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer()
    : bytes;
}).then(bytes => WebAssembly.compile(bytes)).then(module => {
  compiled = module;
  if (query.has('autostart')) start();
  else if (started) launch();
  else return still(StillFrame);
});
loaded.catch(e => {
  startButton.hidden = true;
  say('The intro could not be loaded: ' + e.message);
});
})();
