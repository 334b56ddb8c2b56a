// The web page served and a headless Chromium to show it, for the browser
// tests (tests/web/run.js) and the scripts that drive the page by hand
// (tests/web/screenshot.js, bench/web/*.js): Python's
// http.server on a free port of 127.0.0.1, and Chromium with a profile of its
// own under WORK, no GPU, sound that starts without a gesture, and nothing
// fetched in the background.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

// Serves siteDir; resolves to {server, base} once the server names its port.
function serve(siteDir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                     '--directory', siteDir], {stdio: ['ignore', 'pipe', 'ignore']});
    server.on('error', reject);
    let seen = '';
    server.stdout.on('data', d => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve({server, base: `http://127.0.0.1:${m[1]}/`});
    });
    server.on('exit', code => reject(new Error('the web server stopped: ' + code)));
  });
}

// Chromium, its profile in work/profile; extraFlags go on its command line too.
function launch(work, extraFlags = []) {
  const flags = ['--headless', '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--no-first-run', ...extraFlags, '--user-data-dir=' + path.join(work, 'profile')];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  return puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                           ignoreDefaultArgs: true, args: flags});
}

// The command line of a script over a built site: SITE_DIR, then options
// "--name VALUE" read as numbers. Ends the process with `usage` when
// SITE_DIR holds no page.
function siteCommandLine(usage) {
  const args = process.argv.slice(2);
  const siteDir = args[0] && path.resolve(args[0]);
  if (!siteDir || !fs.existsSync(path.join(siteDir, 'index.html'))) {
    console.error('usage: ' + usage);
    process.exit(2);
  }
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i > 0 ? Number(args[i + 1]) : fallback;
  };
  return {siteDir, option};
}

// A script's whole run: siteDir served, Chromium started (with extraFlags)
// and body({browser, base}) awaited; then both are stopped and the work
// folder (named after `name`) removed. An error ends the process with exit
// code 1.
function withChromium(siteDir, name, extraFlags, body) {
  (async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), `ornavel-${name}-`));
    try {
      const {server, base} = await serve(siteDir);
      try {
        const browser = await launch(work, extraFlags);
        try {
          await body({browser, base});
        } finally {
          await browser.close();
        }
      } finally {
        server.kill();
      }
    } finally {
      fs.rmSync(work, {recursive: true, force: true});
    }
  })().catch(e => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = {serve, launch, siteCommandLine, withChromium};
