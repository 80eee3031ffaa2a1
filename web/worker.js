// The page's worker: runs d88info's JSON report and tasvek's cut on each image of the files it is
// given, and d88put on the files put back, in the WebAssembly build of the commands, off the page's
// main thread. A file that d88info takes for an archive (ZIP, tar, 7z, LHA, RAR, CAB, or a gzip,
// bzip2, xz, zstd, lz4 or lzop file) is walked by d88info's own archive reader, libarchive and its
// codecs built in, and each of its members is an image of its own; a damaged member is named with
// d88info's words, never reported. The limits are d88info's: a member of up to 16 MiB, and a budget
// of bytes unpacked and members looked at for the whole archive. An image is copied into the
// module's memory, where d88info and tasvek read it; tasvek cuts into an empty directory of the
// module's in-memory file system, and the files it leaves there (and a ZIP of them) go back to the
// page. The worker serves the page for the whole visit; each job frees the image and removes what
// tasvek wrote, so nothing of an earlier image is left in the module.
'use strict';

// The build of the site this worker belongs to (scripts/build-web writes its digest here, and in
// the page): the page starts no worker of another build.
const kBuild = '@SITE_DIGEST@';
// The name that d88info's report gives the image (a file of that name once held it).
const kImageName = '/image.d88';
const kCutDirectory = '/cut';
const kListDirectory = '/lists';
// Where a CP/M layout file given for d88fs --cpm-def is copied, under its own name: the
// module's working folder while d88fs runs, so that d88fs names it as it was given.
const kLayoutDirectory = '/cpm-def';
// The largest file the page reads: far above any floppy image or archive of them, and below
// what a browser tab can hold twice over.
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
// Both, in the order written, as a terminal shows them.
let standardLog = new ByteSink();
// The images of the report on the page that files were cut from, by the id the page puts
// files back into: the bytes of each as it was read, none above what d88put reads. Dropped
// when the report goes.
let keptImages = new Map();
let putCount = 0;
// The CP/M layout of the report on the page as d88fs takes --cpm-def, FILE:NAME with FILE its
// copy in kLayoutDirectory, or '' for none; and that copy's path. Kept for put by name while the
// report stays, dropped when it goes.
let cpmDef = '';
let layoutPath = null;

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
    stdout: (byte) => {
      standardOutput.push(byte);
      standardLog.push(byte);
    },
    stderr: (byte) => {
      standardError.push(byte);
      standardLog.push(byte);
    },
  });
}

const modulePromise = loadProgram();

// d88info's limits on archives, from its own build.
function archiveLimits(module) {
  return {
    memberBytes: module.ccall('WebMemberLimit', 'number'),
    archiveBytes: module.ccall('WebArchiveByteBudget', 'number'),
    archiveMembers: module.ccall('WebArchiveMemberBudget', 'number'),
  };
}

// The limits of d88put on its image and of d88info on a software list, from their build: the
// page keeps to them before it holds or reads anything.
function pageLimits(module) {
  return {
    putImageBytes: module.ccall('WebPutImageLimit', 'number'),
    listBytes: module.ccall('WebListLimit', 'number'),
  };
}

// A name as the commands show it, escaped by their own code: `bytes` as stored, or the UTF-8
// of `name`.
function escapedName(module, name, bytes = new TextEncoder().encode(name)) {
  const placed = placeImage(module, bytes);
  try {
    return module.ccall('WebEscapedName', 'string', ['number', 'number'],
                        [placed.address, placed.size]);
  } finally {
    freeImage(module, placed);
  }
}

// Runs one exported command on the image; returns its status and what it printed.
function runCommand(module, entry, ...args) {
  standardOutput = new ByteSink();
  standardError = new ByteSink();
  standardLog = new ByteSink();
  const types = args.map((arg) => (typeof arg === 'number' ? 'number' : 'string'));
  const status = module.ccall(entry, 'number', types, args);
  return {status, output: standardOutput.text(), errors: standardError.text(),
          log: standardLog.text()};
}

// The bytes copied into the module's memory, where d88info and tasvek read them: their address
// and size, for freeImage. An empty file takes no room.
function placeImage(module, bytes) {
  const address = bytes.length === 0 ? 0 : module._malloc(bytes.length);
  if (bytes.length > 0 && address === 0) {
    throw new Error(`${bytes.length.toLocaleString('en-US')} bytes do not fit in the ` +
                    'memory of the page\'s program');
  }
  // The module's view of its memory is taken anew: the allocation may have grown it.
  module.HEAPU8.set(bytes, address);
  return {address, size: bytes.length};
}

