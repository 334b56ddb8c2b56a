// The intro's web page in headless Chromium, against the native tools: the
// canvas is the capture's frame, the sound is the capture's sound, a module
// plays as fctool renders it, a refused file gets fctool's reason, another
// tab in front stops the frames but not the sound (a lost focus does not),
// Escape ends it all and #again starts it anew; and the page around it: its
// controls, its fit to the screen, its song and message lines, what it says
// when something is missing.
//
// node run.js SITE_DIR ORNAVEL_CAPTURE FCTOOL
// (scripts/test-steps/40-web.sh runs it after `npm ci`).
'use strict';
const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serve, launch} = require('./chromium.js');

const [siteDir, capture, fctool] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!siteDir || !capture || !fctool) {
  console.error('usage: node run.js SITE_DIR ORNAVEL_CAPTURE FCTOOL');
  process.exit(2);
}

const Width = 240, Height = 320, FrameBytes = Width * Height * 2;
const BufferSamples = 11025;
const CapturedFrames = 600;
// The largest module file the programs take: the largest well-formed module,
// 1383668 bytes, and 65536 bytes of names.
const ModuleLimit = 1383668 + 65536;
const BuiltInLength = '1:16';  // 3840 ticks at 50 a second: 76.8 s

let work, server, browser, base;
let frames;     // ornavel-capture --raw: CapturedFrames frames of 5-6-5 pixels
let sound;      // ornavel-capture --wav's samples
let tune;           // the tests' module, assembled from tune14.fcs
const modules = [];  // {file, samples: fctool render of it, line: the page's line for it}
const refused = [];  // {file, line}: files the page must refuse, with its line for each
const problems = [];  // page errors, console errors, failed requests

const sleep = ms => new Promise(r => setTimeout(r, ms));

// Time as the song line gives it: m:ss, from an hour on h:mm:ss, with
// `tenths` m:ss.t; cut down, never rounded up.
function clock(seconds, tenths = false) {
  const t = Math.floor(seconds * 10 + 1e-9), s = Math.floor(t / 10), two = n => String(n).padStart(2, '0');
  return (s >= 3600 ? `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`
                    : `${Math.floor(s / 60)}:${two(s % 60)}`) + (tenths ? `.${t % 10}` : '');
}

function wavSamples(file) {
  const b = fs.readFileSync(file);
  // The data chunk: find it rather than assume the header's size.
  let at = 12;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4), size = b.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error(file + ': no data chunk');
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'ornavel-web-'));
  const raw = path.join(work, 'frames.rgb565'), wav = path.join(work, 'intro.wav');
  execFileSync(capture, ['--frames', String(CapturedFrames), '--raw', raw, '--wav', wav]);
  frames = fs.readFileSync(raw);
  sound = wavSamples(wav);

  // Two modules to play: the tests' own short one, and the intro's own one
  // as the capture writes it out (over a minute long).
  tune = path.join(work, 'tune14.fc');
  execFileSync(fctool, ['asm', path.join(__dirname, 'tune14.fcs'), '-o', tune]);
  const assets = path.join(work, 'assets');
  execFileSync(capture, ['--dump-assets', assets]);
  for (const file of [tune, path.join(assets, 'module.fc')]) {
    const raw = file + '.raw';
    execFileSync(fctool, ['render', file, '-o', raw, '--seconds', '20']);
    const r = fs.readFileSync(raw);
    const info = execFileSync(fctool, ['info', file], {encoding: 'utf8'});
    const ticks = Number(/^song:.* (\d+) ticks:/m.exec(info)[1]);
    // A song under 10 s is timed in tenths.
    modules.push({file, samples: new Int16Array(r.buffer, r.byteOffset, r.length / 2), ticks,
                  name: path.basename(file), length: clock(ticks / 50, ticks < 500)});
  }

  // Files the page refuses, each with the reason fctool gives (the page
  // turns a file too large to be a module away before it reads it), but for
  // a file that is no module at all: that one it names by its first bytes.
  const refuse = (name, bytes, reason) => {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    if (reason === undefined) {
      try {
        execFileSync(fctool, ['info', file], {stdio: ['ignore', 'ignore', 'pipe']});
        throw new Error('fctool info took ' + name);
      } catch (e) {
        if (!e.stderr) throw e;
        // "fctool info: PATH: reason"
        const said = e.stderr.toString().trim();
        reason = said.slice(said.indexOf(file + ': ') + file.length + 2);
      }
    }
    refused.push({file, line: name + ': ' + reason});
  };
  refuse('notes.txt', 'These are not the notes of a Future Composer module.\n',
         "not a Future Composer module: it starts with 'Thes'");
  refuse('sound.wav', Buffer.concat([Buffer.from('RIFF'), Buffer.alloc(40)]),
         "not a Future Composer module: it starts with 'RIFF'");
  refuse('binary.fc', Buffer.from([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0]),
         'not a Future Composer module: it starts with the bytes 7f 45 4c 46');
  refuse('empty.fc', '');
  // Cut inside its sample data, which follows the header (180 bytes), the
  // sequence (52) and the patterns and sequences (3 blocks of 64 each).
  refuse('cut.fc', fs.readFileSync(tune).subarray(0, 900));
  // At the programs' limit a file is read and checked; one byte more is not read.
  refuse('limit.fc', Buffer.alloc(ModuleLimit),
         'not a Future Composer module: it starts with the bytes 00 00 00 00');
  refuse('huge.fc', Buffer.alloc(ModuleLimit + 1),
         `${ModuleLimit + 1} bytes, more than the ${ModuleLimit} a module file may have`);

  // The site as built, and beside its page the tests' module, for ?module=.
  const site = path.join(work, 'site');
  fs.cpSync(siteDir, site, {recursive: true});
  fs.copyFileSync(tune, path.join(site, 'tune14.fc'));
  ({server, base} = await serve(site));
  // ornavel.test is the same server under a name that is no secure context.
  browser = await launch(work, ['--host-resolver-rules=MAP ornavel.test 127.0.0.1']);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

// A page of its own context, watched for errors; `prepare(page)` runs before
// it loads (viewport, media features, scripts run first).
async function open(query, prepare, address = base) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const where = query;
  await page.evaluateOnNewDocument(watch);
  if (prepare) await prepare(page);
  page.on('pageerror', e => problems.push(`${where}: page error: ${e.message}`));
  page.on('console', m => {
    if (m.type() === 'error') problems.push(`${where}: console error: ${m.text()}`);
  });
  page.on('requestfailed', r => problems.push(`${where}: request failed: ${r.url()}`));
  page.on('response', r => {
    if (r.status() >= 400) problems.push(`${where}: ${r.status()} for ${r.url()}`);
  });
  await page.goto(address + query);
  page.ownContext = context;
  return page;
}

// What every page notes for the tests, before its own script runs: its
// requests for full screen, the double clicks it has seen (after its own
// handlers, which are on the canvas), and when it last left full screen
// (performance.now()).
function watch() {
  const seen = window.watched = {fullScreenRequests: 0, doubleClicks: 0, leftFullScreen: null};
  const request = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function (...options) {
    seen.fullScreenRequests++;
    return request.apply(this, options);
  };
  addEventListener('dblclick', () => seen.doubleClicks++);
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement) seen.leftFullScreen = performance.now();
  });
}

async function close(page) {
  await page.ownContext.close();
}

// Waits until `condition` (a function evaluated in the page, given `arg`)
// holds, for at most ten seconds.
async function until(page, what, condition, arg) {
  try {
    await page.waitForFunction(condition, {timeout: 10000, polling: 20}, arg);
  } catch (e) {
    throw new Error(`${what}: not within 10 s (${e.message})`);
  }
}

// The frame count and the canvas's RGBA pixels, read at one moment.
function shot(page) {
  return page.evaluate(() => {
    const n = ornavel.frames;
    const rgba = document.getElementById('screen').getContext('2d').getImageData(0, 0, 240, 320).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    }
    return {frames: n, rgba: btoa(text)};
  });
}

