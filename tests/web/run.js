// The intro's web page in headless Chromium, against the native tools: the
// canvas is the capture's frame, the sound is the capture's sound, a module
// plays as fctool renders it, a refused file gets fctool's reason, another
// tab in front stops the frames but not the sound, and Escape ends it all.
//
// node run.js SITE_DIR ORNAVEL_CAPTURE FCTOOL
// (scripts/test-steps/40-web.sh runs it after `npm ci`).
'use strict';
const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const [siteDir, capture, fctool] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!siteDir || !capture || !fctool) {
  console.error('usage: node run.js SITE_DIR ORNAVEL_CAPTURE FCTOOL');
  process.exit(2);
}

const Width = 240, Height = 320, FrameBytes = Width * Height * 2;
const BufferSamples = 11025;
const CapturedFrames = 600;

let work, server, browser, base;
let frames;     // ornavel-capture --raw: CapturedFrames frames of 5-6-5 pixels
let sound;      // ornavel-capture --wav's samples
let tune;           // the tests' module, assembled from tune14.fcs
const modules = [];  // {file, samples: fctool render of it, line: the page's line for it}
const refused = [];  // {file, line}: files the page must refuse, with its line for each
const problems = [];  // page errors, console errors, failed requests

const sleep = ms => new Promise(r => setTimeout(r, ms));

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

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', siteDir],
                   {stdio: ['ignore', 'pipe', 'ignore']});
    server.on('error', reject);
    let seen = '';
    server.stdout.on('data', d => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
    server.on('exit', code => reject(new Error('the web server stopped: ' + code)));
  });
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
    modules.push({file, samples: new Int16Array(r.buffer, r.byteOffset, r.length / 2),
                  line: path.basename(file) + ': ' + /^song:\s+(.*)$/m.exec(info)[1]});
  }

  // Files the page refuses, each with the reason fctool gives (the page
  // turns a file too large to be a module away before it reads it).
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
  refuse('notes.txt', 'These are not the notes of a Future Composer module.\n');
  refuse('empty.fc', '');
  // Cut inside its sample data, which follows the header (180 bytes), the
  // sequence (52) and the patterns and sequences (3 blocks of 64 each).
  refuse('cut.fc', fs.readFileSync(tune).subarray(0, 900));
  refuse('huge.fc', Buffer.alloc(4 * 1024 * 1024 + 1),
         '4194305 bytes, more than the 4194304 a module file may have here');

  base = await startServer();
  const args = ['--headless', '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--user-data-dir=' + path.join(work, 'profile')];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                                    ignoreDefaultArgs: true, args});
});

after(async () => {
  if (browser) await browser.close();
  if (server) {
    server.removeAllListeners('exit');
    server.kill();
  }
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

// A page of its own context, watched for errors.
async function open(query) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const where = query;
  page.on('pageerror', e => problems.push(`${where}: page error: ${e.message}`));
  page.on('console', m => {
    if (m.type() === 'error') problems.push(`${where}: console error: ${m.text()}`);
  });
  page.on('requestfailed', r => problems.push(`${where}: request failed: ${r.url()}`));
  page.on('response', r => {
    if (r.status() >= 400) problems.push(`${where}: ${r.status()} for ${r.url()}`);
  });
  await page.goto(base + query);
  page.ownContext = context;
  return page;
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
  moduleStart: ornavel.moduleStart, message: ornavel.message,
  status: document.getElementById('status').textContent,
  starting: !document.getElementById('start').hidden,
}));

