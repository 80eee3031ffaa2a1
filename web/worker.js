// The page's worker: runs d88info's JSON report and tasvek's cut on each image of
// the files it is given, in the WebAssembly build of the two commands, off the page's main
// thread. A file that d88info's report calls a ZIP or gzip file is opened with fflate and
// each of its members is an image of its own. An image is written into the module's in-memory file system, tasvek cuts into an empty
// directory of it, and the files it leaves there (and a ZIP of them) go back to the page. One
// worker serves one choice of files; the page starts a fresh one for the next, so nothing of
// an earlier image is left in the module.
'use strict';

const kImagePath = '/image.d88';
const kCutDirectory = '/cut';
// The largest file the page reads, and the most that the members of one archive may unpack
// to: far above any floppy image, and below what a browser tab can hold twice over.
const kReadLimit = 1024 * 1024 * 1024;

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

// The program's files, each named when it cannot be had: the page says which one is missing.
async function loadProgram() {
  for (const script of ['fflate.js', 'tasvek.js']) {
    try {
      importScripts(script);
    } catch (error) {
      throw new Error(`${script} cannot be loaded (${error.message})`);
    }
  }
  let response;
  try {
    response = await fetch('tasvek.wasm');
  } catch (error) {
    throw new Error(`tasvek.wasm cannot be loaded (${error.message})`);
  }
  if (!response.ok) {
    throw new Error(`tasvek.wasm cannot be loaded (HTTP ${response.status})`);
  }
  const wasmBinary = await response.arrayBuffer();
  return createTasvekModule({
    wasmBinary,
    stdout: (byte) => standardOutput.push(byte),
    stderr: (byte) => standardError.push(byte),
  });
}

const modulePromise = loadProgram();

// Runs one exported command on the image; returns its status and what it printed.
function runCommand(module, entry) {
  standardOutput = new ByteSink();
  standardError = new ByteSink();
  const status = module.ccall(entry, 'number', ['string'], [kImagePath]);
  return {status, output: standardOutput.text(), errors: standardError.text()};
}

// tasvek in an empty directory; returns the files it left, in the order of its table.
function cutFiles(module) {
  const fs = module.FS;
  fs.mkdir(kCutDirectory);
  fs.chdir(kCutDirectory);
  const run = runCommand(module, 'WebCut');
  fs.chdir('/');
  const files = [];
  for (const name of ['PROG', 'OP', 'CAST']) {
    const path = kCutDirectory + '/' + name;
    if (fs.analyzePath(path).exists) {
      files.push({name, bytes: fs.readFile(path)});
      fs.unlink(path);
    }
  }
  fs.rmdir(kCutDirectory);
  return {status: run.status, errors: run.errors, files};
}

function progress(jobId, step, name) {
  self.postMessage({type: 'progress', jobId, step, name});
}

// d88info's JSON report on the bytes, which stay in the module's file system for the cut:
// its status, what it said on standard error, and the document, or null when it gave none
// that parses.
function reportOn(module, bytes) {
  // The module's file system takes the bytes as they are, without a copy.
  module.FS.writeFile(kImagePath, bytes, {canOwn: true});
  const run = runCommand(module, 'WebReport');
  let document = null;
  try {
    document = run.status === 0 ? JSON.parse(run.output) : null;
  } catch (error) {
    document = null;
  }
  return {status: run.status, errors: run.errors, document};
}