function freeImage(module, image) {
  module._free(image.address);
}

// tasvek on the image placed in the module's memory, in an empty directory; returns the files
// it left, in the order of its table.
function cutFiles(module, image) {
  const fs = module.FS;
  fs.mkdir(kCutDirectory);
  fs.chdir(kCutDirectory);
  const run = runCommand(module, 'WebCut', image.address, image.size);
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

// The job's progress: the step, the name worked on, and which image of how many (as far as
// they are known: an archive counts as one until it is opened, and members past its budget
// are not counted); `image` once the file or member is known to be an image of its own, not
// an archive.
function progress(job, step, name, image = false) {
  self.postMessage({type: 'progress', jobId: job.id, step, name, index: job.index,
                    total: job.total, image});
}

// d88info's JSON report on the image placed in the module's memory: its status, what it said on
// standard error, and the document, or null when it gave none that parses.
function reportOn(module, image) {
  const run = runCommand(module, 'WebReport', kImageName, image.address, image.size);
  let document = null;
  try {
    document = run.status === 0 ? JSON.parse(run.output) : null;
  } catch (error) {
    document = null;
  }
  return {status: run.status, errors: run.errors, document};
}

// The layout file given with the job ({file, name}, or null) copied into the module's file
// system, where d88fs reads it as it reads --cpm-def's FILE: no more of it than one byte past
// what d88fs reads, so that a larger file costs no more and is refused in d88fs's words.
async function placeLayout(module, layout) {
  dropLayout(module);
  if (layout === null) {
    return;
  }
  const limit = module.ccall('WebCpmDefLimit', 'number');
  const bytes = new Uint8Array(await layout.file.slice(0, limit + 1).arrayBuffer());
  module.FS.mkdir(kLayoutDirectory);
  layoutPath = `${kLayoutDirectory}/${layout.file.name}`;
  module.FS.writeFile(layoutPath, bytes);
  // Always with the colon, NAME empty for the file's first block: a colon in the file's own
  // name is then never taken for the one before NAME.
  cpmDef = `${layout.file.name}:${layout.name}`;
}

function dropLayout(module) {
  if (layoutPath !== null) {
    const fs = module.FS;
    if (fs.analyzePath(layoutPath).exists) {
      fs.unlink(layoutPath);
    }
    fs.rmdir(kLayoutDirectory);
  }
  layoutPath = null;
  cpmDef = '';
}

// d88fs's entry `entry` run with the layout's folder as the working one, where it reads
// --cpm-def's FILE.
function runWithLayout(module, entry, ...args) {
  const fs = module.FS;
  if (layoutPath !== null) {
    fs.chdir(kLayoutDirectory);
  }
  try {
    return runCommand(module, entry, ...args);
  } finally {
    fs.chdir('/');
  }
}

// File `index` of the disk that WebFsList mounted, `file` its object in the listing: as
// `d88fs get` writes it, with the path it writes it as, or why it writes none.
function fileSystemFile(module, file, index, transfers) {
  const got = runCommand(module, 'WebFsGet', index);
  const entry = {index, path: file.path, size: file.size, type: file.type, bytes: null,
                 localPath: null, errors: got.errors};
  if (got.status === 0) {
    const address = module.ccall('WebFsFile', 'number');
    const size = module.ccall('WebFsFileSize', 'number');
    entry.bytes = ownBuffer(module.HEAPU8.subarray(address, address + size), transfers);
    entry.localPath = module.ccall('WebFsLocalPath', 'string');
  }
  module.ccall('WebFsDropFile', null, [], []);
  return entry;
}

// Each disk's file system by d88fs's own code, for a D88 image placed in the module's memory as
// `image`, named `name` as given: the disk's listing as `d88fs ls --json NAME` prints it, its
// file system in d88info's words, and each file (no directory) as `d88fs get` writes it, with
// the path it writes it as, or why it writes none.
function fileSystems(module, name, image, document, transfers) {
  if (document === null || document.format !== 'd88') {
    return [];
  }
  return document.disks.filter((disk) => disk.header_read).map((disk) => {
    const run = runWithLayout(module, 'WebFsList', name, image.address, image.size, disk.index,
                              cpmDef);
    const text = module.ccall('WebFsVolumeText', 'string');
    let listing = null;
    try {
      listing = JSON.parse(run.output);
    } catch (error) {
      listing = null;
    }
    const files = [];
    try {
      if (listing !== null && listing.file_system.kind !== null) {
        listing.files.forEach((file, index) => {
          if (file.type !== 'dir') {
            files.push(fileSystemFile(module, file, index, transfers));
          }
        });
      }
    } finally {
      // The disk read the image in place: it lets go of it before the image is freed.
      module.ccall('WebFsDrop', null, [], []);
    }
    return {disk: disk.index, text, status: run.status, json: run.output, errors: run.errors,
            listing, files};
  });
}

// The byte as get writes a byte it does not write as itself: %XX, two upper-case hex digits.
function escapedByte(character) {
  return `%${character.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`;
}

// The name a file is saved by alone: its `path` with each / as %2F, as get writes a / within a
// name, and a first ".", " " or "~" and a last "." or " " as %XX too, which browsers drop or
// change in a download's name (".A" and "A." would both be saved as "A"). get writes every
// "%" of a name as %25, so the names stay as distinct as the paths.
function savedName(path) {
  return path.replaceAll('/', '%2F').replace(/^[. ~]/, escapedByte).replace(/[. ]$/, escapedByte);
}

// Where each file that get writes of the disks' file systems goes: `memberPath`, its path in
// Save all under `files/`, a folder for each disk where there are several, then the path d88fs
// get writes it as; and `savedName`, the name it is saved by alone, made of that path. So no
// two files of an image are saved by one name, whatever their folders, user areas or disks.
function nameFileSystemFiles(disks) {
  for (const disk of disks) {
    for (const file of disk.files) {
      if (file.bytes !== null) {
        file.memberPath = `${disks.length > 1 ? `disk${disk.disk}/` : ''}${file.localPath}`;
        file.savedName = savedName(file.memberPath);
      }
    }
  }
}

// The members that Save all gives the files of the disks' file systems, each under `files/`
// by its path there.
function fileSystemMembers(disks) {
  const members = [];
  for (const disk of disks) {
    for (const file of disk.files) {
      if (file.bytes !== null) {
        members.push([`files/${file.memberPath}`, new Uint8Array(file.bytes)]);
      }
    }
  }
  return members;
}

// Whether Save all has anything of the image: files cut, or files of its disks' file systems.
function hasFiles(image) {
  return image.cut.files.length > 0 ||
         image.fileSystems.some((disk) => disk.files.some((file) => file.bytes !== null));
}

// A copy of the bytes in a buffer of their own, to hand to the page.
function ownBuffer(bytes, transfers) {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  transfers.push(buffer);
  return buffer;
}

// Lets the tasks waiting run, a Stop's among them, before the next long step: a worker is ended
// only between its tasks, and a job's steps would otherwise follow each other in one.
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Runs `use` on the bytes placed in the module's memory, and frees them once it is done.
async function withPlacedImage(module, bytes, use) {
  const image = placeImage(module, bytes);
  try {
    await nextTask();
    return await use(image);
  } finally {
    freeImage(module, image);
  }
}

// The files tasvek cuts from the bytes, placed in the module's memory as `image`, whose report
// `report` is, with Save all's ZIP of them; `name`: {raw, shown}, the name as given and as the
// commands show it.
async function examineImage(module, job, name, bytes, image, report) {
  const document = report.document;
  // Only a D88 image is cut: of any other file tasvek writes nothing.
  let cut = {status: 0, errors: '', files: []};
  if (document !== null && document.format === 'd88') {
    progress(job, 'cutting', name.shown, true);
    cut = cutFiles(module, image);
  } else {
    progress(job, 'reporting', name.shown, true);
  }
  const disks = fileSystems(module, name.raw, image, document, job.transfers);
  nameFileSystemFiles(disks);
  const diskMembers = fileSystemMembers(disks);
  let zip = null;
  if (cut.files.length > 0 || diskMembers.length > 0) {
    zip = self.fflate.zipSync(Object.fromEntries([
      ...cut.files.map((file) => [file.name, file.bytes]), ...diskMembers]));
    job.transfers.push(zip.buffer);
  }
  const files = cut.files.map((file) => ({name: file.name,
                                          bytes: ownBuffer(file.bytes, job.transfers)}));
  // An image larger than d88put reads is not held: put-back refuses it as d88put would.
  let putId;
  let putTooLarge = false;
  // Held too for putting files back by name into a disk with a file system.
  const byName = disks.some((disk) => disk.listing !== null &&
                                      disk.listing.file_system.kind !== null);
  if (files.length > 0 || byName) {
    putTooLarge = bytes.length > job.putImageBytes;
    if (!putTooLarge) {
      putId = ++putCount;
      keptImages.set(putId, bytes);
    }
  }
  // The roms of the list given that match a D88 image, by the digests d88info computes of it:
  // nothing else is checked against a software list.
  const known = job.list !== null && job.list.error === null && document !== null &&
                        document.format === 'd88'
                    ? JSON.parse(module.ccall('WebFindKnown', 'string', ['number', 'number'],
                                              [image.address, image.size]))
                    : null;
  return {name: name.shown, rawName: name.raw, size: bytes.length, report, known,
          putId, putTooLarge, putLimit: job.putImageBytes,
          cut: {status: cut.status, errors: cut.errors, files}, fileSystems: disks,
          zip: zip && zip.buffer};
}

// ---- Archives -------------------------------------------------------------------------------

// What an archive's walk has found beside its images: members that are no image are told by
// their reports; these are the members over the limits and the damaged ones.
function newArchiveListing() {
  return {overLimit: [], damaged: []};
}

// The members of the archive that WebArchiveWalk has walked, as d88info's own reader found
// them: `walk.counted(n)` for the members to be looked at, `walk.next()` before each,
// `walk.take(name, bytes, image, shown)` for each unpacked one, its bytes placed in the
// module's memory; members past the limits and damaged ones go to `listing`, each damaged one
// with d88info's own words. Returns why the archive could not be read to its end, or ''.
async function walkMembers(module, count, listing, walk) {
  const unpacked = [];
  for (let i = 0; i < count; ++i) {
    const address = module.ccall('WebMemberName', 'number', ['number'], [i]);
    const size = module.ccall('WebMemberNameSize', 'number', ['number'], [i]);
    const raw = module.HEAPU8.slice(address, address + size);
    const name = new TextDecoder().decode(raw);
    const shown = escapedName(module, name, raw);
    const fate = module.ccall('WebMemberFate', 'number', ['number'], [i]);
    if (fate === 1) {
      listing.overLimit.push(shown);
    } else if (fate === 2) {
      listing.damaged.push({name: shown,
                            reason: module.ccall('WebMemberWhy', 'string', ['number'], [i])});
    } else {
      unpacked.push({index: i, name, shown});
    }
  }
  walk.counted(unpacked.length);
  for (const member of unpacked) {
    walk.next();
    const address = module.ccall('WebMemberBytes', 'number', ['number'], [member.index]);
    const size = module.ccall('WebMemberSize', 'number', ['number'], [member.index]);
    const bytes = module.HEAPU8.slice(address, address + size);
    await walk.take(member.name, bytes, {address: size === 0 ? 0 : address, size}, member.shown);
  }
  return module.ccall('WebWalkError', 'string');
}

// ---- The files as given ---------------------------------------------------------------------

// One file as the user gave it: refused when too large or unreadable, else its images.
async function examineSource(module, job, file, folder) {
  const source = {name: escapedName(module, file.name), size: file.size, container: null,
                  images: [], overLimitMembers: [], damagedMembers: [], limits: null, stopped: false,
                  failure: null};
  if (folder) {
    source.failure = {kind: 'folder'};
    return source;
  }
  if (file.size > kReadLimit) {
    source.failure = {kind: 'too_large', limit: kReadLimit};
    return source;
  }
  progress(job, 'reading', source.name);
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    source.failure = error.name === 'NotReadableError'
                         ? {kind: 'unreadable', message: error.message}
                         : {kind: 'too_large', limit: kReadLimit};
    return source;
  }
  progress(job, 'reporting', source.name);
  // An image is examined while its bytes are in the module's memory; an archive is walked by
  // d88info's own reader, which holds its members, and its bytes are freed before they are
  // examined one by one.
  const count = await withPlacedImage(module, bytes, async (image) => {
    const members = module.ccall('WebArchiveWalk', 'number', ['string', 'number', 'number'],
                                 [file.name, image.address, image.size]);
    if (members < 0) {
      source.images.push(await examineImage(module, job, {raw: file.name, shown: source.name},
                                            bytes, image, reportOn(module, image)));
    }
    return members;
  });
  if (count < 0) {
    return source;
  }
  source.container = module.ccall('WebWalkContainer', 'string');
  source.limits = archiveLimits(module);
  const listing = newArchiveListing();
  // The archive counted as one image so far: its members take its place.
  let first = true;
  try {
    const error = await walkMembers(module, count, listing, {
      counted: (members) => {
        job.total += members - 1;
      },
      next: () => {
        job.index += first ? 0 : 1;
        first = false;
      },
      take: async (name, data, image, shown) => {
        progress(job, 'reporting', shown);
        source.images.push(await examineImage(module, job, {raw: name, shown}, data, image,
                                              reportOn(module, image)));
      },
    });
    if (error !== '') {
      source.failure = {kind: 'broken_archive', message: error};
    }
    source.stopped = module.ccall('WebWalkStopped', 'number') === 1;
  } finally {
    module.ccall('WebDropWalk', null, [], []);
  }
  source.overLimitMembers = listing.overLimit;
  source.damagedMembers = listing.damaged;
  return source;
}