// Frame `n` of the capture as the canvas must show it: each channel of a
// 5-6-5 pixel widened by repeating its top bits, alpha 255.
function capturedRgba(n) {
  const out = Buffer.alloc(Width * Height * 4);
  const frame = frames.subarray((n - 1) * FrameBytes, n * FrameBytes);
  for (let i = 0; i < Width * Height; i++) {
    const p = frame.readUInt16LE(2 * i);
    const r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    out[4 * i] = r << 3 | r >> 2;
    out[4 * i + 1] = g << 2 | g >> 4;
    out[4 * i + 2] = b << 3 | b >> 2;
    out[4 * i + 3] = 255;
  }
  return out;
}

function expectCapturedFrame(s) {
  assert.ok(s.frames >= 1, 'no frame drawn yet');
  assert.ok(s.frames <= CapturedFrames, `frame ${s.frames} is past the ${CapturedFrames} captured`);
  const got = Buffer.from(s.rgba, 'base64');
  const want = capturedRgba(s.frames);
  if (!got.equals(want)) {
    let first = 0;
    while (got[first] === want[first]) first++;
    const pixel = first >> 2;
    assert.fail(`the canvas after ${s.frames} frames differs from frame ${s.frames} of the capture, ` +
                `first at (${pixel % Width}, ${Math.floor(pixel / Width)}): ` +
                `${[...got.subarray(4 * pixel, 4 * pixel + 4)]} for ${[...want.subarray(4 * pixel, 4 * pixel + 4)]}`);
  }
}

async function samples(page) {
  const text = await page.evaluate(() => {
    const s = new Uint8Array(ornavel.samples().buffer);
    let t = '';
    for (let i = 0; i < s.length; i += 0x8000) t += String.fromCharCode.apply(null, s.subarray(i, i + 0x8000));
    return btoa(t);
  });
  const b = Buffer.from(text, 'base64');
  return new Int16Array(b.buffer, b.byteOffset, b.length / 2);
}

function expectSameSamples(got, want, what) {
  const n = Math.min(got.length, want.length);
  for (let i = 0; i < n; i++) {
    if (got[i] !== want[i]) assert.fail(`${what}: sample ${i} is ${got[i]}, not ${want[i]}`);
  }
}

const state = page => page.evaluate(() => ({
  frames: ornavel.frames, samples: ornavel.samples().length, ended: ornavel.ended,
  moduleStart: ornavel.moduleStart, message: ornavel.message, gain: ornavel.gain, played: ornavel.played,
  status: document.getElementById('status').textContent,
  song: document.getElementById('song').textContent,
  starting: !document.getElementById('start').hidden,
  again: !document.getElementById('again').hidden,
  full: document.fullscreenElement ? document.fullscreenElement.id : null,
}));

// The song line for `name` at `time` played in pass `pass`, of a pass of
// `length`; the pattern of any such line (times in tenths with a length in
// tenths).
const songLine = (name, time, length, pass = 1) =>
  `${name} \u2014 ${pass > 1 ? `pass ${pass} \u00b7 ` : ''}${time} / ${length}`;
const songPattern = (name, length) =>
  new RegExp(`^${name.replace(/[.]/g, '\\.')} \u2014 (pass \\d+ \u00b7 )?\\d+:\\d\\d${/[.]/.test(length) ? '[.]\\d' : ''} / ` +
             `${length.replace(/[.]/g, '\\.')}$`);

// Where to click on the canvas: near its top-left corner, clear of the start
// button over its middle.
async function canvasPoint(page) {
  const r = await page.$eval('#screen', e => e.getBoundingClientRect().toJSON());
  return {x: r.left + 10, y: r.top + 10};
}

test('before the start nothing but a click or tap on the canvas or #start, Enter, Space or a letter starts it', async () => {
  const page = await open('?test');
  assert.equal(await page.title(), 'Ornavel 2oo1');
  assert.equal(await page.$eval('#start', e => e.tagName + ': ' + e.textContent),
               'BUTTON: Click or press a key to start');
  assert.equal(await page.$eval('label', e => e.textContent.trim()), 'Volume');
  assert.equal(await page.$eval('#module', e => e.parentElement.textContent.trim()),
               'Play your own Future Composer 1.3/1.4 module');
  await sleep(300);
  for (const k of ['Escape', 'Tab', 'Shift', 'Control', 'Alt', 'Meta', 'ArrowLeft', 'F1', '1', 'Backspace']) {
    await page.keyboard.press(k);
  }
  for (const [modifier, k] of [['Control', 'a'], ['Alt', 'x'], ['Meta', 'k'], ['Control', 'Enter']]) {
    await page.keyboard.down(modifier);
    await page.keyboard.press(k);
    await page.keyboard.up(modifier);
  }
  // The other controls, and the page beside the canvas.
  await page.click('#mute');
  await page.click('#mute');
  await page.click('#stop');
  await page.mouse.click(2, 2);
  await sleep(300);
  let s = await state(page);
  assert.equal(s.frames, 0);
  assert.equal(s.samples, 0);
  assert.ok(s.starting, 'the start button is gone');
  const p = await canvasPoint(page);
  await page.mouse.click(p.x, p.y);
  await until(page, 'a frame after the click', () => ornavel.frames > 0);
  s = await state(page);
  assert.ok(!s.starting, 'the start button stays');
  await close(page);

  // Each of these starts it, and does nothing else.
  const starts = [
    ['#start', pg => pg.click('#start')],
    ['Enter on the focused #mute', async pg => {
      await pg.focus('#mute');
      await pg.keyboard.press('Enter');
    }],
    ['Space on the focused #fullscreen', async pg => {
      await pg.focus('#fullscreen');
      await pg.keyboard.press(' ');
    }],
    ['the letter f', pg => pg.keyboard.press('f')],
    ['Shift and Q', async pg => {
      await pg.keyboard.down('Shift');
      await pg.keyboard.press('Q');
      await pg.keyboard.up('Shift');
    }],
  ];
  for (const [what, act] of starts) {
    const pg = await open('?test');
    await act(pg);
    await until(pg, 'a frame after ' + what, () => ornavel.frames > 0);
    const t = await state(pg);
    assert.equal(t.gain, 1, what + ' changed the sound');
    assert.equal(t.full, null, what + ' went full screen');
    assert.equal(await pg.evaluate(() => watched.fullScreenRequests), 0, what + ' asked for full screen');
    assert.equal(t.ended, false, what + ' ended it');
    assert.equal(await pg.$eval('#mute', e => e.getAttribute('aria-pressed')), 'false', what + ' muted');
    await close(pg);
  }
});

test('before the start the canvas shows frame 240 of the capture, and after it frame F at F frames', async () => {
  const page = await open('?test');
  await until(page, 'the still', () => document.getElementById('screen').getContext('2d').getImageData(0, 0, 240, 320).data.some((v, i) => i % 4 < 3 && v));
  const still = await shot(page);
  assert.equal(still.frames, 0);
  assert.ok(Buffer.from(still.rgba, 'base64').equals(capturedRgba(240)), 'the still is not frame 240');
  await page.click('#start');
  await until(page, '31 frames', () => ornavel.frames >= 31);
  expectCapturedFrame(await shot(page));
  await close(page);
});

test('the canvas after F frames is frame F of ornavel-capture --raw', async () => {
  const page = await open('?test&autostart');
  await until(page, 'three frames', () => ornavel.frames >= 3);
  expectCapturedFrame(await shot(page));
  await until(page, '120 frames', () => ornavel.frames >= 120);
  expectCapturedFrame(await shot(page));
  await close(page);
});

