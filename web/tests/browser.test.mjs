// The browser page in headless Chromium, served from 127.0.0.1 by a server of the test's own:
// images chosen through the file input and dropped on the page, the report's text, the files
// offered for download against the files the native tasvek writes, a hostile image, and
// requests and errors of the page.
//
// Settings (all optional): TASVEK_SITE_DIR, the built site (build-web/site); TASVEK_NATIVE_DIR,
// a native build tree with tasvek and sample.d88 (build); TASVEK_SCREENSHOT_DIR, where the
// screenshots go (the site's parent); CHROMIUM, the browser (chromium on PATH).
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteDir =
    path.resolve(process.env.TASVEK_SITE_DIR || path.join(repoDir, 'build-web/site'));
const nativeDir = path.resolve(process.env.TASVEK_NATIVE_DIR || path.join(repoDir, 'build'));
const screenshotDir = path.resolve(process.env.TASVEK_SCREENSHOT_DIR || path.dirname(siteDir));
const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tasvek-web-test-'));

// ---- Images ----------------------------------------------------------------------------

// The sample image: one disk, tracks 0..79, each of 16 records of 16 + 256 bytes after the
// 688-byte disk header, in the order R 1..16.
const sampleImage = fs.readFileSync(path.join(nativeDir, 'sample.d88'));

function recordHeaderOffset(track, r) {
  return 688 + (track * 16 + (r - 1)) * 272;
}

// The sample with a data CRC error on track 3 R 5 and a deleted-data mark on track 3 R 6
// (both inside PROG's run), track 34 R 10 renamed so that CAST breaks off there, track 35 R 15
// renamed so that OP is passed over, on track 20 a single-density record and a sector ID
// that appears twice, and a disk name with bytes that are not printable ASCII.
function damagedImage() {
  const bytes = Buffer.from(sampleImage);
  bytes[recordHeaderOffset(3, 5) + 8] = 0xB0;
  bytes[recordHeaderOffset(3, 6) + 7] = 0x10;
  bytes[recordHeaderOffset(34, 10) + 2] = 0x99;
  bytes[recordHeaderOffset(35, 15) + 2] = 0x98;
  bytes[recordHeaderOffset(20, 2) + 6] = 0x40;
  bytes[recordHeaderOffset(20, 3) + 2] = 4;
  bytes.write('A\x01\x82\xa0"', 0, 'latin1');
  return bytes;
}

// A disk header of `size` bytes in all, with every one of the 164 track offsets at `offset`.
function diskHeader(size, offset) {
  const bytes = Buffer.alloc(688);
  bytes.write('HOSTILE\x1b[2J\x7f', 0, 'latin1');
  bytes.writeUInt32LE(size, 0x1C);
  for (let track = 0; track < 164; ++track) {
    bytes.writeUInt32LE(offset, 0x20 + 4 * track);
  }
  return bytes;
}

// About 1 MB: every track offset points at one chain of 65000 records that no read wants,
// each with a sector count of 65535 that never ends the track, and the 192 sectors of
// tracks 2 to 13 follow at its end; each of the 184 sector reads of PROG scans the whole chain.
function hostileImage() {
  const junk = Buffer.alloc(65000 * 16);
  for (let i = 0; i < 65000; ++i) {
    junk[i * 16] = 0x7F;
    junk[i * 16 + 3] = 1;
    junk.writeUInt16LE(65535, i * 16 + 4);
  }
  const sectors = [];
  for (let track = 2; track <= 13; ++track) {
    for (let r = 1; r <= 16; ++r) {
      const record = Buffer.alloc(16 + 256);
      record.set([track >> 1, track & 1, r, 1]);
      record.writeUInt16LE(65535, 4);
      record.writeUInt16LE(256, 14);
      record.fill(r, 16);
      sectors.push(record);
    }
  }
  const records = Buffer.concat([junk, ...sectors]);
  return Buffer.concat([diskHeader(688 + records.length, 688), records]);
}

function writeImage(name, bytes) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// The files the native tasvek writes for `image`, by name.
function nativeCut(image) {
  const dir = fs.mkdtempSync(path.join(workDir, 'native-'));
  execFileSync(path.join(nativeDir, 'tasvek'), [image], {cwd: dir, stdio: 'ignore'});
  const files = new Map();
  for (const name of fs.readdirSync(dir)) {
    files.set(name, fs.readFileSync(path.join(dir, name)));
  }
  return files;
}

// The native d88info's text report on `image`.
function nativeReport(image) {
  return execFileSync(path.join(nativeDir, 'info', 'd88info'), [image], {encoding: 'latin1'});
}

// ---- The server, the browser and the page -------------------------------------------------

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

function startServer() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.join(siteDir, name);
    if (name.includes('/') || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': kContentTypes[path.extname(name)] || 'text/plain'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) {
        return file;
      }
    }
  }
  throw new Error('no chromium on PATH; set CHROMIUM');
}

let server;
let origin;
let browser;
let context;
let page;
const foreignRequests = [];
const ownRequests = new Set();
const pageErrors = [];

