// The Node.js part of bench/page-stop: the built site served from 127.0.0.1, the page in headless
// Chromium, and two measures side by side.
//
// Escape on a 1 GiB job: a D88 image of 1 GiB (one disk whose size field says 1 GiB, then
// nothing: a sparse file) is chosen and worked on once to its end, for the length of the whole
// job and its steps; then in each round it is chosen again and Escape is pressed at another
// moment of the job, spread over its length. Measured: from the key's event to the page's note
// "Stopped" (in the page, by its own clock) and to the next frame, and from the key pressed to
// the browser's word that the job's worker has ended (its target gone), and its digester, with
// the messages that came from them after they were ended (none expected). The step that the
// worker or the digester was in at the key is told by their steps, traced from outside.
//
// A software list chosen beside the sample image: the time from the choice to the report, in the
// page, for a small list (read), a list of 318 MB (refused by its size) and one just under
// d88info's limit (read, for scale), in alternating rounds.
//
//   node bench/page-stop.mjs SITE_DIR WORK_DIR [ROUNDS]
//
// The browser is chromium on PATH, or $CHROMIUM. playwright-core is web/tests' own.
import {createRequire} from 'node:module';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {performance} from 'node:perf_hooks';
import {findChromium, startServer} from '../web/tests/site_server.mjs';

const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(repoDir, 'web/tests/package.json'));
const {chromium} = require('playwright-core');

const [siteDir, workDir, roundsArg] = process.argv.slice(2);
if (!siteDir || !workDir) {
  console.error('Usage: node bench/page-stop.mjs SITE_DIR WORK_DIR [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsArg || 10);
const kGiB = 1024 * 1024 * 1024;
// The size of the list in the page's issue: 318 MB, past d88info's 256 MiB.
const kHugeListBytes = 318 * 1000 * 1000;
// A list that d88info reads whole, just under its limit of 256 MiB.
const kLargeListBytes = 250 * 1000 * 1000;
// The larger list is read in this many rounds at most: each costs seconds.
const kLargeListRounds = 3;

// ---- The files --------------------------------------------------------------------------------

// One disk whose size field says 1 GiB, its 164 track offsets 0 (no track), and zeros to 1 GiB:
// sparse, so it costs no disk.
function writeGiBImage(file) {
  const header = Buffer.alloc(688);
  header.write('BENCH 1 GiB', 0, 'latin1');
  header.writeUInt32LE(kGiB, 0x1C);
  fs.writeFileSync(file, header);
  fs.truncateSync(file, kGiB);
}

function writeLists(sample) {
  const sha1 = crypto.createHash('sha1').update(fs.readFileSync(sample)).digest('hex');
  const small = path.join(workDir, 'small.xml');
  fs.writeFileSync(small,
                   '<?xml version="1.0"?>\n<softwarelist name="bench" description="Bench">\n' +
                       '<software name="sample">\n<description>Tasvek sample</description>\n' +
                       '<year>2026</year>\n<publisher>Tasvek</publisher>\n' +
                       '<part name="flop1" interface="floppy_5_25">\n' +
                       `<dataarea name="flop" size="${fs.statSync(sample).size}">\n` +
                       `<rom name="sample.d88" size="${fs.statSync(sample).size}" ` +
                       `sha1="${sha1}"/>\n</dataarea>\n</part>\n</software>\n</softwarelist>\n`);
  // Its content does not matter: the page refuses it by its size. Sparse, as the test's.
  const huge = path.join(workDir, 'huge.xml');
  fs.writeFileSync(huge, '<softwarelist>');
  fs.truncateSync(huge, kHugeListBytes);
  // A whole list that d88info reads: comments of 64 KiB fill it (d88info takes no token over
  // 1 MiB).
  const large = path.join(workDir, 'large.xml');
  const head = '<?xml version="1.0"?>\n<softwarelist name="large" description="Large">\n';
  const tail = '</softwarelist>\n';
  const comment = Buffer.from(`<!--${'x'.repeat(65536 - 8)}-->\n`);
  const fd = fs.openSync(large, 'w');
  fs.writeSync(fd, head);
  let left = kLargeListBytes - head.length - tail.length;
  for (; left >= comment.length; left -= comment.length) {
    fs.writeSync(fd, comment);
  }
  fs.writeSync(fd, '\n'.repeat(left) + tail);
  fs.closeSync(fd);
  return {small, huge, large};
}

// ---- The server and the page ------------------------------------------------------------------

// Watches the page from inside, by its own clock, before its scripts run: the last choice (a
// change of an input), the key Escape (its event's time, and the step on the screen then), the
// note shown and the next frame after it, the work done (the sign of progress gone and a report
// or an error shown), and the messages of each worker after the page ended it. The site holds
// no such hook.
function watchPage() {
  const bench = {changeAt: 0, keyAt: 0, keyStep: '', noteAt: 0, noteFrameAt: 0, doneAt: 0,
                 lateMessages: 0};
  window.benchWatch = bench;
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      this.benchEnded = false;
      this.addEventListener('message', () => {
        if (this.benchEnded) {
          bench.lateMessages += 1;
        }
      });
    }
    terminate() {
      this.benchEnded = true;
      super.terminate();
    }
  };
  addEventListener('change', () => {
    bench.changeAt = performance.now();
    bench.doneAt = 0;
  }, true);
  addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      bench.keyAt = event.timeStamp;
      bench.keyStep = document.getElementById('status').hidden
                          ? '(no job)'
                          : document.getElementById('status-text').textContent;
      bench.noteAt = 0;
      bench.noteFrameAt = 0;
    }
  }, true);
  addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    const note = document.getElementById('note');
    const report = document.getElementById('report');
    const error = document.getElementById('error');
    new MutationObserver(() => {
      const now = performance.now();
      if (!note.hidden && bench.noteAt === 0 && bench.keyAt !== 0) {
        bench.noteAt = now;
        requestAnimationFrame(() => {
          bench.noteFrameAt = performance.now();
        });
      }
      if (status.hidden && (!report.hidden || !error.hidden) && bench.doneAt === 0) {
        bench.doneAt = now;
      }
    }).observe(document.body, {attributes: true, subtree: true, attributeFilter: ['hidden']});
  });
}