// The name of each image's folder in the ZIP of all images: the image's name less its
// directories and extension, made unique by a number where two images share one.
function folderNames(images) {
  const used = new Set();
  return images.map((image) => {
    const last = image.rawName.slice(image.rawName.lastIndexOf('/') + 1);
    const dot = last.lastIndexOf('.');
    const base = (dot > 0 ? last.slice(0, dot) : last) || 'image';
    let name = base;
    for (let n = 2; used.has(name); ++n) {
      name = `${base}-${n}`;
    }
    used.add(name);
    return name;
  });
}

// Save all over several images: one ZIP with a folder for each image that gave files, the
// files inside under tasvek's names and those of its disks' file systems under files/; null
// for fewer than two such images.
function zipOfAll(sources, job) {
  const images = sources.flatMap((source) => source.images).filter(hasFiles);
  const folders = folderNames(images);
  images.forEach((image, i) => {
    image.folder = folders[i];
  });
  if (images.length < 2) {
    return null;
  }
  const members = {};
  for (const image of images) {
    for (const file of image.cut.files) {
      members[`${image.folder}/${file.name}`] = new Uint8Array(file.bytes);
    }
    for (const [path, bytes] of fileSystemMembers(image.fileSystems)) {
      members[`${image.folder}/${path}`] = bytes;
    }
  }
  const all = self.fflate.zipSync(members);
  job.transfers.push(all.buffer);
  return all.buffer;
}