test('samples() is the start of ornavel-capture --wav', async () => {
  const page = await open('?test&autostart');
  await until(page, 'five buffers of sound', () => ornavel.samples().length >= 5 * 11025);
  const got = await samples(page);
  // The first two buffers are silent, as the capture's are; the music follows.
  assert.ok(got.subarray(0, 2 * BufferSamples).every(v => v === 0), 'the first two buffers are not silent');
  assert.ok(got.subarray(2 * BufferSamples).some(v => v !== 0), 'no music after the first two buffers');
  expectSameSamples(got, sound, 'the page against the capture');
  await close(page);
});

test('with another tab in front no frames are drawn, and the sound goes on', async () => {
  const page = await open('?test&autostart');
  await until(page, 'five frames', () => ornavel.frames >= 5);
  const other = await page.ownContext.newPage();
  await other.goto(base + 'index.html');
  await other.bringToFront();
  await until(page, 'the page hidden', () => document.visibilityState === 'hidden');
  // A frame under way when the page was hidden may still be drawn: the count
  // from the next buffer of sound on.
  const seen = (await state(page)).samples;
  await until(page, 'a buffer of sound hidden', n => ornavel.samples().length > n, seen);
  const before = await state(page);
  await until(page, 'two more buffers of sound hidden',
              n => ornavel.samples().length >= n + 2 * 11025, before.samples);
  const hidden = await state(page);
  assert.equal(hidden.frames, before.frames, 'frames were drawn while hidden');
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  await page.bringToFront();
  await until(page, 'the page shown', () => document.visibilityState === 'visible');
  await until(page, 'ten frames after the page came back', f => ornavel.frames > f + 10, hidden.frames);
  expectCapturedFrame(await shot(page));
  expectSameSamples(await samples(page), sound, 'the sound across the hidden second');
  await close(page);
});

test('a page that loses the focus but stays in view goes on drawing', async () => {
  // The page inside another one, which takes the focus with a click.
  const context = await browser.createBrowserContext();
  const outer = await context.newPage();
  outer.on('pageerror', e => problems.push(`embedded: page error: ${e.message}`));
  await outer.setContent(`<button id="outside">outside</button>
    <iframe src="${base}?test&autostart" width="700" height="500" allow="autoplay; fullscreen"></iframe>`);
  let frame;
  await until(outer, 'the embedded page', () => document.querySelector('iframe').contentWindow);
  for (const until = Date.now() + 10000; !frame && Date.now() < until;) {
    frame = outer.frames().find(f => f.url().startsWith(base));
    if (!frame) await sleep(20);
  }
  assert.ok(frame, 'no embedded page');
  await frame.waitForFunction(() => window.ornavel && ornavel.frames >= 5, {timeout: 10000, polling: 20});
  await outer.click('iframe');
  assert.equal(await frame.evaluate(() => document.hasFocus()), true, 'the click did not focus the page');
  await outer.click('#outside');
  assert.equal(await frame.evaluate(() => document.hasFocus()), false, 'the page kept the focus');
  assert.equal(await frame.evaluate(() => document.visibilityState), 'visible');
  const n = await frame.evaluate(() => ornavel.frames);
  try {
    await frame.waitForFunction(f => ornavel.frames >= f + 20, {timeout: 10000, polling: 20}, n);
  } catch (e) {
    assert.fail(`20 frames without the focus: not within 10 s (${e.message})`);
  }
  assert.equal(await frame.evaluate(() => document.hasFocus()), false, 'the page took the focus back');
  expectCapturedFrame(await shot(frame));
  await context.close();
});

test('a module given through #module plays as fctool render renders it, named on the song line', async () => {
  const page = await open('?test&autostart');
  // Into the intro's music: three buffers, the third half-way through a tick.
  await until(page, 'three buffers of sound', () => ornavel.samples().length >= 3 * 11025);
  assert.match((await state(page)).song, songPattern('Ornavel 2oo1', BuiltInLength));
  const input = await page.$('#module');
  let previous = null;
  // The tests' module, the same again from its top, then the intro's own.
  for (const m of [modules[0], modules[0], modules[1]]) {
    await input.uploadFile(m.file);
    await until(page, 'the module taken', p => ornavel.moduleStart !== p, previous);
    const start = await page.evaluate(() => ornavel.moduleStart);
    assert.equal(start % BufferSamples, 0, 'the module does not begin with a buffer');
    assert.ok(start >= 3 * BufferSamples, `the module begins at ${start}, before the music did`);
    await until(page, 'four buffers of the module', s => ornavel.samples().length >= s + 4 * 11025, start);
    const s = await state(page);
    assert.match(s.song, songPattern(m.name, m.length));
    assert.equal(s.status, '');
    assert.equal(s.message, '');
    const got = await samples(page);
    if (previous === null) expectSameSamples(got.subarray(0, start), sound, 'the intro before the module');
    expectSameSamples(got.subarray(start), m.samples, m.name + ' against fctool render');
    assert.ok(got.length - start <= m.samples.length, 'fctool rendered too little to compare');
    previous = start;
  }
  await close(page);
});

test('a module dropped on the page starts the intro and then plays from its top', async () => {
  const page = await open('?test');
  await page.evaluate(bytes => {
    const data = Uint8Array.from(atob(bytes), c => c.charCodeAt(0));
    const files = new DataTransfer();
    files.items.add(new File([data], 'dropped.fc'));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
  }, fs.readFileSync(tune).toString('base64'));
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  const start = await page.evaluate(() => ornavel.moduleStart);
  await until(page, 'three buffers of the module', s => ornavel.samples().length >= s + 3 * 11025, start);
  const s = await state(page);
  assert.ok(s.frames > 0, 'the intro has not started');
  assert.match(s.song, songPattern('dropped.fc', modules[0].length));
  const got = await samples(page);
  expectSameSamples(got.subarray(0, start), sound, 'the intro before the module');
  expectSameSamples(got.subarray(start), modules[0].samples, 'the module against fctool render');
  await close(page);
});

// The song line the page must show once `played` samples have been played
// of a song that began at sample `start` with passes of `passTicks` ticks
// each (882 samples a tick).
function expectedLine(name, played, start, passTicks, length) {
  const heard = played - start, pass = Math.floor(heard / (passTicks * 882));
  const within = heard - pass * passTicks * 882;
  return songLine(name, clock(within / 44100, passTicks < 500), length, pass + 1);
}