// Tells, from inside the page's worker, each long step of its job as it starts and ends, on the
// worker's console: reading a file, placing its bytes in the module, each command run, the
// browser's SHA-1, the ZIP of the files. Patched in from outside before the job; the site holds
// no such hook. Steps that end never say so when the worker is ended during them.
async function traceWorker(worker, steps) {
  worker.on('console', (message) => {
    const said = /^bench (start|end) (.*)$/.exec(message.text());
    if (said !== null) {
      steps.push({at: performance.now(), start: said[1] === 'start', step: said[2]});
    }
  });
  await worker.evaluate(() => {
    const say = (what) => console.debug(`bench ${what}`);
    const wrap = (owner, name, label) => {
      const original = owner[name];
      owner[name] = function(...args) {
        const step = label(this, ...args);
        if (step === null) {
          return original.apply(this, args);
        }
        say(`start ${step}`);
        let result;
        try {
          result = original.apply(this, args);
        } finally {
          if (!(result instanceof Promise)) {
            say(`end ${step}`);
          }
        }
        return result instanceof Promise ? result.finally(() => say(`end ${step}`)) : result;
      };
    };
    const kLarge = 1 << 20;
    wrap(Blob.prototype, 'arrayBuffer',
         (blob) => (blob.size >= kLarge ? 'reading the file' : null));
    if (self.placeImage === undefined) {
      // The digester.
      wrap(self, 'sha1Of', () => 'digester: the SHA-1');
      return;
    }
    wrap(self, 'placeImage',
         (_, module, bytes) => (bytes.length >= kLarge ? 'placing it in the module' : null));
    wrap(self, 'runCommand', (_, module, entry) => entry);
    // Where the build asks the browser for the SHA-1 (where d88info's own gives none).
    if (self.sha1Of !== undefined) {
      wrap(self, 'sha1Of', () => 'waiting for the SHA-1');
    }
    wrap(self.fflate, 'zipSync', () => 'zipSync');
  });
}

// The step of `steps` under way at `at`: the last one started and not ended by then.
function stepAt(steps, at) {
  const open = [];
  for (const {at: when, start, step} of steps) {
    if (when > at) {
      break;
    }
    if (start) {
      open.push(step);
    } else {
      open.splice(open.lastIndexOf(step), 1);
    }
  }
  return open.at(-1) ?? 'between steps';
}