// The software list `file`, read by d88info's own reader (expat) with its limits from a copy in
// the module's file system: {name, error}, error d88info's words when it cannot be read.
async function loadList(module, job, file) {
  progress(job, 'listing', file.name);
  const fs = module.FS;
  const path = `${kListDirectory}/${file.name}`;
  fs.mkdir(kListDirectory);
  try {
    fs.writeFile(path, new Uint8Array(await file.arrayBuffer()));
    const read = module.ccall('WebLoadList', 'number', ['string', 'number'], [path, 0]) === 1;
    const name = module.ccall('WebListName', 'string');
    return {name: read ? name.replace(`${kListDirectory}/`, '') : file.name,
            error: read ? null : module.ccall('WebListError', 'string')};
  } finally {
    if (fs.analyzePath(path).exists) {
      fs.unlink(path);
    }
    fs.rmdir(kListDirectory);
  }
}

async function examine(jobId, files, folders, listFile, layout) {
  const module = await modulePromise;
  keptImages = new Map();
  await placeLayout(module, layout);
  const sources = [];
  const job = {id: jobId, index: 0, total: files.length, transfers: [], module,
               putImageBytes: pageLimits(module).putImageBytes, list: null};
  try {
    if (listFile) {
      job.list = await loadList(module, job, listFile);
    }
    for (const [i, file] of files.entries()) {
      ++job.index;
      sources.push(await examineSource(module, job, file, folders?.[i] === true));
    }
  } finally {
    module.ccall('WebDropList', null, [], []);
  }
  // The ZIP is made before the buffers go to the page.
  const all = zipOfAll(sources, job);
  self.postMessage({type: 'result', jobId, sources, all, list: job.list}, job.transfers);
}