test('the song line reads the time within the pass and names the pass after the first', async () => {
  const page = await open('?test&autostart');
  // The built-in music begins after the two silent buffers: by the time the
  // line says 0:02, at least two seconds of it have been played.
  await until(page, 'two seconds of the music', () => / 0:02 \//.test(document.getElementById('song').textContent));
  let s = await state(page);
  assert.equal(s.song, songLine('Ornavel 2oo1', '0:02', BuiltInLength));
  assert.equal(s.song, expectedLine('Ornavel 2oo1', s.played, 2 * BufferSamples, 3840, BuiltInLength));
  assert.ok(s.samples >= 2 * BufferSamples + 2 * 44100, `0:02 after ${s.samples} samples`);
  // The tests' module is 2.88 s long (144 ticks a pass, each pass alike, as
  // fctool render --loops 2 and 3 give two and three times its samples): its
  // line is in tenths, from 0:00.0 up to 0:02.8 in each pass, and names the
  // passes from the second on.
  assert.equal(modules[0].length, '0:02.8');
  const three = path.join(work, 'three.raw');
  execFileSync(fctool, ['render', modules[0].file, '--loops', '3', '-o', three, '-q']);
  assert.equal(fs.statSync(three).size, 3 * 144 * 882 * 2, 'three passes of the tests\' module');
  await (await page.$('#module')).uploadFile(modules[0].file);
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  assert.equal((await state(page)).song, songLine('tune14.fc', '0:00.0', '0:02.8'));
  for (const pass of [1, 2, 3, 4]) {
    await until(page, `pass ${pass} playing`,
                p => (ornavel.played - ornavel.moduleStart) / (144 * 882) >= p - 1 + 0.1, pass);
    s = await state(page);
    const line = expectedLine('tune14.fc', s.played, s.moduleStart, 144, '0:02.8');
    assert.equal(s.song, line);
    assert.match(s.song, pass > 1 ? new RegExp(`\u2014 pass ${pass} \u00b7 0:0[0-2][.]\\d / `) : /\u2014 0:0[0-2][.]\d \//);
  }
  await close(page);
});

test('a refused file gets its reason on the message line, and the music and its line go on', async () => {
  const page = await open('?test&autostart');
  await until(page, 'the first frame', () => ornavel.frames >= 1);
  assert.equal(await page.$eval('#status', e => e.getAttribute('aria-live')), 'polite');
  const input = await page.$('#module');
  let last = '';
  for (const {file, line} of refused) {
    await input.uploadFile(file);
    await until(page, 'a message for ' + path.basename(file), m => ornavel.message !== m, last);
    const s = await state(page);
    assert.equal(s.message, line);
    assert.equal(s.status, line);
    assert.match(s.song, songPattern('Ornavel 2oo1', BuiltInLength));
    assert.equal(s.moduleStart, null);
    last = s.message;
  }
  const n = (await state(page)).samples;
  await until(page, 'two more buffers', m => ornavel.samples().length >= m + 2 * 11025, n);
  expectSameSamples(await samples(page), sound, 'the intro after the refusals');
  await close(page);
});

test('a file of 3 GiB is refused at once, unread, with its size and the limit', async () => {
  // A sparse file: nothing of it is on the disk, and a page that read it
  // whole would take seconds.
  const file = path.join(work, 'sparse.fc');
  const size = 3 * 1024 * 1024 * 1024;
  const fd = fs.openSync(file, 'w');
  fs.ftruncateSync(fd, size);
  fs.closeSync(fd);
  const page = await open('?test&autostart');
  await until(page, 'the first frame', () => ornavel.frames >= 1);
  const from = Date.now();
  await (await page.$('#module')).uploadFile(file);
  await until(page, 'the refusal', () => ornavel.message !== '');
  const took = Date.now() - from;
  assert.equal((await state(page)).message,
               `sparse.fc: ${size} bytes, more than the ${ModuleLimit} a module file may have`);
  assert.ok(took < 1000, `the refusal took ${took} ms`);
  await close(page);
  fs.rmSync(file);
});

test('Escape ends it: no more frames, no more sound, the last frame stays, #again appears', async () => {
  const page = await open('?test&autostart');
  await until(page, '20 frames', () => ornavel.frames >= 20);
  assert.ok(!(await state(page)).again, '#again before the end');
  await page.keyboard.press('Escape');
  await until(page, 'the end', () => ornavel.ended);
  const end = await state(page);
  const last = await shot(page);
  await sleep(700);
  const later = await state(page);
  assert.equal(later.frames, end.frames, 'frames after the end');
  assert.equal(later.samples, end.samples, 'sound after the end');
  assert.match(later.status, /ended/);
  assert.ok(later.again, 'no #again after the end');
  assert.equal(await page.$eval('#stop', e => e.disabled), true, '#stop after the end');
  expectCapturedFrame(last);
  expectCapturedFrame(await shot(page));
  await close(page);
});

test('#stop ends it as Escape does', async () => {
  const page = await open('?test&autostart');
  await until(page, '20 frames', () => ornavel.frames >= 20);
  await page.click('#stop');
  await until(page, 'the end', () => ornavel.ended);
  const end = await state(page);
  await sleep(500);
  assert.equal((await state(page)).frames, end.frames, 'frames after the end');
  assert.match(end.status, /ended/);
  await close(page);
});

test('#again starts it anew from its start-up: the capture\'s first frames and samples again', async () => {
  const page = await open('?test&autostart');
  await until(page, '150 frames', () => ornavel.frames >= 150);
  await page.keyboard.press('Escape');
  await until(page, 'the end', () => ornavel.ended);
  await page.click('#again');
  await until(page, 'the start again', () => !ornavel.ended);
  let s = await state(page);
  assert.ok(s.frames < 150, `${s.frames} frames right after #again`);
  assert.ok(!s.again, '#again stays');
  await until(page, 'three frames', () => ornavel.frames >= 3);
  expectCapturedFrame(await shot(page));
  await until(page, 'five buffers of sound', () => ornavel.samples().length >= 5 * 11025);
  const got = await samples(page);
  assert.ok(got.subarray(0, 2 * BufferSamples).every(v => v === 0), 'the first two buffers are not silent');
  expectSameSamples(got, sound, 'the sound after #again against the capture');
  assert.match((await state(page)).song, songPattern('Ornavel 2oo1', BuiltInLength));
  // And it ends again.
  await page.keyboard.press('Escape');
  await until(page, 'the second end', () => ornavel.ended);
  await close(page);
});

test('#again plays the module chosen last from the start-up on', async () => {
  const page = await open('?test&autostart');
  await until(page, 'three buffers of sound', () => ornavel.samples().length >= 3 * 11025);
  await (await page.$('#module')).uploadFile(modules[0].file);
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  await page.click('#stop');
  await until(page, 'the end', () => ornavel.ended);
  await page.click('#again');
  await until(page, 'five buffers of sound', () => !ornavel.ended && ornavel.samples().length >= 5 * 11025);
  const s = await state(page);
  assert.equal(s.moduleStart, 2 * BufferSamples);
  assert.match(s.song, songPattern('tune14.fc', modules[0].length));
  const got = await samples(page);
  assert.ok(got.subarray(0, 2 * BufferSamples).every(v => v === 0), 'the first two buffers are not silent');
  expectSameSamples(got.subarray(2 * BufferSamples), modules[0].samples, 'the module after #again');
  await close(page);
});

test('a module chosen after the end starts the intro again with it', async () => {
  const page = await open('?test&autostart');
  await until(page, '20 frames', () => ornavel.frames >= 20);
  await page.keyboard.press('Escape');
  await until(page, 'the end', () => ornavel.ended);
  await (await page.$('#module')).uploadFile(modules[0].file);
  await until(page, 'the module taken', () => !ornavel.ended && ornavel.moduleStart !== null);
  const start = await page.evaluate(() => ornavel.moduleStart);
  await until(page, 'three buffers of the module', s => ornavel.samples().length >= s + 3 * 11025, start);
  const got = await samples(page);
  expectSameSamples(got.subarray(0, start), sound, 'the intro before the module');
  expectSameSamples(got.subarray(start), modules[0].samples, 'the module against fctool render');
  assert.match((await state(page)).song, songPattern('tune14.fc', modules[0].length));
  await close(page);
});

test('#mute and #volume act on what is played: samples() goes on unchanged, gain follows, the volume is kept', async () => {
  const page = await open('?test&autostart');
  await until(page, 'three buffers of sound', () => ornavel.samples().length >= 3 * 11025);
  assert.equal((await state(page)).gain, 1);
  await page.click('#mute');
  let s = await state(page);
  assert.equal(s.gain, 0);
  assert.equal(await page.$eval('#mute', e => e.getAttribute('aria-pressed')), 'true');
  await until(page, 'two buffers muted', n => ornavel.samples().length >= n + 2 * 11025, s.samples);
  expectSameSamples(await samples(page), sound, 'the sound while muted');
  await page.click('#mute');
  assert.equal((await state(page)).gain, 1);
  assert.equal(await page.$eval('#mute', e => e.getAttribute('aria-pressed')), 'false');
  // Home: 0, then four steps of a tenth of the range.
  await page.focus('#volume');
  await page.keyboard.press('Home');
  assert.equal((await state(page)).gain, 0);
  for (let i = 0; i < 4; i++) await page.keyboard.press('PageUp');
  assert.equal(await page.$eval('#volume', e => e.value), '40');
  assert.equal((await state(page)).gain, 0.4);
  await page.click('#mute');
  assert.equal((await state(page)).gain, 0);
  await page.click('#mute');
  assert.equal((await state(page)).gain, 0.4);
  expectSameSamples(await samples(page), sound, 'the sound after the volume changed');
  // The next visit begins at that volume.
  const next = await page.ownContext.newPage();
  await next.goto(base + '?test');
  assert.equal(await next.$eval('#volume', e => e.value), '40');
  assert.equal(await next.evaluate(() => ornavel.gain), 0.4);
  await close(page);
});

test('full screen: the canvas alone at whole device pixels, centred on black; Escape leaves it first', async () => {
  const page = await open('?test&autostart', pg => pg.setViewport({width: 1200, height: 900}));
  await until(page, '20 frames', () => ornavel.frames >= 20);
  const canvasIn = () => page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height,
            background: getComputedStyle(document.fullscreenElement || document.body).backgroundColor};
  });
  await page.click('#fullscreen');
  await until(page, 'full screen', () => document.fullscreenElement !== null);
  assert.equal((await state(page)).full, 'box');
  // 1200 x 900: two pixels a pixel (three would be 960 rows), centred.
  assert.deepEqual(await canvasIn(), {left: 360, top: 130, width: 480, height: 640, background: 'rgb(0, 0, 0)'});
  await page.keyboard.press('Escape');
  await until(page, 'full screen left', () => document.fullscreenElement === null);
  let s = await state(page);
  assert.equal(s.ended, false, 'the first Escape ended the intro');
  await until(page, 'frames after full screen', f => ornavel.frames > f + 10, s.frames);
  // f and a double click do the same.
  await page.keyboard.press('f');
  await until(page, 'full screen by f', () => document.fullscreenElement !== null);
  await page.keyboard.press('f');
  await until(page, 'full screen left by f', () => document.fullscreenElement === null);
  const p = await canvasPoint(page);
  await page.mouse.click(p.x, p.y, {clickCount: 2});
  await until(page, 'full screen by a double click', () => document.fullscreenElement !== null);
  await page.keyboard.press('Escape');
  await until(page, 'full screen left', () => document.fullscreenElement === null);
  // Escape within half a second of leaving full screen is taken for the one
  // that left it; the next one ends the intro.
  await until(page, 'half a second after leaving full screen',
              () => watched.leftFullScreen !== null && performance.now() - watched.leftFullScreen > 600);
  assert.equal((await state(page)).ended, false);
  await page.keyboard.press('Escape');
  await until(page, 'the end', () => ornavel.ended);
  await close(page);
});