// The steps of the worker that Escape is pressed in, in turn: the long ones.
const kLongSteps = ['reading the file', 'placing it in the module', 'WebReport',
                    'waiting for the SHA-1'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function programReady(page) {
  await page.waitForFunction(() => document.body.dataset.program === 'ready', null,
                             {timeout: 60000});
}

function watch(page) {
  return page.evaluate(() => ({...window.benchWatch}));
}

// Chooses `file` in the image input, waits until the work is done, and gives its length and the
// steps it showed, each with the time it was first shown (from the choice, in ms).
async function wholeJob(page, file) {
  await page.evaluate(() => {
    window.benchSteps = [];
    const text = document.getElementById('status-text');
    window.benchStepObserver?.disconnect();
    window.benchStepObserver = new MutationObserver(() => {
      const step = text.textContent.replace(/ \(\d+ of \d+\)/, '');
      if (window.benchSteps.at(-1)?.step !== step) {
        window.benchSteps.push({step, at: performance.now() - window.benchWatch.changeAt});
      }
    });
    window.benchStepObserver.observe(text, {childList: true, characterData: true, subtree: true});
  });
  await page.setInputFiles('#image-input', file);
  await page.waitForFunction(() => window.benchWatch.doneAt !== 0, null, {timeout: 300000});
  const {changeAt, doneAt} = await watch(page);
  const steps = await page.evaluate(() => window.benchSteps);
  return {took: doneAt - changeAt, steps};
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const ms = (value) => (Number.isNaN(value) ? '-' : value.toFixed(1)).padStart(9);

// ---- Escape on a 1 GiB job --------------------------------------------------------------------

// The page's worker of the moment and its digester, ready, their steps traced into `steps`
// (each once).
const traced = new WeakMap();
async function readyWorkers(page, steps) {
  await programReady(page);
  const newest = (name) => page.workers().findLast((each) => each.url().endsWith(`/${name}`));
  // A build of the site before the digester has none.
  const workers = [newest('worker.js'), newest('digest-worker.js')].filter(Boolean);
  for (const worker of workers) {
    if (!traced.has(worker)) {
      traced.set(worker, {steps});
      await traceWorker(worker, {push: (step) => traced.get(worker).steps.push(step)});
    }
    traced.get(worker).steps = steps;
  }
  return workers;
}

async function escapeRounds(page, image) {
  console.log(`Escape on a 1 GiB job: ${path.basename(image)}, ${kGiB.toLocaleString('en-US')} ` +
              `bytes, ${rounds} rounds`);
  // To its end once, so that the file is in the system's cache as in the rounds; stopped at once,
  // so that a fresh worker takes the job as in the rounds; then to its end again, measured.
  await readyWorkers(page, []);
  await wholeJob(page, image);
  await readyWorkers(page, []);
  await page.setInputFiles('#image-input', image);
  await page.keyboard.press('Escape');
  let steps = [];
  await readyWorkers(page, steps);
  const chosen = performance.now();
  const whole = await wholeJob(page, image);
  console.log(`The whole job, not stopped: ${(whole.took / 1000).toFixed(2)} s; the page's steps ` +
              'and the workers\', from the choice:');
  const timeline = [
    ...whole.steps.map(({step, at}) => ({at, text: `page: ${step}`})),
    ...steps.map(({at, start, step}) => ({at: at - chosen,
                                          text: `worker: ${start ? 'starts' : 'ends'} ${step}`})),
  ].sort((x, y) => x.at - y.at);
  // The steps that Escape is pressed in, in turn, each at a moment further into it from one
  // turn to the next, by the length it had in the whole job; those of the build that the job
  // took.
  const targets = kLongSteps.map((name) => {
    const begun = steps.find(({start, step}) => start && step === name);
    const done = steps.find(({start, step}) => !start && step === name);
    return {name, length: begun && done ? done.at - begun.at : null};
  }).filter((target) => target.length !== null);
  const turns = Math.ceil(rounds / targets.length);
  for (const {at, text} of timeline) {
    console.log(`  ${(at / 1000).toFixed(2).padStart(6)} s  ${text}`);
  }
  console.log('');
  console.log('round  key at ms  the step at the key          note ms  frame ms  worker ms  ' +
              'digester ms  late messages');
  const rows = [];
  for (let i = 0; i < rounds; ++i) {
    steps = [];
    const ended = (await readyWorkers(page, steps)).map((worker) => new Promise(
        (resolve) => worker.once('close', () => resolve(performance.now()))));
    const target = targets[i % targets.length];
    const into = target.length * (Math.floor(i / targets.length) + 0.5) / turns;
    await page.setInputFiles('#image-input', image);
    let begun;
    while ((begun = steps.find(({start, step}) => start && step === target.name)) === undefined) {
      await sleep(2);
    }
    await sleep(Math.max(0, begun.at + into - performance.now()));
    const pressed = performance.now();
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.benchWatch.noteFrameAt !== 0 ||
                                         window.benchWatch.keyStep === '(no job)',
                               null, {timeout: 60000});
    const seen = await watch(page);
    if (seen.keyStep === '(no job)') {
      console.log(`${String(i + 1).padStart(5)}  the job had ended before the key: left out`);
      continue;
    }
    const endedAt = await Promise.all(
        ended.map((closed) => Promise.race([closed, sleep(60000).then(() => NaN)])));
    endedAt.push(NaN);
    const row = {at: seen.keyAt - seen.changeAt, step: stepAt(steps, pressed),
                 note: seen.noteAt - seen.keyAt, frame: seen.noteFrameAt - seen.keyAt,
                 ended: endedAt[0] - pressed, digester: endedAt[1] - pressed};
    // Messages that the ended worker might still send arrive now or never.
    await sleep(200);
    row.late = (await watch(page)).lateMessages;
    rows.push(row);
    console.log(`${String(i + 1).padStart(5)} ${ms(row.at)}  ${row.step.padEnd(26)}` +
                `${ms(row.note)} ${ms(row.frame)}  ${ms(row.ended)}    ${ms(row.digester)}` +
                `${String(row.late).padStart(15)}`);
  }
  if (rows.length > 0) {
    for (const [name, pick] of [['median', median], ['max', (v) => Math.max(...v)]]) {
      const of = (key) => {
        const values = rows.map((row) => row[key]).filter((value) => !Number.isNaN(value));
        return ms(values.length === 0 ? NaN : pick(values));
      };
      console.log(`${name.padStart(44)}${of('note')} ${of('frame')}  ${of('ended')}    ` +
                  `${of('digester')}`);
    }
  }
  console.log('note: from the key\'s event to "Stopped" on the page; frame: to the next frame ' +
              'after it;\nworker, digester: from the key pressed to the browser\'s word that ' +
              'the job\'s worker, its\ndigester, has ended; late messages: those that came ' +
              'from either after the page ended it.');
}

// ---- A software list --------------------------------------------------------------------------

// Chooses `list` beside the image chosen last; the time from the choice to the report, and
// what the report says of the list.
async function listRound(page, list) {
  await page.setInputFiles('#list-input', list);
  await page.waitForFunction(() => window.benchWatch.doneAt !== 0, null, {timeout: 300000});
  const {changeAt, doneAt} = await watch(page);
  const said = await page.evaluate(() => [...document.querySelectorAll('.known, .image-note')]
                                              .map((node) => node.textContent).join(' '));
  return {took: doneAt - changeAt, said};
}

async function listRounds(page, sample, lists) {
  await programReady(page);
  await wholeJob(page, sample);
  const kinds = [
    {name: 'small list, read', file: lists.small, expect: /^Known dump: bench\/sample/, times: []},
    {name: '318 MB list, refused', file: lists.huge, expect: /larger than 268,435,456 bytes/,
     times: []},
    {name: '250 MB list, read', file: lists.large, expect: /^Not in the software list given/,
     times: [], most: kLargeListRounds},
  ];
  for (let i = 0; i < rounds; ++i) {
    for (const kind of kinds) {
      if (kind.most !== undefined && i >= kind.most) {
        continue;
      }
      const {took, said} = await listRound(page, kind.file);
      if (!kind.expect.test(said)) {
        throw new Error(`${kind.name}: the page said "${said}"`);
      }
      kind.times.push(took);
    }
  }
  const small = median(kinds[0].times);
  console.log(`A software list chosen beside ${path.basename(sample)}: from the choice to the ` +
              `report, ${rounds} rounds (the 250 MB list ${Math.min(rounds, kLargeListRounds)})`);
  console.log('list                      bytes        median ms   max ms  median / small list');
  for (const kind of kinds) {
    console.log(`${kind.name.padEnd(24)}  ${fs.statSync(kind.file).size.toLocaleString('en-US')
        .padStart(11)}  ${ms(median(kind.times))} ${ms(Math.max(...kind.times))} ` +
                `${(median(kind.times) / small).toFixed(2).padStart(10)}`);
  }
}

// ---- The run ----------------------------------------------------------------------------------

const server = await startServer(() => siteDir);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  console.log(`${browser.version()}, ${(await import('node:os')).cpus().length} cores`);
  const page = await browser.newPage();
  await page.addInitScript(watchPage);
  await page.goto(origin + '/');
  const image = path.join(workDir, 'gib.d88');
  writeGiBImage(image);
  await escapeRounds(page, image);
  fs.rmSync(image);
  console.log('');
  const sample = path.join(siteDir, 'sample.d88');
  await listRounds(page, sample, writeLists(sample));
} finally {
  await browser.close();
  server.close();
}