// The SHA-1 of the bytes in lowercase hex, as software lists write it; null where the browser
// gives no digests (a page not served from https or from this machine).
async function sha1Of(bytes) {
  if (!self.crypto || !self.crypto.subtle) {
    return null;
  }
  const digest = new Uint8Array(await self.crypto.subtle.digest('SHA-1', bytes));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The files tasvek cuts from the image whose report `report` is (the image still in the
// module's file system), with Save all's ZIP of them.
async function examineImage(module, jobId, name, bytes, report, transfers) {
  const sha1 = await sha1Of(bytes);
  progress(jobId, 'cutting', name);
  const cut = cutFiles(module);
  module.FS.unlink(kImagePath);
  let zip = null;
  if (cut.files.length > 0) {
    const members = {};
    for (const file of cut.files) {
      members[file.name] = file.bytes;
    }
    zip = self.fflate.zipSync(members).buffer;
    transfers.push(zip);
  }
  const files = cut.files.map((file) => {
    const buffer = file.bytes.buffer.slice(file.bytes.byteOffset,
                                           file.bytes.byteOffset + file.bytes.length);
    transfers.push(buffer);
    return {name: file.name, bytes: buffer};
  });
  return {name, size: bytes.length, sha1, report,
          cut: {status: cut.status, errors: cut.errors, files}, zip};
}

// The archives that the page opens, by d88info's name for them, each with how its members
// are had.
const kOpenedArchives = {
  zip: (fileName, bytes) => zipMembers(bytes),
  gzip: gzipMembers,
};

// The members of a ZIP archive, each unpacked to no more than its declared size (so a
// member that claims little and unpacks to much costs no more than it claims); directories
// left out, and members past the read limit only named.
function zipMembers(bytes) {
  const tooLarge = [];
  let total = 0;
  const unpacked = self.fflate.unzipSync(bytes, {
    filter: (member) => {
      if (member.name.endsWith('/')) {
        return false;
      }
      if (member.originalSize > kReadLimit - total) {
        tooLarge.push(member.name);
        return false;
      }
      total += member.originalSize;
      return true;
    },
  });
  return {members: Object.entries(unpacked).map(([name, data]) => ({name, bytes: data})),
          tooLarge};
}

// The one file of a gzip file, named as the gzip file less its ".gz"; unpacking stops at the
// read limit.
function gzipMembers(fileName, bytes) {
  const chunks = [];
  let total = 0;
  let tooLarge = false;
  const gunzip = new self.fflate.Gunzip((chunk) => {
    total += chunk.length;
    if (total > kReadLimit) {
      tooLarge = true;
      throw new Error('too large');
    }
    chunks.push(chunk);
  });
  const name = /\.gz$/i.test(fileName) && fileName.length > 3 ? fileName.slice(0, -3) : fileName;
  try {
    gunzip.push(bytes, true);
  } catch (error) {
    if (!tooLarge) {
      throw error;
    }
    return {members: [], tooLarge: [name]};
  }
  const data = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    data.set(chunk, at);
    at += chunk.length;
  }
  return {members: [{name, bytes: data}], tooLarge: []};
}

// One file as the user gave it: refused when too large or unreadable, else its images.
async function examineSource(module, jobId, file, transfers) {
  const source = {name: file.name, size: file.size, container: null, images: [],
                  tooLargeMembers: [], failure: null};
  if (file.size > kReadLimit) {
    source.failure = {kind: 'too_large', limit: kReadLimit};
    return source;
  }
  progress(jobId, 'reading', file.name);
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    source.failure = error.name === 'NotReadableError'
                         ? {kind: 'unreadable', message: error.message}
                         : {kind: 'too_large', limit: kReadLimit};
    return source;
  }
  progress(jobId, 'reporting', file.name);
  const report = reportOn(module, bytes);
  const document = report.document;
  const open = document !== null && document.format === 'not_d88'
                   ? kOpenedArchives[document.container]
                   : undefined;
  if (open === undefined) {
    source.images.push(await examineImage(module, jobId, file.name, bytes, report, transfers));
    return source;
  }
  module.FS.unlink(kImagePath);
  source.container = document.container;
  let members;
  try {
    ({members, tooLarge: source.tooLargeMembers} = open(file.name, bytes));
  } catch (error) {
    source.failure = {kind: 'broken_archive', message: String(error && error.message || error)};
    return source;
  }
  for (const member of members) {
    progress(jobId, 'reporting', member.name);
    const memberReport = reportOn(module, member.bytes);
    source.images.push(await examineImage(module, jobId, member.name, member.bytes, memberReport,
                                          transfers));
  }
  return source;
}

async function examine(jobId, files) {
  const module = await modulePromise;
  const sources = [];
  const transfers = [];
  for (const file of files) {
    sources.push(await examineSource(module, jobId, file, transfers));
  }
  self.postMessage({type: 'result', jobId, sources}, transfers);
}

self.onmessage = (event) => {
  const {jobId, files} = event.data;
  examine(jobId, files).catch((error) => {
    self.postMessage({type: 'failure', jobId, message: String(error && error.message || error)});
  });
};

modulePromise.then(
    (module) => self.postMessage({type: 'ready', version: module.ccall('WebVersion', 'string')}),
    (error) => self.postMessage(
        {type: 'startup_failure', message: String(error && error.message || error)}));