// A start and a double click (its first click the start or not), and
// whether that double click is one for full screen: not when its first
// click was the start, however soon after the start the others come.
// (Two presses, the second with a click count of 2.)
const doubleClick = (pg, at) => pg.mouse.click(at.x, at.y, {count: 2});
const startButtonPoint = pg => pg.$eval('#start', e => {
  const r = e.getBoundingClientRect();
  return {x: r.left + r.width / 2, y: r.top + r.height / 2};
});
const doubleClickStarts = [
  {what: 'a click on #start, then a double click on the canvas', full: true,
   act: async (pg, p) => {
     await pg.click('#start');
     await doubleClick(pg, p);
   }},
  {what: 'Enter, then a double click on the canvas', full: true,
   act: async (pg, p) => {
     await pg.keyboard.press('Enter');
     await doubleClick(pg, p);
   }},
  {what: 'a double click on the canvas', full: false, act: doubleClick},
  {what: 'a double click on #start', full: false, act: async pg => doubleClick(pg, await startButtonPoint(pg))},
];

test('a double click on the canvas at once after the start goes full screen, unless its first click was the start', async () => {
  for (const c of doubleClickStarts) {
    const page = await open('?test', pg => pg.setViewport({width: 1200, height: 900}));
    const p = await canvasPoint(page);
    await c.act(page, p);
    await until(page, c.what + ': the double click seen', () => watched.doubleClicks >= 1);
    if (c.full) {
      await until(page, c.what + ': full screen', () => document.fullscreenElement !== null);
      assert.equal((await state(page)).full, 'box', c.what);
    } else {
      assert.equal(await page.evaluate(() => watched.fullScreenRequests), 0, c.what + ': full screen asked for');
      assert.equal((await state(page)).full, null, c.what);
      // Only that one double click: the next one goes full screen.
      await doubleClick(page, p);
      await until(page, c.what + ': full screen by the next double click',
                  () => document.fullscreenElement !== null);
    }
    assert.equal(await page.evaluate(() => watched.fullScreenRequests), 1, c.what);
    assert.equal((await state(page)).ended, false, c.what);
    await until(page, c.what + ': a frame', () => ornavel.frames > 0);
    await close(page);
  }
});

// The viewport, the display scale, and what the canvas must at least be
// there (CSS pixels), or exactly (device pixels).
const screens = [
  {width: 1920, height: 1080, scale: 1, atLeast: [720, 960]},
  {width: 1366, height: 657, scale: 1, atLeast: [480, 640]},
  // 912.5 device pixels high: 2 a pixel (3 would need 960)
  {width: 1536, height: 730, scale: 1.25, device: [480, 640]},
  {width: 568, height: 320, scale: 1},
  {width: 568, height: 320, scale: 2},
  {width: 375, height: 667, scale: 2},
];

test('the canvas and the page fit each screen, at whole device pixels a pixel, and follow its changes', async () => {
  const page = await open('?test&autostart');
  await until(page, 'the first frame', () => ornavel.frames >= 1);
  for (const screen of screens) {
    const what = `${screen.width} x ${screen.height} at ${screen.scale}`;
    await page.setViewport({width: screen.width, height: screen.height, deviceScaleFactor: screen.scale});
    await until(page, 'the viewport of ' + what, v => innerWidth === v.width && devicePixelRatio === v.scale, screen);
    // The resize event comes with the next frame of the page's rendering.
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
    const got = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      // Everything shown on the page, and whether it lies in the viewport.
      const outside = [...document.querySelectorAll('#page *')].filter(e => {
        const b = e.getBoundingClientRect();
        if (b.width === 0 && b.height === 0) return false;
        return b.left < 0 || b.top < 0 || b.right > innerWidth + 0.01 || b.bottom > innerHeight + 0.01;
      }).map(e => e.id || e.tagName);
      // (The emulated display scale does not reach devicePixelContentBoxSize.)
      return {css: [r.width, r.height], device: [r.width * devicePixelRatio, r.height * devicePixelRatio],
              outside, scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight]};
    });
    const [dw, dh] = got.device;
    const n = Math.round(dw / 240);
    assert.ok(n >= 1 && Math.abs(dw - 240 * n) < 0.05 && Math.abs(dh - 320 * n) < 0.05,
              `${what}: the canvas is ${dw} x ${dh} device pixels`);
    assert.deepEqual(got.outside, [], `${what}: out of view`);
    assert.ok(got.scroll[0] <= screen.width && got.scroll[1] <= screen.height, `${what}: the page scrolls`);
    if (screen.atLeast) {
      assert.ok(got.css[0] >= screen.atLeast[0] && got.css[1] >= screen.atLeast[1],
                `${what}: the canvas is only ${got.css}`);
    }
    if (screen.device) assert.deepEqual(got.device.map(Math.round), screen.device, what);
  }
  await close(page);
});

// Ways the sound cannot be set up, and what the page must say.
const soundless = [
  {what: 'no AudioWorkletNode', line: 'No sound: this browser has no AudioWorklet. The intro runs silently.',
   prepare: pg => pg.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; })},
  {what: 'a sound output that fails once the worklet has loaded',
   line: 'No sound: the output failed. The intro runs silently.',
   prepare: pg => pg.evaluateOnNewDocument(() => {
     window.AudioWorkletNode = function () { throw new Error('the output failed'); };
   })},
  {what: 'no secure context', host: 'ornavel.test',
   line: 'No sound: browsers play sound only on a secure page, over HTTPS or from localhost. ' +
         'The intro runs silently.'},
];

