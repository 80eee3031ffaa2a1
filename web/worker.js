// The page's worker: runs d88info's JSON report and tasvek's cut on one image, in
// the WebAssembly build of the two commands, off the page's main thread. The image is written
// into the module's in-memory file system, tasvek cuts into an empty directory of it, and the
// files it leaves there are what goes back to the page. One worker serves one image; the page
// starts a fresh one for the next, so nothing of an earlier image is left in the module.
'use strict';

importScripts('tasvek.js');

const kImagePath = '/image.d88';
const kCutDirectory = '/cut';

// What a command writes to standard output or error, byte by byte.
class ByteSink {
  constructor() {
    this.bytes = new Uint8Array(1 << 12);
    this.length = 0;
  }

  push(byte) {
    if (byte === null || byte === undefined) {
      return;
    }
    if (this.length === this.bytes.length) {
      const grown = new Uint8Array(this.bytes.length * 2);
      grown.set(this.bytes);
      this.bytes = grown;
    }
    this.bytes[this.length++] = byte;
  }

  text() {
    return new TextDecoder().decode(this.bytes.subarray(0, this.length));
  }
}

let standardOutput = new ByteSink();
let standardError = new ByteSink();

const modulePromise = createTasvekModule({
  stdout: (byte) => standardOutput.push(byte),
  stderr: (byte) => standardError.push(byte),
});

// Runs one exported command on the image; returns its status and what it printed.
function runCommand(module, entry) {
  standardOutput = new ByteSink();
  standardError = new ByteSink();
  const status = module.ccall(entry, 'number', ['string'], [kImagePath]);
  return {status, output: standardOutput.text(), errors: standardError.text()};
}

// tasvek in an empty directory; returns the files it left, in the order it wrote them.
function cutFiles(module) {
  const fs = module.FS;
  fs.mkdir(kCutDirectory);
  fs.chdir(kCutDirectory);
  const run = runCommand(module, 'WebCut');
  fs.chdir('/');
  const files = [];
  for (const name of fs.readdir(kCutDirectory)) {
    if (name === '.' || name === '..') {
      continue;
    }
    const path = kCutDirectory + '/' + name;
    const data = fs.readFile(path);
    files.push({name, bytes: data.buffer.slice(data.byteOffset, data.byteOffset + data.length)});
    fs.unlink(path);
  }
  fs.rmdir(kCutDirectory);
  return {status: run.status, errors: run.errors, files};
}

function progress(step) {
  self.postMessage({type: 'progress', step});
}

// d88info's JSON report, or null when it gave none that parses.
function parseReport(run) {
  try {
    return run.status === 0 ? JSON.parse(run.output) : null;
  } catch (error) {
    return null;
  }
}

async function examine(file) {
  const module = await modulePromise;
  progress('reading');
  const bytes = new Uint8Array(await file.arrayBuffer());
  // The module's file system takes the bytes as they are, without a copy.
  module.FS.writeFile(kImagePath, bytes, {canOwn: true});
  progress('reporting');
  const run = runCommand(module, 'WebReport');
  const report = {
    status: run.status,
    errors: run.errors,
    document: parseReport(run),
  };
  progress('cutting');
  const cut = cutFiles(module);
  module.FS.unlink(kImagePath);
  self.postMessage({type: 'result', size: bytes.length, report, cut},
                   cut.files.map((entry) => entry.bytes));
}

self.onmessage = (event) => {
  examine(event.data.file).catch((error) => {
    self.postMessage({type: 'failure', message: String(error && error.message || error)});
  });
};

modulePromise.then(
    (module) => self.postMessage({type: 'ready', version: module.ccall('WebVersion', 'string')}),
    (error) => self.postMessage({type: 'failure', message: String(error && error.message || error)}));