test('the page waits for a click or a key, and Escape is neither', async () => {
  const page = await open('?test');
  assert.equal(await page.title(), 'Ornavel 2oo1');
  assert.equal(await page.$eval('#start', e => e.textContent), 'click or press a key to start');
  assert.equal(await page.$eval('label', e => e.textContent.trim()),
               'Play your own Future Composer 1.3/1.4 module');
  await sleep(300);
  await page.keyboard.press('Escape');
  await sleep(300);
  let s = await state(page);
  assert.equal(s.frames, 0);
  assert.equal(s.samples, 0);
  assert.ok(s.starting, 'the start line is gone');
  await page.mouse.click(120, 160);
  await until(page, 'a frame after the click', () => ornavel.frames > 0);
  s = await state(page);
  assert.ok(!s.starting, 'the start line stays');
  await close(page);

  const keyed = await open('?test');
  await sleep(200);
  await keyed.keyboard.press('a');
  await until(keyed, 'a frame after a key', () => ornavel.frames > 0);
  await close(keyed);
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
  await sleep(100);
  const before = await state(page);
  await sleep(1000);
  const hidden = await state(page);
  assert.equal(hidden.frames, before.frames, 'frames were drawn while hidden');
  assert.ok(hidden.samples >= before.samples + 2 * BufferSamples,
            `only ${hidden.samples - before.samples} samples in a second hidden`);
  await page.bringToFront();
  await until(page, 'the page shown', () => document.visibilityState === 'visible');
  await until(page, 'ten frames after the page came back', f => ornavel.frames > f + 10, hidden.frames);
  expectCapturedFrame(await shot(page));
  expectSameSamples(await samples(page), sound, 'the sound across the hidden second');
  await close(page);
});

test('a module given through #module plays as fctool render renders it', async () => {
  const page = await open('?test&autostart');
  // Into the intro's music: three buffers, the third half-way through a tick.
  await until(page, 'three buffers of sound', () => ornavel.samples().length >= 3 * 11025);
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
    assert.equal(s.status, m.line);
    assert.equal(s.message, '');
    const got = await samples(page);
    if (previous === null) expectSameSamples(got.subarray(0, start), sound, 'the intro before the module');
    expectSameSamples(got.subarray(start), m.samples, path.basename(m.file) + ' against fctool render');
    assert.ok(got.length - start <= m.samples.length, 'fctool rendered too little to compare');
    previous = start;
  }
  await close(page);
});

test('a module dropped on the page starts the intro and then plays from its top', async () => {
  const page = await open('?test');
  await sleep(200);
  await page.evaluate(bytes => {
    const data = Uint8Array.from(atob(bytes), c => c.charCodeAt(0));
    const files = new DataTransfer();
    files.items.add(new File([data], 'dropped.fc'));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
  }, fs.readFileSync(tune).toString('base64'));
  await until(page, 'the module taken', () => ornavel.moduleStart !== null);
  const start = await page.evaluate(() => ornavel.moduleStart);
  await until(page, 'three buffers of the module', s => ornavel.samples().length >= s + 3 * 11025, start);
  assert.ok((await state(page)).frames > 0, 'the intro has not started');
  assert.equal((await state(page)).status, modules[0].line.replace('tune14.fc', 'dropped.fc'));
  const got = await samples(page);
  expectSameSamples(got.subarray(0, start), sound, 'the intro before the module');
  expectSameSamples(got.subarray(start), modules[0].samples, 'the module against fctool render');
  await close(page);
});

test('a refused file gets its reason and the music goes on', async () => {
  const page = await open('?test&autostart');
  await until(page, 'the first frame', () => ornavel.frames >= 1);
  const input = await page.$('#module');
  let last = '';
  for (const {file, line} of refused) {
    await input.uploadFile(file);
    await until(page, 'a message for ' + path.basename(file), m => ornavel.message !== m, last);
    const s = await state(page);
    assert.equal(s.message, line);
    assert.equal(s.status, line);
    assert.equal(s.moduleStart, null);
    last = s.message;
  }
  const n = (await state(page)).samples;
  await until(page, 'two more buffers', m => ornavel.samples().length >= m + 2 * 11025, n);
  expectSameSamples(await samples(page), sound, 'the intro after the refusals');
  await close(page);
});

test('Escape ends it: no more frames, no more sound, the last frame stays', async () => {
  const page = await open('?test&autostart');
  await until(page, '20 frames', () => ornavel.frames >= 20);
  await page.keyboard.press('Escape');
  await until(page, 'the end', () => ornavel.ended);
  const end = await state(page);
  const last = await shot(page);
  await sleep(700);
  const later = await state(page);
  assert.equal(later.frames, end.frames, 'frames after the end');
  assert.equal(later.samples, end.samples, 'sound after the end');
  assert.match(later.status, /ended/);
  expectCapturedFrame(last);
  expectCapturedFrame(await shot(page));
  await close(page);
});

test('no page errors, console errors or failed requests', () => {
  assert.deepEqual(problems, []);
});