test('without sound the intro runs silently and the page says why', async () => {
  for (const c of soundless) {
    const address = c.host ? base.replace('127.0.0.1', c.host) : base;
    const page = await open('?test&autostart', c.prepare, address);
    await until(page, c.what + ': frames', () => ornavel.frames >= 20);
    const s = await state(page);
    assert.equal(s.status, c.line, c.what);
    assert.equal(s.samples, 0, c.what);
    assert.equal(s.ended, false, c.what);
    // Nothing to set for the sound, nor a place to move it to; a module
    // chosen now plays (silently), and the reason stays.
    assert.deepEqual(await page.$$eval('#mute, #volume, #seek', l => l.map(e => e.disabled)), [true, true, true], c.what);
    await (await page.$('#module')).uploadFile(modules[0].file);
    await until(page, c.what + ': the module taken', () => ornavel.moduleStart !== null);
    const t = await state(page);
    assert.match(t.song, songPattern('tune14.fc', modules[0].length), c.what);
    assert.equal(t.status, c.line, c.what + ': after a module');
    assert.equal(await page.$eval('#seek', e => e.disabled), true, c.what);
    await close(page);
  }
});

test('without WebAssembly or JavaScript the page says so', async () => {
  const page = await open('?test', pg => pg.evaluateOnNewDocument(() => { delete window.WebAssembly; }));
  // (The page's script has run by the load event, which open awaits.)
  const s = await state(page);
  assert.equal(s.status, 'This browser cannot run WebAssembly, which the intro needs.');
  assert.ok(!s.starting, 'the start button is offered');
  await close(page);

  const off = await open('', pg => pg.setJavaScriptEnabled(false));
  assert.match(await off.evaluate(() => document.body.innerText), /The intro needs JavaScript/);
  await close(off);
});

test('the page names itself: the icon, a description, a label on the canvas, the credits', async () => {
  const page = await open('?test');
  const got = await page.evaluate(() => ({
    icon: document.querySelector('link[rel=icon]').href,
    description: document.querySelector('meta[name=description]').content,
    label: document.getElementById('screen').getAttribute('aria-label'),
    credits: document.getElementById('credits').textContent,
    link: document.querySelector('#credits a').href,
  }));
  const icon = fs.readFileSync(path.join(__dirname, '../../src/assets/built/icon32.png'));
  assert.equal(got.icon, 'data:image/png;base64,' + icon.toString('base64'));
  assert.deepEqual([icon.readUInt32BE(16), icon.readUInt32BE(20)], [32, 32]);
  assert.match(got.description, /Ornavel 2oo1/);
  assert.match(got.label, /Ornavel 2oo1/);
  assert.match(got.credits, /Music, graphics and player are Ornavel's own/);
  assert.match(got.credits, /Emscripten's C library, under the MIT licence/);
  assert.match(got.link, /#readme$/);
  // The controls take the keyboard's focus in turn.
  const focused = [];
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press('Tab');
    focused.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
  }
  assert.deepEqual(focused.slice(0, 5), ['start', 'mute', 'volume', 'fullscreen', 'module']);
  await close(page);
});

test('a phone is told to tap, and with reduced motion the page warns and waits', async () => {
  const touch = await open('?test', pg => pg.setViewport({width: 375, height: 667, deviceScaleFactor: 2,
                                                         hasTouch: true, isMobile: true}));
  assert.equal(await touch.$eval('#start', e => e.textContent), 'Tap to start');
  const p = await canvasPoint(touch);
  await touch.touchscreen.tap(p.x, p.y);
  await until(touch, 'a frame after a tap', () => ornavel.frames > 0);
  await close(touch);

  const reduce = pg => pg.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
  const calm = await open('?test', reduce);
  assert.equal(await calm.$eval('#start', e => e.textContent),
               'Click or press a key to start: the intro is full of motion');
  await sleep(500);
  assert.equal((await state(calm)).frames, 0);
  await close(calm);
  const asked = await open('?test&autostart', reduce);
  await until(asked, 'a frame with ?autostart', () => ornavel.frames > 0);
  await close(asked);
});

// Phones with touch, held upright and on their side (CSS pixels, display
// scale).
const phones = [[390, 844, 3], [375, 667, 2], [360, 800, 3], [412, 915, 2.625]];

// What of the page lies outside the visible area, the controls smaller than
// a finger, and where the canvas and the start button are.
const layout = page => page.evaluate(() => {
  const all = document.documentElement, w = all.clientWidth, h = all.clientHeight;
  const rect = id => document.getElementById(id).getBoundingClientRect().toJSON();
  const shown = [...document.querySelectorAll('#page *')].filter(e => {
    const b = e.getBoundingClientRect();
    return b.width > 0 || b.height > 0;
  });
  return {
    w, h, scroll: [all.scrollWidth, all.scrollHeight], canvas: rect('screen'), start: rect('start'),
    outside: shown.filter(e => {
      const b = e.getBoundingClientRect();
      return b.left < 0 || b.top < 0 || b.right > w + 0.01 || b.bottom > h + 0.01;
    }).map(e => e.id || e.tagName),
    small: shown.filter(e => e.matches('button, #chooser, #download, input[type=range]')).filter(e => {
      const b = e.getBoundingClientRect();
      return b.width < 44 || b.height < 44;
    }).map(e => e.id || e.tagName),
  };
});

test('on phones upright and on their side the canvas and the page lie in the visible area, with targets for fingers', async () => {
  for (const [width, height, scale] of phones) {
    for (const [w, h] of [[width, height], [height, width]]) {
      const what = `${w} x ${h} at ${scale}`;
      const page = await open('?test', pg => pg.setViewport({width: w, height: h, deviceScaleFactor: scale,
                                                             isMobile: true, hasTouch: true}));
      for (const moment of ['before the start', 'while it plays', 'after Stop']) {
        if (moment === 'while it plays') {
          const p = await canvasPoint(page);
          await page.touchscreen.tap(p.x, p.y);
          await until(page, what + ': a frame after a tap', () => ornavel.frames > 0);
        } else if (moment === 'after Stop') {
          await page.tap('#stop');
          await until(page, what + ': the end', () => ornavel.ended);
        }
        const got = await layout(page);
        const at = `${what}, ${moment}`;
        assert.deepEqual([got.w, got.h], [w, h], at + ': the visible area');
        const c = got.canvas;
        assert.ok(c.left >= 0 && c.top >= 0 && c.right <= w + 0.01 && c.bottom <= h + 0.01,
                  `${at}: the canvas at ${c.left}..${c.right} x ${c.top}..${c.bottom}`);
        const n = Math.round(c.width * scale / 240);
        assert.ok(n >= 1 && Math.abs(c.width * scale - 240 * n) < 0.05 && Math.abs(c.height * scale - 320 * n) < 0.05,
                  `${at}: the canvas is ${c.width * scale} x ${c.height * scale} device pixels`);
        assert.ok(got.scroll[0] <= w, `${at}: the page scrolls sideways (${got.scroll[0]})`);
        assert.ok(got.scroll[1] <= h, `${at}: the page scrolls (${got.scroll[1]})`);
        assert.deepEqual(got.outside, [], at + ': cut');
        assert.deepEqual(got.small, [], at + ': smaller than 44 x 44');
        if (moment === 'before the start') {
          assert.equal(await page.$eval('#start', e => e.textContent), 'Tap to start');
          const mid = got.start.left + got.start.width / 2, canvasMid = c.left + c.width / 2;
          assert.ok(Math.abs(mid - canvasMid) < 0.5, `${at}: Start at ${mid}, the canvas's middle at ${canvasMid}`);
        }
      }
      await close(page);
    }
  }
});

// The page in a frame of another page: an outer page with the frame, and
// the page in it.
async function framed(width, height, query, allow) {
  const context = await browser.createBrowserContext();
  const outer = await context.newPage();
  outer.on('pageerror', e => problems.push(`framed: page error: ${e.message}`));
  await outer.setViewport({width: 1000, height: 800});
  await outer.setContent(`<iframe src="${base}${query}" width="${width}" height="${height}"` +
                         ` style="border:0" ${allow ? `allow="${allow}"` : ''}></iframe>`);
  let frame;
  for (const until = Date.now() + 10000; !frame && Date.now() < until;) {
    frame = outer.frames().find(f => f.url().startsWith(base));
    if (!frame) await sleep(20);
  }
  assert.ok(frame, 'no page in the frame');
  await frame.waitForFunction(() => window.ornavel && document.readyState === 'complete', {timeout: 10000});
  return {context, outer, frame};
}

const frameLayout = frame => frame.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return {canvas: [r.width, r.height], scale: devicePixelRatio, way: document.getElementById('page').className,
          full: getComputedStyle(document.getElementById('fullscreen')).display,
          fullscreenEnabled: document.fullscreenEnabled,
          controls: getComputedStyle(document.getElementById('side')).opacity,
          scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight]};
});