before(async () => {
  server = await startServer();
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  context = await browser.newContext({acceptDownloads: true});
  // Every request of the page and its worker passes here; none may leave the origin.
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(origin + '/')) {
      ownRequests.add(new URL(url).pathname);
      return route.continue();
    }
    foreignRequests.push(url);
    return route.abort();
  });
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      pageErrors.push(message.text());
    }
  });
  await page.goto(origin + '/');
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(workDir, {recursive: true, force: true});
});

// Waits until the work on the image just given is done: the sign of progress gone, and the
// report or an error shown.
async function workDone(timeout = 60000) {
  await page.waitForFunction(() => document.getElementById('status').hidden &&
                                 (!document.getElementById('report').hidden ||
                                  !document.getElementById('error').hidden),
                             null, {timeout});
}

// Chooses `file` in the page's file input and waits until the work is done.
async function choose(file) {
  await page.setInputFiles('#image-input', file);
  await workDone();
}

// The report as the page shows it, read back from its elements.
async function shownReport() {
  return page.locator('#report').evaluate((report) => {
    const text = (node, selector) => node.querySelector(selector)?.textContent ?? null;
    return {
      heading: text(report, 'h2'),
      cut: [...report.querySelectorAll('.cut-entry')].map((entry) => ({
        name: text(entry, '.cut-name'),
        verdict: text(entry, '.verdict'),
        flags: [...entry.querySelectorAll('.flags li')].map((item) => item.textContent),
        download: entry.querySelector('a')?.getAttribute('download') ?? null,
      })),
      problems: [...report.querySelectorAll('.problems li')].map((item) => item.textContent),
      disks: [...report.querySelectorAll('.disk')].map((disk) => ({
        facts: Object.fromEntries([...disk.querySelectorAll('dt')].map(
            (term) => [term.textContent, term.nextElementSibling.textContent])),
        tracks: [...disk.querySelectorAll('.tracks li')].map((item) => ({
          head: text(item, '.track-head'),
          text: item.firstChild.nextSibling.textContent.replace(/^: /, ''),
          notes: text(item, '.record-notes')?.split('\n') ?? [],
        })),
      })),
    };
  });
}

// The track lines of the native text report that the page's track list stands for: a line
// of several tracks stands for a line of each.
function expandedTrackLines(tracks) {
  const lines = [];
  for (const {head, text, notes} of tracks) {
    const range = /^tracks (\d+)–(\d+)$/.exec(head);
    if (range === null) {
      lines.push(`  ${head}: ${text}`);
    } else {
      for (let track = Number(range[1]); track <= Number(range[2]); ++track) {
        lines.push(`  track ${track} (C ${track >> 1} H ${track & 1}): ${text}`);
      }
    }
    lines.push(...notes.map((note) => `    ${note}`));
  }
  return lines;
}

async function errorText() {
  return (await page.locator('#error').isVisible()) ? page.locator('#error').innerText() : '';
}

// The download links' names and the bytes behind each, saved through the browser.
async function downloads() {
  const names = await page.locator('#report a[download]').evaluateAll(
      (links) => links.map((link) => link.getAttribute('download')));
  const files = new Map();
  for (const name of names) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator(`#report a[download="${name}"]`).click(),
    ]);
    assert.equal(download.suggestedFilename(), name);
    files.set(name, fs.readFileSync(await download.path()));
  }
  return {names, files};
}

function assertSameFiles(actual, expected) {
  assert.deepEqual([...actual.keys()].sort(), [...expected.keys()].sort());
  for (const [name, bytes] of expected) {
    assert.ok(actual.get(name).equals(bytes), `${name} differs from the native tasvek's`);
  }
}