// d88put on the image kept as `putId`, with `files` ({name, file}: PROG, OP or CAST) beside
// it, as one would run it in the folder where tasvek cut them: IMAGE.d88 and the copy
// IMAGE-put.d88 named after the image's folder. The image and the files are copied into the
// module's memory, where d88put reads them and leaves the copy. Returns d88put's status and
// what it printed, and the copy's bytes when it made one.
async function putBack(module, {putId, folder, files, force}) {
  const image = keptImages.get(putId);
  if (image === undefined) {
    throw new Error('the image is no longer held: choose it again');
  }
  const imageName = `${folder}.d88`;
  const outputName = `${folder}-put.d88`;
  const given = [];
  for (const {name, file} of files) {
    given.push({name, bytes: new Uint8Array(await file.arrayBuffer())});
  }
  const placed = [];
  let run;
  try {
    const placedImage = placeImage(module, image);
    placed.push(placedImage);
    for (const {name, bytes} of given) {
      const file = placeImage(module, bytes);
      placed.push(file);
      module.ccall('WebGivePutFile', null, ['string', 'number', 'number'],
                   [name, file.address, file.size]);
    }
    run = runCommand(module, 'WebPut', imageName, placedImage.address, placedImage.size,
                     outputName, force ? 1 : 0);
    run.bytes = null;
    if (run.status === 0) {
      const address = module.ccall('WebPutCopy', 'number');
      run.bytes = module.HEAPU8.slice(address, address + module.ccall('WebPutCopySize', 'number'))
          .buffer;
    }
  } finally {
    module.ccall('WebDropPut', null, [], []);
    for (const bytes of placed) {
      freeImage(module, bytes);
    }
  }
  return {...run, name: outputName};
}