test('in a small frame the canvas alone fills it, the controls over it when wanted, and full screen only where allowed', async () => {
  // 300 x 400 without allow: the controls do not fit beside or below a
  // canvas of 240 x 320, so they lie over it; no full screen.
  let {context, frame} = await framed(300, 400, '?test', null);
  let got = await frameLayout(frame);
  assert.deepEqual(got.canvas, [240, 320]);
  assert.equal(got.way, 'embed');
  assert.equal(got.fullscreenEnabled, false);
  assert.equal(got.full, 'none', 'a Full screen control where full screen is not allowed');
  assert.ok(got.scroll[0] <= 300 && got.scroll[1] <= 400, `the frame scrolls: ${got.scroll}`);
  await context.close();

  // ?embed in 480 x 640 with full screen allowed: twice, the controls hidden
  // until one of them has the focus, or the pointer moves (for a while).
  ({context, frame} = await framed(480, 640, '?test&embed', 'autoplay; fullscreen'));
  got = await frameLayout(frame);
  assert.deepEqual(got.canvas, [480, 640]);
  assert.equal(got.way, 'embed');
  assert.equal(got.controls, '0', 'the controls show before they are wanted');
  assert.equal(got.full, 'inline-block');
  await frame.focus('#mute');
  assert.equal((await frameLayout(frame)).controls, '1', 'the controls hidden with the focus on #mute');
  await frame.evaluate(() => document.activeElement.blur());
  assert.equal((await frameLayout(frame)).controls, '0');
  await frame.hover('#screen');
  await frame.evaluate(() => document.getElementById('screen').dispatchEvent(new PointerEvent('pointermove', {bubbles: true})));
  assert.equal((await frameLayout(frame)).controls, '1', 'the controls hidden after the pointer moved');
  await frame.waitForFunction(() => getComputedStyle(document.getElementById('side')).opacity === '0', {timeout: 10000});
  await context.close();
});

// Waits until the page's own clock has gone on `ms` (for what must not
// happen meanwhile).
const pageWait = (page, ms) => page.evaluate(ms => new Promise(r => setTimeout(r, ms)), ms);

test('#pause and Space stop the frames and the sound where they are, and they go on from there', async () => {
  const page = await open('?test&autostart');
  await until(page, 'three buffers of sound and ten frames', () => ornavel.samples().length >= 3 * 11025 && ornavel.frames >= 10);
  for (const how of ['#pause', 'Space']) {
    if (how === '#pause') {
      await page.click('#pause');
    } else {
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press(' ');
    }
    assert.equal(await page.$eval('#pause', e => e.getAttribute('aria-pressed')), 'true', how);
    assert.equal(await page.evaluate(() => ornavel.paused), true, how);
    assert.equal(await page.evaluate(() => navigator.mediaSession.playbackState), 'paused', how);
    // A frame or a buffer under way may still come: from then on nothing.
    await pageWait(page, 100);
    const before = await state(page);
    await pageWait(page, 700);
    const paused = await state(page);
    assert.equal(paused.frames, before.frames, how + ': frames while paused');
    assert.equal(paused.samples, before.samples, how + ': sound mixed while paused');
    assert.equal(paused.played, before.played, how + ': sound played while paused');
    if (how === '#pause') await page.click('#pause');
    else await page.keyboard.press(' ');
    assert.equal(await page.evaluate(() => ornavel.paused), false, how);
    assert.equal(await page.$eval('#pause', e => e.getAttribute('aria-pressed')), 'false', how);
    assert.equal(await page.evaluate(() => navigator.mediaSession.playbackState), 'playing', how);
    await until(page, how + ': frames and sound after the pause',
                s => ornavel.frames > s.frames + 10 && ornavel.samples().length >= s.samples + 2 * 11025, paused);
  }
  expectCapturedFrame(await shot(page));
  expectSameSamples(await samples(page), sound, 'the sound joined across the pauses');
  await close(page);
});

test('a pause at once after the start holds the intro before its first frame, and it goes on from its start', async () => {
  const page = await open('?test');
  await page.click('#start');
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => ornavel.paused), true);
  await pageWait(page, 700);
  const s = await state(page);
  assert.equal(s.frames, 0, 'frames while paused');
  assert.equal(s.played, 0, 'sound played while paused');
  await page.keyboard.press(' ');
  await until(page, 'frames and sound', () => ornavel.frames >= 10 && ornavel.samples().length >= 4 * 11025);
  expectCapturedFrame(await shot(page));
  expectSameSamples(await samples(page), sound, 'the sound after the pause');
  await close(page);
});

// The tests' module's entries (tune14.fcs): 8 rows each, at speed 5, 5, 5
// and 3 (entry 0's speed byte holds for entries 1 and 2): they begin at
// ticks 0, 40, 80 and 120, at 0, 0.8, 1.6 and 2.4 s.
const tuneEntries = [0, 0.8, 1.6, 2.4];

test('#seek moves the music to the start of the entry at or before the time chosen, at the speed in force there', async () => {
  const page = await open('?test&autostart');
  await until(page, 'the sound', () => ornavel.samples().length >= 3 * 11025);
  await (await page.$('#module')).uploadFile(modules[0].file);
  await until(page, 'the module taken and #seek ready',
              () => ornavel.moduleStart !== null && !document.getElementById('seek').disabled);
  const input = await page.$('#seek');
  assert.equal(await input.evaluate(e => e.max), '2.88');
  let seen = null;
  // By a time (as a pointer sets it), then by the arrow keys, entry by entry.
  const moves = [
    ['1.0 s', 1, () => input.evaluate(e => { e.value = 1; e.dispatchEvent(new Event('input', {bubbles: true})); })],
    ['2.5 s', 3, () => input.evaluate(e => { e.value = 2.5; e.dispatchEvent(new Event('input', {bubbles: true})); })],
    ['0.5 s', 0, () => input.evaluate(e => { e.value = 0.5; e.dispatchEvent(new Event('input', {bubbles: true})); })],
    ['ArrowRight', 1, () => input.press('ArrowRight')],
    ['ArrowRight again', 2, () => input.press('ArrowRight')],
    ['ArrowLeft', 1, () => input.press('ArrowLeft')],
  ];
  for (const [what, entry, act] of moves) {
    await act();
    const moved = await page.evaluate(() => ornavel.seek);
    assert.ok(moved && moved !== seen && moved.entry === entry, `${what}: ${JSON.stringify(moved)}, not entry ${entry}`);
    assert.equal(moved.at % BufferSamples, 0, what + ': not at a buffer');
    seen = moved;
  }
  // The last move: its sound is fctool render --start 1's, and once played
  // the place reads 0:00.8.
  const model = path.join(work, 'start1.raw');
  execFileSync(fctool, ['render', modules[0].file, '--start', '1', '--seconds', '3', '-o', model, '-q']);
  const r = fs.readFileSync(model), want = new Int16Array(r.buffer, r.byteOffset, r.length / 2);
  await until(page, 'three buffers from the move', at => ornavel.samples().length >= at + 3 * 11025, seen.at);
  const got = await samples(page);
  expectSameSamples(got.subarray(seen.at), want, 'the sound from entry 1');
  await until(page, 'the move heard', at => ornavel.played >= at, seen.at);
  const s = await state(page);
  const line = `${clock(tuneEntries[1] + (s.played - seen.at) / 44100, true)}`;
  assert.equal(s.song, songLine('tune14.fc', line, '0:02.8'));
  assert.equal(await input.evaluate(e => e.getAttribute('aria-valuetext')), `${line} of 0:02.8`);
  await close(page);
});