const projectVersion =
    /project\(tasvek VERSION ([0-9.]+)/.exec(fs.readFileSync(path.join(repoDir, 'CMakeLists.txt'),
                                                             'utf8'))[1];

describe('the page', () => {
  test('shows the version of the build in its footer', async () => {
    await page.locator('#version', {hasText: projectVersion}).waitFor({timeout: 30000});
    assert.equal(await page.locator('#version').innerText(), projectVersion);
  });

  test('cuts the sample image into the native tasvek\'s three files', async () => {
    const image = writeImage('sample.d88', sampleImage);
    await choose(image);
    assert.equal(await errorText(), '');
    const shown = await shownReport();
    assert.equal(shown.heading, 'sample.d88');
    assert.deepEqual(shown.cut, ['PROG', 'OP', 'CAST'].map(
        (name) => ({name, verdict: 'whole run present', flags: [], download: name})));
    assert.deepEqual(shown.problems, []);
    assert.equal(shown.disks.length, 1);
    assert.equal(shown.disks[0].facts.name, '"TASVEK SAMPLE"');
    assert.equal(shown.disks[0].facts['media type'], '0x00 (2D)');
    assert.deepEqual(shown.disks[0].tracks,
                     [{head: 'tracks 0–79', text: '16 records, N 1, R 1-16', notes: []}]);
    const {names, files} = await downloads();
    assert.deepEqual(names, ['PROG', 'OP', 'CAST']);
    assert.equal(files.get('PROG').length, 47104);
    assertSameFiles(files, nativeCut(image));
    await page.screenshot({path: path.join(screenshotDir, 'web-report.png'), fullPage: true});
  });

  test('offers only what tasvek writes from a damaged image, and says why', async () => {
    const image = writeImage('damaged.d88', damagedImage());
    await choose(image);
    assert.equal(await errorText(), '');
    const shown = await shownReport();
    assert.deepEqual(shown.cut, [
      {
        name: 'PROG',
        verdict: 'whole run present',
        flags: ['track 3 R 5 data CRC error', 'track 3 R 6 deleted data'],
        download: 'PROG',
      },
      {
        name: 'OP',
        verdict: 'passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no file: ' +
                 'track 35 holds no such sector',
        flags: [],
        download: null,
      },
      {
        name: 'CAST',
        verdict: 'breaks off at sector C 17 H 0 R 10 N 1 of track 34, 512 of 1536 bytes read, ' +
                 'zeros after: track 34 holds no such sector',
        flags: [],
        download: 'CAST',
      },
    ]);
    assert.equal(shown.problems.length, 1);
    assert.match(shown.problems[0], /^disk 0 track 20: duplicate_id, /);
    // Names and tracks read as the text report has them.
    const native = nativeReport(image).split('\n');
    assert.ok(native.includes(`  name: ${shown.disks[0].facts.name}`));
    assert.equal(shown.disks[0].facts.name, '"A\\x01\\x82\\xA0\\x22K SAMPLE"');
    assert.deepEqual(expandedTrackLines(shown.disks[0].tracks),
                     native.filter((line) => /^  track |^    record /.test(line)));
    assert.ok(shown.disks[0].tracks.length < 10, 'alike tracks share a line');
    const {names, files} = await downloads();
    assert.deepEqual(names, ['PROG', 'CAST']);
    assertSameFiles(files, nativeCut(image));
  });

  test('says in words what is wrong with a file it cannot use', async () => {
    const cases = [
      {name: 'notes.txt', bytes: Buffer.from('not a disk image\n'), words: /not a D88 image/},
      {name: 'blank.d88', bytes: diskHeader(688, 0), words: /Nothing to cut/},
    ];
    for (const {name, bytes, words} of cases) {
      await choose(writeImage(name, bytes));
      assert.match(await errorText(), words, name);
      assert.equal(await page.locator('#report a[download]').count(), 0, name);
    }
  });

  test('stays responsive on a hostile image and takes the next one', async () => {
    const image = writeImage('hostile.d88', hostileImage());
    // The worker needs a second or more for this image; meanwhile the page answers, its sign
    // of progress moves on, and the Stop button ends the work at once.
    await page.setInputFiles('#image-input', image);
    const shownTime = await page.locator('#status-time').innerText();
    await page.waitForFunction(
        (before) => !document.getElementById('status').hidden &&
                    document.getElementById('status-time').textContent !== before,
        shownTime, {timeout: 5000});
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    await page.locator('#stop-button').click();
    assert.equal(await page.locator('#status').isHidden(), true);
    assert.match(await errorText(), /Stopped/);
    // Left to run, the work ends with the report and with PROG as tasvek cuts it.
    await page.setInputFiles('#image-input', []);
    await choose(image);
    const shown = await shownReport();
    assert.deepEqual(shown.cut.map((entry) => entry.download), ['PROG', null, null]);
    assert.ok(shown.problems.some((problem) => /listing_limit/.test(problem)));
    assertSameFiles((await downloads()).files, nativeCut(image));
    await choose(writeImage('sample-again.d88', sampleImage));
    assert.deepEqual((await downloads()).names, ['PROG', 'OP', 'CAST']);
  });

  test('takes an image dropped on the page', async () => {
    const bytes = [...damagedImage()];
    const dataTransfer = await page.evaluateHandle((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'dropped.d88'));
      return transfer;
    }, bytes);
    await page.dispatchEvent('body', 'drop', {dataTransfer});
    await workDone();
    assert.equal((await shownReport()).heading, 'dropped.d88');
    assert.deepEqual((await downloads()).names, ['PROG', 'CAST']);
  });

  test('fits a narrow screen', async () => {
    await page.setViewportSize({width: 360, height: 800});
    await choose(writeImage('damaged-narrow.d88', damagedImage()));
    const overflow = await page.evaluate(
        () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(overflow, 0);
    await page.screenshot({path: path.join(screenshotDir, 'web-report-narrow.png'), fullPage: true});
  });

  test('made no request outside its origin and had no error', () => {
    // The worker's requests pass the same way as the page's.
    assert.ok(ownRequests.has('/worker.js') && ownRequests.has('/tasvek.wasm'));
    assert.deepEqual(foreignRequests, []);
    assert.deepEqual(pageErrors, []);
  });
});