// d88fs put --disk DISK on the image kept as `putId`, with `files` put under their names, as one
// would run it in the image's folder: IMAGE.d88 and the copy IMAGE-put.d88 named after it.
// Each file's modification time goes with it (FAT records it), and the report's CP/M layout as
// --cpm-def. Returns put's status and what it printed, and the copy's bytes when it made one.
async function putByName(module, {putId, folder, disk, files}) {
  const image = keptImages.get(putId);
  if (image === undefined) {
    throw new Error('the image is no longer held: choose it again');
  }
  const outputName = `${folder}-put.d88`;
  const given = [];
  for (const file of files) {
    given.push({name: file.name, modified: Math.floor(file.lastModified / 1000),
                bytes: new Uint8Array(await file.arrayBuffer())});
  }
  const placed = [];
  let run;
  try {
    const placedImage = placeImage(module, image);
    placed.push(placedImage);
    for (const {name, modified, bytes} of given) {
      const file = placeImage(module, bytes);
      placed.push(file);
      module.ccall('WebFsGivePutFile', null, ['string', 'number', 'number', 'number'],
                   [name, file.address, file.size, modified]);
    }
    run = runWithLayout(module, 'WebFsPut', `${folder}.d88`, placedImage.address,
                        placedImage.size, disk, cpmDef, outputName);
    run.bytes = null;
    if (run.status === 0) {
      const address = module.ccall('WebFsPutCopy', 'number');
      run.bytes = module.HEAPU8
                      .slice(address, address + module.ccall('WebFsPutCopySize', 'number'))
                      .buffer;
    }
  } finally {
    module.ccall('WebFsDropPut', null, [], []);
    for (const bytes of placed) {
      freeImage(module, bytes);
    }
  }
  return {...run, name: outputName};
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'drop') {
    // The report is gone: so are the images it could put files back into, and its layout.
    keptImages = new Map();
    modulePromise.then(dropLayout, () => {});
    return;
  }
  if (message.type === 'put' || message.type === 'fs_put') {
    modulePromise.then((module) => (message.type === 'put' ? putBack : putByName)(module, message))
        .then((run) => self.postMessage({type: 'put_result', putRequest: message.putRequest, ...run},
                                         run.bytes === null ? [] : [run.bytes]))
        .catch((error) => self.postMessage({type: 'put_result', putRequest: message.putRequest,
                                            failure: String(error && error.message || error)}));
    return;
  }
  const {jobId, files, folders, list, layout} = message;
  examine(jobId, files, folders, list, layout ?? null).catch((error) => {
    self.postMessage({type: 'failure', jobId, message: String(error && error.message || error)});
  });
};

modulePromise.then(
    (module) => self.postMessage({type: 'ready', build: kBuild, limits: pageLimits(module)}),
    (error) => self.postMessage(
        {type: 'startup_failure', message: String(error && error.message || error)}));