test('the built-in music by #seek: its entries\' sound as fctool render --start gives it, and its passes counted', async () => {
  const page = await open('?test&autostart');
  await until(page, '#seek ready', () => !document.getElementById('seek').disabled);
  const input = await page.$('#seek');
  assert.equal(await input.evaluate(e => e.max), '76.8');
  // The last entry, three times: each time the song then wraps into the next
  // pass. Its sound is fctool render --start 19's.
  const model = path.join(work, 'start19.raw');
  execFileSync(fctool, ['render', modules[1].file, '--start', '19', '--seconds', '2', '-o', model, '-q']);
  const r = fs.readFileSync(model), want = new Int16Array(r.buffer, r.byteOffset, r.length / 2);
  for (const pass of [2, 3, 4]) {
    await input.evaluate(e => { e.value = 76; e.dispatchEvent(new Event('input', {bubbles: true})); });
    const moved = await page.evaluate(() => ornavel.seek);
    assert.equal(moved.entry, 19);
    await until(page, 'two buffers from the move', at => ornavel.samples().length >= at + 2 * 11025, moved.at);
    expectSameSamples((await samples(page)).subarray(moved.at), want, `the last entry before pass ${pass}`);
    await until(page, `pass ${pass}`, p => document.getElementById('song').textContent.includes(`pass ${p} \u00b7`), pass);
    assert.match((await state(page)).song, new RegExp(`^Ornavel 2oo1 \u2014 pass ${pass} \u00b7 0:0\\d / 1:16$`));
  }
  await close(page);
});

test('a control that hides itself hands the focus on; the Media Session and the title name the song', async () => {
  const page = await open('?test');
  await page.click('#start');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pause', 'the focus after #start');
  await until(page, 'the music', () => ornavel.moduleStart === null && document.getElementById('song').textContent.includes('/'));
  const media = () => page.evaluate(() => ({title: navigator.mediaSession.metadata && navigator.mediaSession.metadata.title,
                                            state: navigator.mediaSession.playbackState, page: document.title,
                                            playing: document.getElementById('playing').textContent,
                                            builtIn: !document.getElementById('builtin').hidden}));
  assert.deepEqual(await media(), {title: 'Ornavel 2oo1', state: 'playing', page: 'Ornavel 2oo1', playing: '', builtIn: false});
  await (await page.$('#module')).uploadFile(modules[0].file);
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  assert.deepEqual(await media(), {title: 'tune14.fc', state: 'playing', page: 'tune14.fc \u2014 Ornavel 2oo1',
                                   playing: 'Playing tune14.fc.', builtIn: true});
  // Back to the built-in music, from its top (after a buffer of the module).
  const start = await page.evaluate(() => ornavel.moduleStart);
  await until(page, 'a buffer of the module', s => ornavel.samples().length > s, start);
  await page.click('#builtin');
  await until(page, 'the built-in music again', s => ornavel.moduleStart > s, start);
  assert.deepEqual(await media(), {title: 'Ornavel 2oo1', state: 'playing', page: 'Ornavel 2oo1', playing: '', builtIn: false});
  assert.equal(await page.evaluate(() => document.activeElement.id), 'module', 'the focus after #builtin');
  const back = await page.evaluate(() => ornavel.moduleStart);
  await until(page, 'two buffers of it', s => ornavel.samples().length >= s + 2 * 11025, back);
  expectSameSamples((await samples(page)).subarray(back), modules[1].samples, 'the built-in music from its top');
  await page.click('#stop');
  await until(page, 'the end', () => ornavel.ended);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again', 'the focus after #stop');
  assert.equal(await page.evaluate(() => navigator.mediaSession.playbackState), 'none');
  await page.click('#again');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'stop', 'the focus after #again');
  await close(page);
});

// The bytes #download gives, and the name it gives them.
const downloaded = page => page.evaluate(async () => {
  const a = document.getElementById('download');
  const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
  return {name: a.download, bytes: btoa(String.fromCharCode(...bytes))};
});

test('#download gives the module that plays, under its name; a file dragged over the page shows where to drop it', async () => {
  const page = await open('?test&autostart');
  await until(page, 'the music planned', () => document.getElementById('song').textContent.includes('/'));
  let got = await downloaded(page);
  assert.equal(got.name, 'ornavel.fc');
  assert.ok(Buffer.from(got.bytes, 'base64').equals(fs.readFileSync(modules[1].file)), 'the built-in module\'s bytes');
  assert.equal(await page.$eval('#module', e => e.accept), '.fc,.fc13,.fc14,.smod');
  // Dragged over, dropped.
  const drop = type => page.evaluate((bytes, type) => {
    const files = new DataTransfer();
    files.items.add(new File([Uint8Array.from(atob(bytes), c => c.charCodeAt(0))], 'dropped.fc'));
    document.body.dispatchEvent(new DragEvent(type, {dataTransfer: files, bubbles: true, cancelable: true}));
  }, fs.readFileSync(tune).toString('base64'), type);
  const zone = () => page.$eval('#drop', e => getComputedStyle(e).display);
  assert.equal(await zone(), 'none');
  await drop('dragover');
  assert.equal(await zone(), 'flex', 'no drop zone while a file is dragged over the page');
  await drop('drop');
  assert.equal(await zone(), 'none', 'the drop zone after the drop');
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  got = await downloaded(page);
  assert.equal(got.name, 'dropped.fc');
  assert.ok(Buffer.from(got.bytes, 'base64').equals(fs.readFileSync(tune)), 'the dropped module\'s bytes');
  await close(page);
});

test('?module= plays a module beside the page once the intro starts, and refuses one from elsewhere in words', async () => {
  const page = await open('?test&module=tune14.fc');
  assert.equal((await state(page)).moduleStart, null, 'the module before the start');
  await page.click('#start');
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  const start = await page.evaluate(() => ornavel.moduleStart);
  await until(page, 'three buffers of the module', s => ornavel.samples().length >= s + 3 * 11025, start);
  const s = await state(page);
  assert.match(s.song, songPattern('tune14.fc', modules[0].length));
  const got = await samples(page);
  expectSameSamples(got.subarray(0, start), sound, 'the intro before the module');
  expectSameSamples(got.subarray(start), modules[0].samples, 'the module against fctool render');
  await close(page);

  const elsewhere = base.replace('127.0.0.1', 'ornavel.test') + 'tune14.fc';
  const other = await open('?test&autostart&module=' + encodeURIComponent(elsewhere));
  await until(other, 'the refusal', () => ornavel.message !== '');
  assert.equal((await state(other)).message, 'tune14.fc: not on this site; only a module beside the page plays here');
  await close(other);

  const missing = await open('?test&autostart&module=none.fc');
  await until(missing, 'the refusal', () => ornavel.message !== '');
  assert.equal((await state(missing)).message, 'none.fc: not found here (404)');
  await close(missing);
  // The browser's own report of that 404 is what was asked for.
  const asked = problems.filter(p => p.startsWith('?test&autostart&module=none.fc: ') && p.includes('404'));
  assert.ok(asked.length > 0, 'no 404 seen for none.fc');
  problems.splice(0, problems.length, ...problems.filter(p => !asked.includes(p)));
});

test('no page errors, console errors or failed requests', () => {
  assert.deepEqual(problems, []);
});
