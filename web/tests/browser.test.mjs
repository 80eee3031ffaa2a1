// The browser page in headless Chromium, served from 127.0.0.1 by a server of the test's own:
// images chosen through the file input and dropped on the page, the same file chosen again
// after it changed, ZIP and gzip files, files that are not D88 images, the report's text and
// colours, the notes of real images, known dumps of a software list, the files offered for
// download (one by one and in Save all's ZIP) against the files the native tasvek writes, what
// the accessibility tree says (and axe-core), a hostile image, a page that cannot work, the
// verdicts in the title and the announcement, put-back's names and drop target, the images
// held, a new build of the site, the files of disks' file systems against the native d88fs,
// and requests and errors of the page. ZIP fixtures are made
// and Save all's ZIP is read by the system's zip and unzip, gzip fixtures by Node's zlib.
//
// Settings (all optional): TASVEK_SITE_DIR, the built site (build-web/site); TASVEK_NATIVE_DIR,
// a native build tree with tasvek and sample.d88 (build); TASVEK_SCREENSHOT_DIR, where the
// screenshots go (the site's parent); CHROMIUM, the browser (chromium on PATH).
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {findChromium, startServer} from './site_server.mjs';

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

// The sample with only a data CRC error on track 3 R 5, inside PROG's run.
function flaggedImage() {
  const bytes = Buffer.from(sampleImage);
  bytes[recordHeaderOffset(3, 5) + 8] = 0xB0;
  return bytes;
}

// The sample under the disk name "ゲーム" in Shift_JIS bytes.
function japaneseNamedImage() {
  const bytes = Buffer.from(sampleImage);
  bytes.fill(0, 0, 17);
  Buffer.from([0x83, 0x51, 0x81, 0x5B, 0x83, 0x80]).copy(bytes, 0);
  return bytes;
}

// Every double-byte code of code page 932's lead rows, 81-9F and E0-FC, with each trail byte,
// 40-7E and 80-FC, eight codes a 16-byte disk name; then the single bytes 5C, 7E and A1-DF,
// sixteen a name: 1,415 disks, each a header alone, in images of 64 disks (the most one holds).
function codePageImages() {
  const range = (from, to) => Array.from({length: to - from + 1}, (_, i) => from + i);
  const codes = [];
  for (const lead of [...range(0x81, 0x9F), ...range(0xE0, 0xFC)]) {
    for (const trail of [...range(0x40, 0x7E), ...range(0x80, 0xFC)]) {
      codes.push(lead, trail);
    }
  }
  const bytes = [...codes, 0x5C, 0x7E, ...range(0xA1, 0xDF)];
  const disks = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const header = Buffer.alloc(688);
    Buffer.from(bytes.slice(at, at + 16)).copy(header, 0);
    header.writeUInt32LE(688, 0x1C);
    disks.push(header);
  }
  const images = [];
  for (let at = 0; at < disks.length; at += 64) {
    images.push(Buffer.concat(disks.slice(at, at + 64)));
  }
  return images;
}

// The first bytes of a PNG image, then enough of nothing to fill a disk header and more.
function pngFile() {
  const bytes = Buffer.alloc(2048);
  Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 0x49, 0x48, 0x44,
               0x52]).copy(bytes, 0);
  return bytes;
}

// 4096 bytes that look like nothing: a SHA-1 chain, the same in every run.
function noiseFile() {
  const blocks = [crypto.createHash('sha1').update('noise').digest()];
  while (blocks.length < 205) {
    blocks.push(crypto.createHash('sha1').update(blocks[blocks.length - 1]).digest());
  }
  return Buffer.concat(blocks).subarray(0, 4096);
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

// 17 MiB, past the 16 MiB that an archive member may hold: the sample, then zeros.
function bigImage() {
  return Buffer.concat([sampleImage, Buffer.alloc(17 * 1024 * 1024 - sampleImage.length)]);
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

// A ZIP of the files at `paths`, made by the system's zip, without their directories.
function zipOf(name, paths) {
  const file = path.join(workDir, name);
  fs.rmSync(file, {force: true});
  execFileSync('zip', ['-q', '-j', '-X', file, ...paths]);
  return file;
}

// The members of the ZIP at `file` as the system's unzip reads them, in their order.
function unzipped(file) {
  const names = execFileSync('unzip', ['-Z1', file], {encoding: 'utf8'}).trim().split('\n');
  return new Map(names.map((name) => [name, execFileSync('unzip', ['-p', file, name],
                                                          {maxBuffer: 1 << 26})]));
}

function sha1sum(file) {
  return execFileSync('sha1sum', [file], {encoding: 'utf8'}).split(' ')[0];
}

// ---- Disks with a file system ------------------------------------------------------------

// A D88 disk of the raw sectors `raw`, track by track (C, then H), R 1 up, each of 128 << n
// bytes; the media type byte `media` (0x00 2D, 0x20 2HD).
function d88OfRaw(raw, {cylinders, heads, sectors, n, media, name}) {
  const size = 128 << n;
  const records = [];
  const offsets = [];
  let at = 688;
  for (let c = 0; c < cylinders; ++c) {
    for (let h = 0; h < heads; ++h) {
      offsets.push(at);
      for (let r = 1; r <= sectors; ++r) {
        const record = Buffer.alloc(16 + size);
        record.set([c, h, r, n]);
        record.writeUInt16LE(sectors, 4);
        record.writeUInt16LE(size, 14);
        const from = ((c * heads + h) * sectors + (r - 1)) * size;
        raw.copy(record, 16, from, from + size);
        records.push(record);
        at += record.length;
      }
    }
  }
  const header = Buffer.alloc(688);
  header.write(name, 0, 'latin1');
  header[0x1B] = media;
  header.writeUInt32LE(at, 0x1C);
  offsets.forEach((offset, track) => header.writeUInt32LE(offset, 0x20 + 4 * track));
  return Buffer.concat([header, ...records]);
}

// A 2HD FAT12 disk of 80 x 2 x 18 x 512 made by mtools (mformat, mmd, mcopy): the `folders`
// and `files`, by default three files at the root, one of them empty, and one in a
// subdirectory; null without mtools. Each of `renamed`, [a directory entry's name as mcopy
// wrote it, its bytes instead], gives a file a name in Shift_JIS bytes that mtools does not
// write.
function fatDisk({
  folders = ['SAVE'],
  files = {'README.TXT': Buffer.from('Insert disk B.\r\n'),
           'MAIN.EXE': crypto.createHash('sha256').update('main').digest().toString('hex')
                           .repeat(700),
           'EMPTY.DAT': Buffer.alloc(0), 'SAVE/SLOT1.DAT': Buffer.alloc(1500, 0x5A)},
  renamed = [],
} = {}) {
  const tools = ['mformat', 'mmd', 'mcopy'];
  if (tools.some((tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0)) {
    return null;
  }
  const dir = fs.mkdtempSync(path.join(workDir, 'fat-'));
  const raw = path.join(dir, 'raw.img');
  fs.writeFileSync(raw, Buffer.alloc(80 * 2 * 18 * 512));
  const env = {...process.env, MTOOLS_SKIP_CHECK: '1', MTOOLS_NO_VFAT: '1'};
  const run = (tool, args) => execFileSync(tool, ['-i', raw, ...args], {env, stdio: 'ignore'});
  run('mformat', ['-f', '1440', '-v', 'GAMEDATA', '::']);
  for (const folder of folders) {
    run('mmd', [`::${folder}`]);
  }
  for (const [name, bytes] of Object.entries(files)) {
    const local = path.join(dir, 'file');
    fs.writeFileSync(local, bytes);
    run('mcopy', [local, `::${name}`]);
  }
  const disk = fs.readFileSync(raw);
  for (const [written, bytes] of renamed) {
    const at = disk.indexOf(Buffer.from(written, 'latin1'));
    assert.notEqual(at, -1, written);
    bytes.copy(disk, at);
  }
  return d88OfRaw(disk, {cylinders: 80, heads: 2, sectors: 18, n: 2, media: 0x20, name: 'FAT'});
}

// An N88-BASIC 2D disk (40 x 2 x 16 x 256) built from bytes: the system track at track index
// 37 (C 18 H 1) with its directory in sectors 1-12, the ID sector 13 and the three FAT copies
// in 14-16 (0xFF free, 0xFE reserved: clusters 74 and 75, the system track); cluster c on
// track c / 2, sectors 1-8 when c is even, 9-16 when odd. GAME.BAS: clusters 10 then 13,
// 3 sectors of the last used (0xC3): 11 sectors, 2,816 bytes; a katakana name in JIS X 0201.
function n88Disk() {
  const raw = Buffer.alloc(80 * 16 * 256, 0xE5);
  const sector = (track, r) => raw.subarray((track * 16 + r - 1) * 256, (track * 16 + r) * 256);
  for (let r = 1; r <= 16; ++r) {
    sector(37, r).fill(0xFF);
  }
  sector(37, 13).write('ID SECTOR', 0, 'latin1');
  const setFat = (cluster, code) => [14, 15, 16].forEach((r) => {
    sector(37, r)[cluster] = code;
  });
  setFat(74, 0xFE);
  setFat(75, 0xFE);
  const entries = [
    {name: Buffer.from('GAME  BAS', 'latin1'), attribute: 0x80, chain: [10, 13], last: 0xC3},
    // ｹﾞｰﾑ  (0xB9 0xDE 0xB0 0xD1), no extension, an ASCII file of one sector.
    {name: Buffer.from([0xB9, 0xDE, 0xB0, 0xD1, 0x20, 0x20, 0x20, 0x20, 0x20]), attribute: 0x00,
     chain: [20], last: 0xC1},
  ];
  entries.forEach(({name, attribute, chain, last}, i) => {
    const entry = sector(37, 1).subarray(i * 16, i * 16 + 16);
    name.copy(entry, 0);
    entry[9] = attribute;
    entry[10] = chain[0];
    chain.forEach((cluster, at) => {
      setFat(cluster, at + 1 === chain.length ? last : chain[at + 1]);
      for (let s = 0; s < 8; ++s) {
        sector(cluster >> 1, (cluster % 2) * 8 + 1 + s).fill(0x41 + ((cluster + s) % 26));
      }
    });
  });
  return d88OfRaw(raw, {cylinders: 40, heads: 2, sectors: 16, n: 1, media: 0x00, name: 'N88'});
}

// An X1 Hu-BASIC 2D disk (40 x 2 x 16 x 256) built from bytes: the FAT in track 0 sector 15
// (a byte a cluster: 0x00 free, the next cluster, 0x80 + the last sector used ending a chain;
// clusters 0 and 1 the file system's, 0x01 0x8F; 80 and up 0x8F), the directory in track 1
// sectors 1-16 (0xFF its end); cluster c is the 16 sectors of track index c. Entries of 32
// bytes: the mode (0x01 binary, 0x04 ASCII, 0x80 a subdirectory), the name (13 bytes) and
// extension (3), a space for no password, the size, load and exec addresses (low first), the
// date (BCD but the month) and the first cluster at 0x1D-0x1F (high, low, middle). With
// `broken`, BROKEN's chain holds 4,096 of its 9,000 bytes: get writes no such file, and put
// writes on no disk with a fault.
function huDisk({broken = false} = {}) {
  const raw = Buffer.alloc(80 * 16 * 256, 0xE5);
  const sector = (track, r) => raw.subarray((track * 16 + r - 1) * 256, (track * 16 + r) * 256);
  const fat = sector(0, 15);
  fat.fill(0x00);
  fat[0] = 0x01;
  fat[1] = 0x8F;
  fat.fill(0x8F, 80);
  for (let r = 1; r <= 16; ++r) {
    sector(1, r).fill(0xFF);
  }
  const entryBytes = ({mode, name, ext = '', size, chain, load = 0, exec = 0}) => {
    const entry = Buffer.alloc(32);
    entry[0] = mode;
    Buffer.concat([name, Buffer.alloc(13 - name.length, 0x20)]).copy(entry, 1);
    entry.write(ext.padEnd(3, ' ') + ' ', 14, 'latin1');
    entry.writeUInt16LE(size, 0x12);
    entry.writeUInt16LE(load, 0x14);
    entry.writeUInt16LE(exec, 0x16);
    // 1986-05-21 13:45, a Wednesday.
    entry.set([0x86, 0x53, 0x21, 0x13, 0x45], 0x18);
    entry.set([0x00, chain[0] & 0x7F, chain[0] >> 7], 0x1D);
    return entry;
  };
  // The chain in the FAT, its clusters filled with bytes of their own, the last with `last`
  // sectors used.
  const writeChain = (chain, last) => chain.forEach((cluster, at) => {
    fat[cluster] = at + 1 === chain.length ? 0x80 + last - 1 : chain[at + 1];
    for (let r = 1; r <= 16; ++r) {
      sector(cluster, r).fill(0x30 + (cluster * 16 + r) % 64).write(`c${cluster} r${r}`, 0);
    }
  });
  const latin = (text) => Buffer.from(text, 'latin1');
  const root = [
    // ｹﾞｰﾑ.BIN (0xB9 0xDE 0xB0 0xD1) of 5,000 bytes, its chain not in one run: 4 sectors of
    // the last cluster used.
    {mode: 0x01, name: Buffer.from([0xB9, 0xDE, 0xB0, 0xD1]), ext: 'BIN', size: 5000,
     chain: [2, 5], last: 4, load: 0x3000, exec: 0x3010},
    {mode: 0x04, name: latin('README'), size: 300, chain: [3], last: 2},
    {mode: 0x01, name: latin('EMPTY'), ext: 'BIN', size: 0, chain: [4], last: 1},
    // An ASCII file saved with size 0 runs to its chain's end: 3 sectors, 768 bytes.
    {mode: 0x04, name: latin('LOG'), size: 0, chain: [6], last: 3},
    // A * that get writes as %2A.
    {mode: 0x01, name: latin('A*B'), ext: 'DAT', size: 10, chain: [7], last: 1},
    // A subdirectory, one cluster of entries: its README has the root's README's name.
    {mode: 0x80, name: latin('SUB'), size: 0, chain: [8], last: 16},
    // Names whose first or last byte a browser drops or changes in a download's name.
    {mode: 0x01, name: latin('.PROFILE'), size: 5, chain: [11], last: 1},
    {mode: 0x01, name: latin('~TMP.'), size: 6, chain: [12], last: 1},
    ...(broken ? [{mode: 0x01, name: latin('BROKEN'), size: 9000, chain: [10], last: 16}] : []),
  ];
  const inSub = [{mode: 0x04, name: latin('README'), size: 20, chain: [9], last: 1}];
  root.forEach((file, i) => entryBytes(file).copy(sector(1, 1 + (i >> 3)), (i % 8) * 32));
  for (let r = 1; r <= 16; ++r) {
    sector(8, r).fill(0xFF);
  }
  inSub.forEach((file, i) => entryBytes(file).copy(sector(8, 1), i * 32));
  for (const file of [...root, ...inSub]) {
    if (file.mode !== 0x80) {
      writeChain(file.chain, file.last);
    } else {
      fat[file.chain[0]] = 0x8F;
    }
  }
  return d88OfRaw(raw, {cylinders: 40, heads: 2, sectors: 16, n: 1, media: 0x00, name: 'HU'});
}

// The diskdef x1test of cpmDisk's layout, with `systemTracks` system tracks.
function cpmDiskdef(systemTracks) {
  return 'diskdef x1test\n  seclen 256\n  tracks 80\n  sectrk 16\n  blocksize 2048\n' +
         `  maxdir 64\n  skew 0\n  boottrk ${systemTracks}\n  os 2.2\nend\n`;
}

// An X1turbo CP/M 2D disk made by cpmtools (mkfs.cpm, cpmcp) on the layout that d88fs finds by
// itself (x1turbo-2d: 80 tracks of 16 x 256, 2,048-byte blocks, 64 entries, 4 system tracks):
// HELLO.TXT in user areas 0 and 3, an empty file, and names that get writes with %XX; null
// without cpmtools. With 2 `systemTracks`, a layout d88fs has not built in, which it reads
// only with --cpm-def.
function cpmDisk({systemTracks = 4} = {}) {
  if (['mkfs.cpm', 'cpmcp'].some(
          (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0)) {
    return null;
  }
  const dir = fs.mkdtempSync(path.join(workDir, 'cpm-'));
  // cpmtools reads the layout from ./diskdefs.
  fs.writeFileSync(path.join(dir, 'diskdefs'), cpmDiskdef(systemTracks));
  const run = (tool, args) => execFileSync(tool, ['-f', 'x1test', ...args],
                                           {cwd: dir, stdio: 'ignore'});
  run('mkfs.cpm', ['disk.img']);
  const files = {'0:hello.txt': Buffer.from('Hello.\r\n\x1A'), '0:empty.dat': Buffer.alloc(0),
                 '3:hello.txt': Buffer.alloc(3000, 0x33), '0:a%b.bin': Buffer.alloc(2100, 0x25),
                 '0:a"b|c.bin': Buffer.alloc(129, 0x7C)};
  for (const [name, bytes] of Object.entries(files)) {
    fs.writeFileSync(path.join(dir, 'file'), bytes);
    run('cpmcp', ['disk.img', 'file', name]);
  }
  // mkfs.cpm writes only as far as the directory: the rest of the disk as a format leaves it.
  const raw = Buffer.alloc(80 * 16 * 256, 0xE5);
  fs.readFileSync(path.join(dir, 'disk.img')).copy(raw);
  return d88OfRaw(raw, {cylinders: 40, heads: 2, sectors: 16, n: 1, media: 0x00, name: 'CPM'});
}

// A diskdefs file of cpmtools for the page's layout choice and d88fs --cpm-def, in the
// images' folder: another layout first, so that only the NAME asked for reads cpmDisk's disk
// of 2 system tracks.
function writeDiskdefs(name = 'diskdefs') {
  return writeImage(name, '# Two layouts: the first is not the disk\'s.\n' +
                              cpmDiskdef(3).replace('x1test', 'x1other') + cpmDiskdef(2));
}

// What the native d88fs gives for disk `disk` of `image` (run in its folder, so that its name
// is the page's, and so --cpm-def's FILE where `cpmDef` gives one): the listing of `ls --json`,
// its status and messages, and the files that `get` writes, by their paths under -C DIR.
function nativeFs(image, disk, cpmDef = null) {
  const d88fs = path.join(nativeDir, 'd88fs', 'd88fs');
  const cwd = path.dirname(image);
  const layout = cpmDef === null ? [] : ['--cpm-def', cpmDef];
  const ls = spawnSync(d88fs, ['ls', '--json', ...layout, '--disk', String(disk),
                               path.basename(image)], {cwd, encoding: 'utf8'});
  const dir = fs.mkdtempSync(path.join(workDir, 'get-'));
  spawnSync(d88fs, ['get', ...layout, '--disk', String(disk), '-C', dir, path.basename(image)],
            {cwd});
  const files = new Map();
  const walk = (folder, prefix) => {
    for (const name of fs.readdirSync(folder).sort()) {
      const at = path.join(folder, name);
      if (fs.statSync(at).isDirectory()) {
        walk(at, `${prefix}${name}/`);
      } else {
        files.set(prefix + name, fs.readFileSync(at));
      }
    }
  };
  walk(dir, '');
  return {json: ls.stdout, status: ls.status, errors: ls.stderr,
          listing: ls.stdout === '' ? null : JSON.parse(ls.stdout), files};
}

// The files of the ZIP at `file` by their names as stored (UTF-8, as Save all flags them),
// through its central directory, each unpacked by Node's zlib, which checks nothing here: the
// bytes are compared with the native ones. (Debian's unzip gives names that are not ASCII
// back in another form than it matches them.)
function zipFiles(file) {
  const zip = fs.readFileSync(file);
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4B, 0x05, 0x06]));
  const files = new Map();
  let at = zip.readUInt32LE(end + 16);
  for (let i = 0; i < zip.readUInt16LE(end + 10); ++i) {
    assert.equal(zip.readUInt32LE(at), 0x02014B50);
    const method = zip.readUInt16LE(at + 10);
    const packed = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    const local = zip.readUInt32LE(at + 42);
    const data = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const bytes = zip.subarray(data, data + packed);
    if (!name.endsWith('/')) {
      files.set(name, method === 0 ? Buffer.from(bytes) : zlib.inflateRawSync(bytes));
    }
    at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  }
  return files;
}

// The file-system sections of the report: the line on the kind and the table's rows.
async function shownFileSystems() {
  return page.locator('#report .file-system').evaluateAll((all) => all.map((box) => ({
    kind: box.querySelector('.fs-kind').textContent,
    // Each row's name (its link's text, or the name alone), size and type.
    rows: [...box.querySelectorAll('tbody tr')].map(
        (row) => [row.cells[0].firstChild.textContent, row.cells[1].textContent,
                  row.cells[2].textContent]),
    unsaved: [...box.querySelectorAll('.fs-unsaved')].map((note) => note.textContent),
    savedAs: box.querySelector('.fs-saved-as')?.textContent ?? null,
  })));
}

// ---- Hostile archives ---------------------------------------------------------------------

// The ZIP at `file` with the member `name` changed in its local header (at `local`, from the
// header's start) and in its central directory entry (at `central`) by `patch(bytes, at)`.
// The layouts' offsets: CRC-32 at 14 and 16, uncompressed size at 22 and 24, the name at 30
// and 46.
function patchedZip(file, name, patch) {
  const bytes = Buffer.from(fs.readFileSync(file));
  const named = (at, nameAt) => bytes.toString('latin1', at + nameAt, at + nameAt + name.length) ===
                                name;
  let patched = 0;
  for (let at = 0; at + 4 <= bytes.length; ++at) {
    const signature = bytes.readUInt32LE(at);
    if (signature === 0x04034B50 && named(at, 30)) {
      patch(bytes, at + 14, at + 22);
      ++patched;
    } else if (signature === 0x02014B50 && named(at, 46)) {
      patch(bytes, at + 16, at + 24);
      ++patched;
    }
  }
  assert.equal(patched, 2, `${name} in ${file}`);
  return bytes;
}

const flipCrc = (bytes, crcAt) => {
  bytes[crcAt] ^= 0x01;
};
const claimSize = (size) => (bytes, crcAt, sizeAt) => bytes.writeUInt32LE(size, sizeAt);

// The hostile archives, each with the member that is damaged, why in d88info's own words (the
// page walks archives with d88info's reader), the images still reported and the files still
// offered.
function hostileArchives() {
  const sample = writeImage('sample.d88', sampleImage);
  const damaged = writeImage('damaged.d88', damagedImage());
  const big = writeImage('big.d88', bigImage());
  const pair = zipOf('pair-source.zip', [sample, damaged]);
  const gzipped = zlib.gzipSync(sampleImage);
  const badCrcGzip = Buffer.from(gzipped);
  badCrcGzip[badCrcGzip.length - 8] ^= 0x01;
  const lyingGzip = Buffer.from(gzipped);
  lyingGzip.writeUInt32LE(1000, lyingGzip.length - 4);
  return [
    {name: 'bad-crc.zip', bytes: patchedZip(pair, 'sample.d88', flipCrc), member: 'sample.d88',
     reason: 'ZIP bad CRC: 0x4f9b723f should be 0x4f9b723e', reported: ['bad-crc.zip: damaged.d88'],
     offered: 2},
    {name: 'lying.zip', bytes: patchedZip(zipOf('lying-source.zip', [big, damaged]), 'big.d88',
                                          claimSize(1000)),
     member: 'big.d88', reason: 'it unpacks to more than the 1000 bytes its header declares',
     reported: ['lying.zip: damaged.d88'], offered: 2},
    {name: 'short.zip', bytes: patchedZip(pair, 'sample.d88', claimSize(348848 + 1)),
     member: 'sample.d88',
     reason: 'ZIP uncompressed data is wrong size (read 348848, expected 348849)',
     reported: ['short.zip: damaged.d88'], offered: 2},
    // With no sound member, the gzip file itself is reported, as a file that holds none.
    {name: 'bad-crc.d88.gz', bytes: badCrcGzip, member: 'bad-crc.d88',
     reason: 'the gzip data are damaged: incorrect data check',
     reported: ['bad-crc.d88.gz'], offered: 0},
    {name: 'lying.d88.gz', bytes: lyingGzip, member: 'lying.d88',
     reason: 'the gzip data are damaged: incorrect length check',
     reported: ['lying.d88.gz'], offered: 0},
  ];
}

// The archives of the cases where the page once read archives with code of its own, or with
// fewer of libarchive's codecs than d88info has, and its verdict drifted from d88info's, each
// with the members that both report, the members that are no D88 image, the damaged ones by
// name and d88info's words, the ones past the limits, why the archive cannot be read to its end
// (or null), and d88info's status: 1 for a damaged member or an archive read short.
function driftArchives() {
  const dir = fs.mkdtempSync(path.join(workDir, 'drift-'));
  const sample = path.join(dir, 'sample.d88');
  fs.writeFileSync(sample, sampleImage);
  const game = path.join(dir, 'game.d88');
  fs.writeFileSync(game, sampleImage);
  const readme = path.join(dir, 'AAAREADME.txt');
  fs.writeFileSync(readme, 'Read me.\n');
  // zip stores no "../": the name is spelt so in both headers afterwards.
  const unsafe = fs.readFileSync(zipOf('unsafe-source.zip', [game, readme]));
  for (let at = unsafe.indexOf('AAAREADME.txt'); at >= 0;
       at = unsafe.indexOf('AAAREADME.txt', at + 1)) {
    unsafe.write('../', at, 'latin1');
  }
  const tar = (name, options) => {
    execFileSync('tar', [...options.split(' '), path.join(dir, name), '-C', dir, 'sample.d88']);
    return fs.readFileSync(path.join(dir, name));
  };
  // Stored, with a second member larger than the first: the cut falls inside the second.
  const noise = path.join(dir, 'noise.bin');
  fs.writeFileSync(noise, Buffer.alloc(800000, 0x5A));
  const wholeFile = path.join(dir, 'whole.zip');
  execFileSync('zip', ['-q', '-j', '-X', '-0', wholeFile, sample, noise]);
  const whole = fs.readFileSync(wholeFile);
  // The central directory's uncompressed size alone changed (at 24 from its entry's start).
  const disagreeing = Buffer.from(fs.readFileSync(zipOf('agreeing.zip', [sample])));
  disagreeing.writeUInt32LE(348848 + 512, disagreeing.lastIndexOf(
      Buffer.from([0x50, 0x4B, 0x01, 0x02])) + 24);
  const text = path.join(dir, 'readme.txt');
  fs.writeFileSync(text, 'Read me.\n');
  // sample.d88 encrypted, by `encrypt` into the ZIP at `file`, and game.d88 beside it as it is.
  const encrypted = (name, encrypt) => {
    const file = path.join(dir, name);
    encrypt(file);
    execFileSync('zip', ['-q', '-j', '-X', file, game]);
    return fs.readFileSync(file);
  };
  const kPassphrase = 'tasvek';
  const aes = encrypted('aes.zip', (file) => execFileSync('bsdtar', [
    '--format', 'zip', '--options', 'zip:encryption=aes256', '--passphrase', kPassphrase, '-cf',
    file, '-C', dir, 'sample.d88']));
  const traditional = encrypted('traditional.zip', (file) => execFileSync('zip', [
    '-q', '-j', '-X', '-P', kPassphrase, file, sample]));
  const none = {notD88: [], damaged: [], overLimit: [], unread: null, status: 0};
  return [
    {...none, name: 'unsafe.zip', bytes: unsafe, reported: ['game.d88'],
     notD88: ['../README.txt']},
    {...none, name: 'sample.tar', bytes: tar('sample.tar', '-cf'), reported: ['sample.d88']},
    {...none, name: 'sample.tar.gz', bytes: tar('sample.tar.gz', '-czf'), reported: ['sample.d88']},
    // Each codec of d88info's libarchive, built into the page's: lz4 and lzo were once left
    // out, and the page took such a file for one that is no D88 image.
    {...none, name: 'sample.tar.bz2', bytes: tar('sample.tar.bz2', '-cjf'),
     reported: ['sample.d88']},
    {...none, name: 'sample.tar.xz', bytes: tar('sample.tar.xz', '-cJf'), reported: ['sample.d88']},
    {...none, name: 'sample.tar.zst', bytes: tar('sample.tar.zst', '--zstd -cf'),
     reported: ['sample.d88']},
    {...none, name: 'sample.tar.lz4', bytes: tar('sample.tar.lz4', '-I lz4 -cf'),
     reported: ['sample.d88']},
    {...none, name: 'sample.d88.lzo', bytes: execFileSync('lzop', ['-c', sample]),
     reported: ['sample.d88']},
    // d88info takes no xar for an archive (nor does the page, whose libarchive has the reader).
    {...none, name: 'sample.xar',
     bytes: execFileSync('bsdtar', ['--format', 'xar', '-cf', '-', '-C', dir, 'sample.d88']),
     reported: []},
    // An encrypted member, AES (libarchive decrypts it with nettle) or the traditional kind
    // (with no library): damaged to both, in libarchive's words, for d88info gives no
    // passphrase; the walk goes on to the next member.
    {...none, name: 'aes.zip', bytes: aes, reported: ['game.d88'],
     damaged: ['sample.d88: Passphrase required for this entry'], status: 1},
    {...none, name: 'traditional.zip', bytes: traditional, reported: ['game.d88'],
     damaged: ['sample.d88: Passphrase required for this entry'], status: 1},
    {...none, name: 'joined.d88.gz',
     bytes: Buffer.concat([zlib.gzipSync(sampleImage.subarray(0, 1000)),
                           zlib.gzipSync(sampleImage.subarray(1000))]),
     reported: ['joined.d88']},
    {...none, name: 'trailing.d88.gz',
     bytes: Buffer.concat([zlib.gzipSync(sampleImage), Buffer.from('bytes after the trailer')]),
     reported: ['trailing.d88']},
    {...none, name: 'disagreeing.zip', bytes: disagreeing, reported: ['sample.d88']},
    {...none, name: 'cut.zip', bytes: whole.subarray(0, Math.floor(whole.length / 2)),
     reported: ['sample.d88'], unread: 'Truncated ZIP file data', status: 1},
    {...none, name: 'text.zip', bytes: fs.readFileSync(zipOf('text.zip', [text])), reported: [],
     notD88: ['readme.txt']},
  ];
}

// d88info's verdict on `file` (named `name` in the table): the members it reports, those that
// are no D88 image, the damaged ones with why, those past the limits, why it cannot read the
// archive to its end, and its status.
function nativeVerdict(file, name) {
  const run = spawnSync(path.join(nativeDir, 'info', 'd88info'), [file], {encoding: 'latin1'});
  const lines = run.stdout.split('\n');
  const notD88 = lines.find((line) => line.startsWith(`${file}: not D88: `));
  const overLimit = lines.find((line) => line.startsWith(`${file}: over the size limit of `));
  return {
    reported: lines.filter((line) => line.startsWith(`image: ${file}: `))
                  .map((line) => line.slice(`image: ${file}: `.length)),
    notD88: notD88 === undefined ? [] : notD88.slice(`${file}: not D88: `.length).split(', '),
    damaged: [...run.stderr.matchAll(/the member (.*) is damaged: (.*)\n/g)]
                 .map((match) => `${match[1]}: ${match[2]}`),
    overLimit: overLimit === undefined ? [] : overLimit.replace(/^.* an archive: /, '').split(', '),
    unread: /cannot read the archive .*?: (.*)\n/.exec(run.stderr)?.[1] ?? null,
    status: run.status,
    name,
  };
}

// 17 members of 16 MiB each (the largest a member may be), links to one file: 256 MiB are
// unpacked, and the 17th is past the budget of an archive. Made once.
let budgetZip = null;
function budgetArchive() {
  if (budgetZip === null) {
    const dir = fs.mkdtempSync(path.join(workDir, 'budget-'));
    const members = [];
    for (let i = 1; i <= 17; ++i) {
      members.push(path.join(dir, `m${String(i).padStart(2, '0')}.bin`));
      if (i === 1) {
        fs.writeFileSync(members[0], Buffer.alloc(16 * 1024 * 1024, 0x41));
      } else {
        fs.linkSync(members[0], members[i - 1]);
      }
    }
    budgetZip = zipOf('budget.zip', members);
    fs.rmSync(dir, {recursive: true});
  }
  return budgetZip;
}

// d88put run as one runs it in the folder where tasvek cut the files: IMAGE.d88 and `files`
// (by name) in a new folder, the copy IMAGE-put.d88 beside them. Returns its status, what it
// printed on standard output and error in the order written, and the copy, or null.
function nativePut(base, image, files, force) {
  const dir = fs.mkdtempSync(path.join(workDir, 'put-'));
  fs.writeFileSync(path.join(dir, `${base}.d88`), image);
  for (const [name, bytes] of Object.entries(files)) {
    fs.writeFileSync(path.join(dir, name), bytes);
  }
  const logFile = path.join(workDir, `${path.basename(dir)}.log`);
  const log = fs.openSync(logFile, 'w');
  const run = spawnSync(path.join(nativeDir, 'put', 'd88put'),
                        [...(force ? ['--force'] : []), `${base}.d88`, `${base}-put.d88`],
                        {cwd: dir, stdio: ['ignore', log, log]});
  fs.closeSync(log);
  const output = path.join(dir, `${base}-put.d88`);
  return {status: run.status, log: fs.readFileSync(logFile, 'latin1'),
          copy: fs.existsSync(output) ? fs.readFileSync(output) : null,
          paths: Object.keys(files).map((name) => path.join(dir, name))};
}

// d88fs put run as one runs it in the image's folder: IMAGE.d88 and `files` (by name, each
// modified at `modified`: FAT records it) in a new folder, the copy IMAGE-put.d88 beside
// them. Returns its status, what it printed on standard output and error in the order
// written, the copy or null, and the files' paths.
function nativeFsPut(base, image, disk, files, modified, cpmDef = null) {
  const dir = fs.mkdtempSync(path.join(workDir, 'fsput-'));
  fs.writeFileSync(path.join(dir, `${base}.d88`), image);
  if (cpmDef !== null) {
    fs.copyFileSync(writeDiskdefs(), path.join(dir, 'diskdefs'));
  }
  for (const [name, bytes] of Object.entries(files)) {
    fs.writeFileSync(path.join(dir, name), bytes);
    fs.utimesSync(path.join(dir, name), modified, modified);
  }
  const logFile = path.join(workDir, `${path.basename(dir)}.log`);
  const log = fs.openSync(logFile, 'w');
  const run = spawnSync(path.join(nativeDir, 'd88fs', 'd88fs'),
                        ['put', ...(cpmDef === null ? [] : ['--cpm-def', cpmDef]), '--disk',
                         String(disk), `${base}.d88`, `${base}-put.d88`, ...Object.keys(files)],
                        {cwd: dir, stdio: ['ignore', log, log]});
  fs.closeSync(log);
  const output = path.join(dir, `${base}-put.d88`);
  // In UTF-8, as the page's worker reads them: a katakana name is U+FF61 to U+FF9F.
  return {status: run.status, log: fs.readFileSync(logFile, 'utf8'),
          copy: fs.existsSync(output) ? fs.readFileSync(output) : null,
          paths: Object.keys(files).map((name) => path.join(dir, name))};
}

// ---- The server, the browser and the page -------------------------------------------------

let server;
let origin;
let browser;
let context;
let page;
const foreignRequests = [];
const ownRequests = new Set();
const pageErrors = [];

before(async () => {
  server = await startServer(() => siteDir);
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

// The page's worker of the moment, the newest (Stop, a failure or a reload replaces it); awaited
// when the browser has not yet told of it.
async function pageWorker() {
  const isPages = (each) => each.url().endsWith('/worker.js');
  return page.workers().findLast(isPages) ?? page.waitForEvent('worker', isPages);
}

// Holds for good every read of a file in `worker`, and in no other: a job given to it cannot
// end until it is stopped, however fast the machine and the reader. Patched by the test from
// outside, before the file is chosen; the site holds no such hook.
function holdReads(worker) {
  return worker.evaluate(() => {
    self.heldReads = 0;
    Blob.prototype.arrayBuffer = function() {
      self.heldReads += 1;
      return new Promise(() => {});
    };
  });
}

// Waits until the page says it reads `name`, and checks that its read is the one held.
async function readingHeld(worker, name) {
  await page.waitForFunction(
      (text) => document.getElementById('status-text').textContent === text,
      `Reading ${name} …`);
  assert.equal(await worker.evaluate(() => self.heldReads), 1);
}

// Chooses `file` (or several) in the page's file input and waits until the work is done.
async function choose(file) {
  await page.setInputFiles('#image-input', file);
  await workDone();
}

// The CP/M layout given on the page, as --cpm-def FILE:NAME, where none was: the files chosen
// are read again with it. The name is given first, while no file is (it reads nothing then).
async function chooseLayout(file, name = '') {
  assert.equal(await page.locator('#layout-clear').isHidden(), true);
  await page.fill('#layout-name', name);
  await page.locator('#layout-name').blur();
  await page.setInputFiles('#layout-input', file);
  await workDone();
}

// The layout taken away again (the "No layout" button), where one is given: the files are read
// without one.
async function clearLayout() {
  if (await page.locator('#layout-clear').isVisible()) {
    await page.click('#layout-clear');
    await workDone();
  }
}

// The files of a drop, by name and bytes, dropped on the page; waits until the work is done.
async function drop(files, target = 'body') {
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const {name, data} of list) {
      transfer.items.add(new File([new Uint8Array(data)], name));
    }
    return transfer;
  }, files.map(({name, bytes}) => ({name, data: [...bytes]})));
  await page.dispatchEvent(target, 'drop', {dataTransfer});
  await workDone();
}

// The report as the page shows it, read back from its elements.
async function shownReport() {
  return page.locator('#report').evaluate((report) => {
    const text = (node, selector) => node.querySelector(selector)?.textContent ?? null;
    return {
      heading: text(report, '.image-name'),
      headings: [...report.querySelectorAll('.image-name')].map((heading) => heading.textContent),
      sentence: text(report, '.not-d88, .no-disk, .not-read'),
      sha1: text(report, '.image-sha1 code'),
      problemsNote: text(report, '.problems .none'),
      cards: report.querySelectorAll('.cut-entry').length,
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

// Track lines one a track, with their record notes: from the page's track list, or from the
// native text report, where alike consecutive tracks share one line as on the page.
function expandedTrackLines(tracks) {
  const lines = [];
  for (const {head, text, notes} of tracks) {
    const range = /^tracks (\d+)[–-](\d+)/.exec(head);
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

// The track lines of the native text report, as the page's track list has them.
function nativeTrackLines(reportLines) {
  const tracks = [];
  for (const line of reportLines) {
    const track = /^  (tracks? [^:]*): (.*)$/.exec(line);
    if (track !== null) {
      tracks.push({head: track[1], text: track[2], notes: []});
    } else if (line.startsWith('    record ') && tracks.length > 0) {
      tracks[tracks.length - 1].notes.push(line.slice(4));
    }
  }
  return expandedTrackLines(tracks);
}

async function errorText() {
  return (await page.locator('#error').isVisible()) ? page.locator('#error').innerText() : '';
}

// The download that a click on `link` starts. Headless Chromium now and then drops a download
// clicked within moments of the one before (its guard against a page's repeated downloads);
// a link that saves nothing fails all three clicks.
async function clickedDownload(link) {
  for (let attempt = 1; ; ++attempt) {
    try {
      const [download] = await Promise.all([page.waitForEvent('download', {timeout: 3000}),
                                            link.click()]);
      return download;
    } catch (error) {
      if (attempt === 3 || error.name !== 'TimeoutError') {
        throw error;
      }
    }
  }
}

// The download links' names and the bytes behind each, saved through the browser, within
// `scope` (the whole report, or one image's article): the single files, and the path of Save
// all's ZIP with its name.
async function downloads(scope = page.locator('#report')) {
  const links = scope.locator('a[download]');
  const names = await links.evaluateAll((all) => all.map((link) => link.getAttribute('download')));
  const files = new Map();
  let all = null;
  for (let i = 0; i < names.length; ++i) {
    const download = await clickedDownload(links.nth(i));
    assert.equal(download.suggestedFilename(), names[i]);
    if (names[i].endsWith('-tasvek.zip')) {
      // The first Save all: of the whole report where there are several, else the image's.
      all ??= {name: names[i], path: await download.path()};
    } else {
      files.set(names[i], fs.readFileSync(await download.path()));
    }
  }
  return {names: names.filter((name) => !name.endsWith('-tasvek.zip')), files, all};
}

// Save all's ZIP alone, of the whole report where there are several images, as downloads()
// gives it.
async function saveAll() {
  const link = page.locator('#report a.save-all-link').first();
  const download = await clickedDownload(link);
  assert.equal(download.suggestedFilename(), await link.getAttribute('download'));
  return {names: [], files: new Map(),
          all: {name: download.suggestedFilename(), path: await download.path()}};
}

// What the live region last said.
async function announced() {
  await page.waitForFunction(() => document.getElementById('announcer').textContent !== '');
  return page.getByRole('status').innerText();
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

async function cardColour(name) {
  return page.locator('.cut-entry', {has: page.locator('.cut-name', {hasText: name})})
      .evaluate((card) => getComputedStyle(card).borderLeftColor);
}

// axe-core (npm, web/tests/package.json), run in the page as a script of the test's, past the
// page's policy: the rules that the page breaks in its present state, each with its elements.
const axeSource = fs.readFileSync(
    path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules/axe-core/axe.min.js'),
    'utf8');
async function axeViolations(target = page) {
  await target.evaluate(axeSource);
  const {violations} = await target.evaluate(() => self.axe.run(document,
                                                                 {resultTypes: ['violations']}));
  return violations.map((rule) => `${rule.id}: ` +
                                  rule.nodes.map((node) => node.target.join(' ')).join(', '));
}

async function screenshot(name) {
  await page.screenshot({path: path.join(screenshotDir, name), fullPage: true});
}

let cleanCardColour;

describe('the page', () => {
  test('shows the version of the build in its footer, and says what it is for', async () => {
    assert.equal(await page.locator('#version').innerText(), projectVersion);
    assert.match(await page.locator('header p').innerText(),
                 /^A D88 file is an image of floppy disks.*PROG, OP and CAST are the three files/);
    await screenshot('web-empty-1280.png');
  });

  test('can be installed, with its icon, and keeps the site for use with no network',
       async () => {
    const manifest = await (await fetch(`${origin}/manifest.webmanifest`)).json();
    assert.deepEqual(manifest.icons.map((icon) => icon.src), ['icon.svg']);
    assert.equal((await fetch(`${origin}/icon.svg`)).status, 200);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    // The test's browser profile is a private one, which installs nothing; the page is not at
    // fault there.
    assert.deepEqual(installabilityErrors.filter((error) => error.errorId !== 'in-incognito'), []);
    await cdp.detach();
  });

  test('cuts the sample image into the native tasvek\'s three files, one by one and all in one',
       async () => {
    const image = writeImage('sample.d88', sampleImage);
    await choose(image);
    assert.equal(await errorText(), '');
    const shown = await shownReport();
    assert.equal(shown.heading, 'sample.d88');
    assert.equal(shown.sha1, sha1sum(image));
    assert.deepEqual(shown.cut, ['PROG', 'OP', 'CAST'].map(
        (name) => ({name, verdict: 'whole run present', flags: [], download: name})));
    assert.deepEqual(shown.problems, []);
    assert.equal(shown.problemsNote, 'No structural problems in the image.');
    assert.equal(await page.locator('#report .notes').count(), 0);
    assert.equal(shown.disks.length, 1);
    assert.equal(shown.disks[0].facts.name, '"TASVEK SAMPLE"');
    assert.equal(shown.disks[0].facts['media type'], '0x00 (2D)');
    assert.deepEqual(shown.disks[0].tracks,
                     [{head: 'tracks 0-79 (C 0-39)', text: '16 records, N 1, R 1-16', notes: []}]);
    // The outcome is said, and the reader is taken to the report.
    assert.equal(await announced(), 'Report ready: 3 files');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'sample.d88');
    assert.equal(await page.getByRole('heading', {name: 'sample.d88', level: 2}).count(), 1);
    const {names, files, all} = await downloads();
    assert.deepEqual(names, ['PROG', 'OP', 'CAST']);
    assert.equal(files.get('PROG').length, 47104);
    const native = nativeCut(image);
    assertSameFiles(files, native);
    assert.equal(all.name, 'sample-tasvek.zip');
    const members = unzipped(all.path);
    assert.deepEqual([...members.keys()], ['PROG', 'OP', 'CAST']);
    assertSameFiles(members, native);
    cleanCardColour = await cardColour('PROG');
    await screenshot('web-clean-1280.png');
  });

  test('offers only what tasvek writes from a damaged image, and says why', async () => {
    const image = writeImage('damaged.d88', damagedImage());
    await choose(image);
    assert.equal(await errorText(), '');
    const shown = await shownReport();
    assert.deepEqual(shown.cut, [
      {
        name: 'PROG',
        verdict: 'whole run present, 2 sectors flagged',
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
    assert.deepEqual(expandedTrackLines(shown.disks[0].tracks), nativeTrackLines(native));
    assert.ok(shown.disks[0].tracks.length < 10, 'alike tracks share a line');
    assert.equal(await announced(), 'Report ready: 2 of 3 files, problems');
    const {names, files, all} = await downloads();
    assert.deepEqual(names, ['PROG', 'CAST']);
    assertSameFiles(files, nativeCut(image));
    assert.deepEqual([...unzipped(all.path).keys()], ['PROG', 'CAST']);
    await screenshot('web-damaged-1280.png');
  });

  test('does not style a file read through flagged sectors as a clean one', async () => {
    await choose(writeImage('flagged.d88', flaggedImage()));
    const shown = await shownReport();
    assert.equal(shown.cut[0].verdict, 'whole run present, 1 sector flagged');
    assert.equal(shown.cut[1].verdict, 'whole run present');
    const flagged = await cardColour('PROG');
    assert.notEqual(flagged, cleanCardColour);
    assert.equal(await cardColour('OP'), cleanCardColour);
    // No wording that reads as "nothing is wrong" beside a flagged file.
    assert.equal(shown.problemsNote,
                 'No structural problems in the image. What tasvek could not read cleanly is ' +
                     'shown above.');
  });

  test('lists the notes of an image written the way other tools write them', async () => {
    // The sample with 256 bytes of end-of-file padding after its disk.
    const image = writeImage('padded.d88', Buffer.concat([sampleImage, Buffer.alloc(256, 0x1A)]));
    await choose(image);
    const notes = await page.locator('.notes li').allInnerTexts();
    assert.deepEqual(notes, ['file: trailing_padding, 256 (0x100) bytes of 0x1A from offset ' +
                             '348848 (0x552B0) to the end of the file are padding, no disk']);
    // As the text report's notes section has them.
    const native = nativeReport(image).split('\n');
    const from = native.indexOf('notes') + 1;
    assert.deepEqual(notes, native.slice(from, from + notes.length).map((line) => line.trim()));
    const shown = await shownReport();
    assert.deepEqual(shown.problems, []);
    assert.equal(shown.disks.length, 1);
  });

  test('reads a sound image whose name spells a ZIP\'s first bytes as the D88 image it is',
       async () => {
    // The sample under an 18-byte name that begins with "PK\x03\x04" and runs on into the
    // reserved bytes.
    const bytes = Buffer.from(sampleImage);
    bytes.write('PK\x03\x04 SAMPLE DISK 1', 0, 'latin1');
    const image = writeImage('pk-named.d88', bytes);
    await choose(image);
    const shown = await shownReport();
    assert.equal(shown.disks.length, 1);
    assert.deepEqual(shown.cut.map((file) => file.verdict), Array(3).fill('whole run present'));
    assertSameFiles((await downloads()).files, nativeCut(image));
    const notes = await page.locator('.notes li').allInnerTexts();
    assert.deepEqual(notes, ['disk 0: long_name, the name runs on past its 16 bytes into the ' +
                             'reserved bytes: "PK\\x03\\x04 SAMPLE DISK 1", 18 bytes; the ' +
                             'disk\'s name is its first 16']);
  });

  test('says in one sentence that a file is not a D88 image, and shows no cards', async () => {
    const cases = [
      {name: 'empty.d88', bytes: Buffer.alloc(0),
       sentence: 'This file is empty: it is not a D88 image, and there is nothing to cut.',
       announced: 'Report ready: This file is empty: it is not a D88 image, and there is ' +
                  'nothing to cut.'},
      {name: 'short.d88', bytes: Buffer.alloc(73, 0x41),
       sentence: 'This is a text file, not a D88 image.'},
      // Named, as a header of only zero bytes is no disk at all.
      {name: 'cut-short.d88', bytes: Buffer.concat([Buffer.from('A'), Buffer.alloc(72)]),
       sentence: 'This D88 image holds no disk that can be read: it ends before its first disk ' +
                 'header is whole. There is nothing to cut.',
       announced: 'Report ready: This D88 image holds no disk that can be read: it ends before ' +
                  'its first disk header is whole. There is nothing to cut.'},
      {name: 'noise.bin', bytes: noiseFile(), sentence: 'This file is not a D88 image.'},
      {name: 'notes.txt', bytes: Buffer.from('not a disk image\n'),
       sentence: 'This is a text file, not a D88 image.'},
      {name: 'picture.png', bytes: pngFile(), sentence: 'This is a PNG image, not a D88 image.'},
      {name: 'long.txt', bytes: Buffer.from('A text file, not a disk image.\n'.repeat(40)),
       sentence: 'This is a text file, not a D88 image.'},
      {name: 'zeros.d88', bytes: Buffer.alloc(4096), sentence: 'This file is not a D88 image.'},
      {name: 'formatted.2d', bytes: Buffer.alloc(327680, 0xE5),
       sentence: 'This is a raw sector image (40 cylinders, 2 heads, 16 sectors of 256 bytes), ' +
                 'not a D88 image.'},
    ];
    for (const {name, bytes, sentence, announced: said} of cases) {
      const file = writeImage(name, bytes);
      await choose(file);
      const shown = await shownReport();
      assert.equal(shown.heading, name);
      assert.equal(shown.sentence, sentence, name);
      assert.equal(shown.cards, 0, name);
      assert.equal(shown.disks.length, 0, name);
      assert.equal(await page.locator('#report a[download]').count(), 0, name);
      assert.equal(await errorText(), '', name);
      if (said) {
        assert.equal(await announced(), said);
      }
    }
    await choose(writeImage('notes.txt', Buffer.from('not a disk image\n')));
    await screenshot('web-not-d88-1280.png');
  });

  test('reports each D88 image of a ZIP and a gzip file as tasvek cuts it unpacked', async () => {
    const sample = writeImage('sample.d88', sampleImage);
    const damaged = writeImage('damaged.d88', damagedImage());
    const readme = writeImage('readme.txt', Buffer.from('two images\n'));
    await choose(zipOf('pair.zip', [sample, damaged, readme]));
    const shown = await shownReport();
    assert.deepEqual(shown.headings, ['pair.zip: sample.d88', 'pair.zip: damaged.d88']);
    assert.equal(await page.locator('.archive-note').innerText(),
                 'pair.zip is a ZIP archive with 2 D88 images; not D88: readme.txt.');
    assert.equal(await announced(), 'Report ready: 2 D88 images, 5 files, 1 with problems');
    await screenshot('web-several-1280.png');
    const articles = page.locator('.image-report');
    for (const [index, image] of [sample, damaged].entries()) {
      // Two images give files: each download is named after its image.
      const {files, all} = await downloads(articles.nth(index));
      const native = nativeCut(image);
      const prefix = `${path.basename(image, '.d88')}-`;
      assert.ok([...files.keys()].every((name) => name.startsWith(prefix)));
      const unprefixed = [...files].map(([name, bytes]) => [name.slice(prefix.length), bytes]);
      assertSameFiles(new Map(unprefixed), native);
      assert.equal(all.name, `${path.basename(image, '.d88')}-tasvek.zip`);
      assertSameFiles(unzipped(all.path), native);
    }
    assert.equal((await shownReport()).cut[3].verdict, 'whole run present, 2 sectors flagged');

    const gzipped = writeImage('sample.d88.gz', zlib.gzipSync(sampleImage));
    await choose(gzipped);
    assert.deepEqual((await shownReport()).headings, ['sample.d88.gz: sample.d88']);
    assertSameFiles((await downloads()).files, nativeCut(sample));

    // An archive that holds no image, and one that cannot be opened, say so in one sentence.
    await choose(zipOf('texts.zip', [readme]));
    assert.equal((await shownReport()).sentence,
                 'This is a ZIP archive that holds no D88 image; not D88: readme.txt.');
    const broken = fs.readFileSync(zipOf('broken.zip', [sample])).subarray(0, 4000);
    await choose(writeImage('broken.zip', broken));
    assert.match((await shownReport()).sentence, /^This is a ZIP archive that cannot be opened: /);
    assert.equal(await page.locator('#report a[download]').count(), 0);
  });

  test('names a damaged archive member, and neither reports nor offers it', async () => {
    for (const archive of hostileArchives()) {
      const started = Date.now();
      await choose(writeImage(archive.name, archive.bytes));
      const shown = await shownReport();
      assert.deepEqual(await page.locator('.damaged-member').allInnerTexts(), [
        `${archive.name}: ${archive.member} is damaged: ${archive.reason}. It is not reported ` +
            'and nothing of it is offered.',
      ], archive.name);
      assert.deepEqual(shown.headings.filter((heading) => heading.endsWith(`: ${archive.member}`)),
                       [], archive.name);
      assert.deepEqual(shown.headings, archive.reported, archive.name);
      // Each of the files of damaged.d88 and its Save all.
      assert.equal(await page.locator('#report a[download]').count(),
                   archive.offered === 0 ? 0 : archive.offered + 1, archive.name);
      assert.match(await page.title(), /damaged member/, archive.name);
      // A member that claims 1000 bytes is not unpacked to its 17 MiB.
      assert.ok(Date.now() - started < 10000, archive.name);
    }
    await screenshot('web-damaged-member-1280.png');
  });

  test('gives the native verdict on the archives whose verdict once drifted from it', async () => {
    for (const archive of driftArchives()) {
      const file = writeImage(archive.name, archive.bytes);
      const expected = {reported: archive.reported, notD88: archive.notD88,
                        damaged: archive.damaged, overLimit: archive.overLimit,
                        unread: archive.unread, status: archive.status, name: archive.name};
      assert.deepEqual(nativeVerdict(file, archive.name), expected, `native: ${archive.name}`);
      await choose(file);
      const shown = await shownReport();
      const note = await page.locator('.archive-note, .not-d88').allInnerTexts();
      const asides = /; not D88: (.*)\.$/.exec(note.join('')) ??
                     /holds no D88 image; not D88: (.*)\.$/.exec(note.join(''));
      const overLimit = await page.locator('.over-limit').allInnerTexts();
      const damaged = await page.locator('.damaged-member').allInnerTexts();
      const unread = await page.locator('.not-read').allInnerTexts();
      const shownVerdict = {
        reported: shown.headings.map((heading) => heading.slice(`${archive.name}: `.length)),
        notD88: asides === null ? [] : asides[1].split(', '),
        damaged: damaged.map((line) => {
          const [, member, why] = /^[^:]*: (.*) is damaged: (.*)\. It is not reported/.exec(line);
          return `${member}: ${why}`;
        }),
        overLimit: overLimit.flatMap((line) => line.replace(/^.* an archive: /, '')
                                                  .replace(/\.$/, '').split(', ')),
        unread: unread.length === 0 ? null : /cannot be opened: (.*)\.$/.exec(unread[0])[1],
        // d88info's status 1: a damaged member named, or an archive said to be read short.
        status: damaged.length > 0 || unread.length > 0 ? 1 : 0,
        name: archive.name,
      };
      if (archive.reported.length === 0) {
        shownVerdict.reported = [];
      }
      assert.deepEqual(shownVerdict, expected, `page: ${archive.name}`);
    }
  });

  test('gives the same verdict on each hostile archive as the native d88info', async () => {
    for (const archive of hostileArchives()) {
      const file = writeImage(archive.name, archive.bytes);
      const run = spawnSync(path.join(nativeDir, 'info', 'd88info'), [file], {encoding: 'latin1'});
      // The member named in an error, status 1, and no report of it; the other members reported.
      assert.equal(run.status, 1, `${archive.name}: ${run.stderr}`);
      assert.ok(run.stderr.includes(`the member ${archive.member} is damaged: ${archive.reason}\n`),
                `${archive.name}: ${run.stderr}`);
      const reported = run.stdout.split('\n').filter((line) => line.startsWith('image: '))
                           .map((line) => line.slice('image: '.length).replace(file, archive.name));
      assert.deepEqual(reported, archive.reported, archive.name);
    }
  });

  test('names an archive member over the size limit, as the native d88info does', async () => {
    const big = writeImage('big.d88', bigImage());
    const archive = zipOf('with-big.zip', [writeImage('sample.d88', sampleImage), big]);
    await choose(archive);
    assert.equal(await page.locator('.over-limit').innerText(),
                 'with-big.zip: not opened, past the limits of 16,777,216 bytes a member and of ' +
                     '268,435,456 bytes unpacked or 10,000 members an archive: big.d88.');
    assert.deepEqual((await shownReport()).headings, ['with-big.zip: sample.d88']);
    const native = spawnSync(path.join(nativeDir, 'info', 'd88info'), [archive],
                             {encoding: 'latin1'});
    assert.equal(native.status, 0, native.stderr);
    const overLine = (line) => line.endsWith(': big.d88') &&
                               line.startsWith(`${archive}: over the size limit of 16777216 bytes`);
    assert.ok(native.stdout.split('\n').some(overLine), native.stdout);
  });

  test('unpacks no more of an archive than its budget, and names the members past it',
       async () => {
    await choose(budgetArchive());
    assert.equal(await page.locator('.over-limit').innerText(),
                 'budget.zip: not opened, past the limits of 16,777,216 bytes a member and of ' +
                     '268,435,456 bytes unpacked or 10,000 members an archive: m17.bin.');
    assert.match((await shownReport()).sentence,
                 /^This is a ZIP archive that holds no D88 image; not D88: m01\.bin, .*, m16\.bin\.$/);
  });

  test('names the same member past the budget as the native d88info', () => {
    const native = spawnSync(path.join(nativeDir, 'info', 'd88info'), [budgetArchive()],
                             {encoding: 'latin1'});
    assert.equal(native.status, 0, native.stderr);
    assert.ok(native.stdout.split('\n').some((line) => line.endsWith('an archive: m17.bin')),
              native.stdout);
  });

  test('puts changed files back into a copy of the image, as the native d88put does',
       async () => {
    const cut = nativeCut(writeImage('sample.d88', sampleImage));
    const changed = (name) => {
      const bytes = Buffer.from(cut.get(name));
      bytes.fill(0x55, 100, 400);
      return bytes;
    };
    const cases = [
      {what: 'PROG and CAST changed', base: 'sample', image: sampleImage,
       files: {PROG: changed('PROG'), CAST: changed('CAST')}},
      {what: 'a PROG one byte short, and OP', base: 'sample', image: sampleImage,
       files: {PROG: changed('PROG').subarray(1), OP: changed('OP')}},
      {what: 'a flagged sector in PROG\'s run', base: 'flagged', image: flaggedImage(),
       files: {PROG: changed('PROG')}},
      {what: 'the same with --force', base: 'flagged', image: flaggedImage(),
       files: {PROG: changed('PROG')}, force: true},
    ];
    for (const {what, base, image, files, force = false} of cases) {
      const native = nativePut(base, image, files, force);
      await choose(writeImage(`${base}.d88`, image));
      const box = page.locator('.put-back').first();
      await box.getByLabel(/--force/).setChecked(force);
      await box.getByLabel('Put changed files back').setInputFiles(native.paths);
      await box.locator('.put-log').waitFor();
      assert.equal(await box.locator('.put-log').textContent(), native.log, what);
      const link = box.locator('a[download]');
      if (native.copy === null) {
        assert.notEqual(native.status, 0, what);
        assert.equal(await link.count(), 0, what);
        continue;
      }
      assert.equal(native.status, 0, what);
      assert.equal(await link.getAttribute('download'), `${base}-put.d88`, what);
      const download = await clickedDownload(link);
      assert.ok(fs.readFileSync(await download.path()).equals(native.copy), what);
    }
    await screenshot('web-put-back-1280.png');
    // A file of none of the three names is not given to d88put.
    const stray = writeImage('notes.txt', Buffer.from('x'));
    await choose(writeImage('sample.d88', sampleImage));
    await page.getByLabel('Put changed files back').setInputFiles(stray);
    assert.equal(await page.locator('.put-outcome').innerText(),
                 'Not put back: notes.txt is none of PROG, OP and CAST, nor sample-PROG, -OP or ' +
                     '-CAST. Give each file under the name tasvek gave it, or the page saved it ' +
                     'under for this image.');
  });

  test('takes changed files dropped on put-back, by the names d88put takes, for this image only',
       async () => {
    const cut = nativeCut(writeImage('sample.d88', sampleImage));
    const prog = Buffer.from(cut.get('PROG'));
    prog.fill(0x55, 100, 400);
    const native = nativePut('sample', sampleImage, {PROG: prog}, false);
    assert.equal(native.status, 0);
    const refusal = (name) => `Not put back: ${name} is none of PROG, OP and CAST, nor ` +
                              'sample-PROG, -OP or -CAST. Give each file under the name tasvek ' +
                              'gave it, or the page saved it under for this image.';
    const cases = [
      {name: 'PROG', taken: true},
      {name: 'sample-PROG', taken: true},
      {name: 'other-PROG', taken: false},
      {name: 'x-prog', taken: false},
      {name: 'prog', taken: false},
      {name: 'PROG (1)', taken: false},
    ];
    await choose(writeImage('sample.d88', sampleImage));
    for (const {name, taken} of cases) {
      await drop([{name, bytes: prog}], '.put-back');
      const box = page.locator('.put-outcome');
      await page.waitForFunction(() => !/^Putting|^$/.test(
          document.querySelector('.put-outcome').textContent));
      // The report stays: a file dropped on put-back is never a new image.
      assert.equal((await shownReport()).heading, 'sample.d88', name);
      if (taken) {
        assert.equal(await box.locator('.put-log').textContent(), native.log, name);
        const download = await clickedDownload(box.locator('a[download]'));
        assert.ok(fs.readFileSync(await download.path()).equals(native.copy), name);
      } else {
        assert.equal(await box.innerText(), refusal(name), name);
        assert.equal(await announced(), refusal(name), name);
      }
    }
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-put-refused-1280.png');
    await page.setViewportSize({width: 360, height: 800});
    await screenshot('web-put-refused-360.png');
    await page.setViewportSize({width: 1280, height: 800});
    // Another image's name is refused: flagged.d88 takes flagged-PROG, not sample-PROG.
    await choose(writeImage('flagged.d88', flaggedImage()));
    await drop([{name: 'sample-PROG', bytes: prog}], '.put-back');
    assert.match(await page.locator('.put-outcome').innerText(),
                 /^Not put back: sample-PROG is none of PROG, OP and CAST, nor flagged-PROG/);
  });

  test('holds only the images of the report shown, none above d88put\'s limit', async () => {
    const held = async () => (await pageWorker()).evaluate(
        () => [...keptImages.values()].map((bytes) => bytes.length));
    const images = ['one', 'two', 'three'].map((name, i) => writeImage(
        `${name}.d88`, Buffer.concat([sampleImage, Buffer.alloc(i * 256, 0x1A)])));
    for (const [i, image] of images.entries()) {
      await choose(image);
      assert.deepEqual(await held(), [348848 + i * 256]);
    }
    // The report gone, so is the image.
    await choose(writeImage('notes.txt', Buffer.from('not a disk image\n')));
    assert.deepEqual(await held(), []);
    // Above 268,435,456 bytes, d88put reads no image: nor is it held.
    const large = path.join(workDir, 'large.d88');
    fs.writeFileSync(large, sampleImage);
    fs.truncateSync(large, 268435456 + 1);
    const native = nativePut('large', fs.readFileSync(large),
                           {PROG: nativeCut(writeImage('sample.d88', sampleImage)).get('PROG')},
                           false);
    assert.notEqual(native.status, 0);
    assert.equal(native.copy, null);
    await choose(large);
    assert.deepEqual(await held(), []);
    assert.equal((await shownReport()).cards, 3);
    await page.getByLabel('Put changed files back').setInputFiles(native.paths);
    assert.equal(await page.locator('.put-outcome').innerText(),
                 'Not put back: this image is larger than the 268,435,456 bytes that d88put reads.');
    fs.rmSync(large);
  });

  test('reads the same file afresh when it is chosen again after it changed', async () => {
    const image = writeImage('redump.d88', sampleImage);
    await choose(image);
    assert.deepEqual((await downloads()).names, ['PROG', 'OP', 'CAST']);
    fs.writeFileSync(image, damagedImage());
    await choose(image);
    const shown = await shownReport();
    assert.equal(shown.cut[1].download, null);
    const {names, files} = await downloads();
    assert.deepEqual(names, ['PROG', 'CAST']);
    assertSameFiles(files, nativeCut(image));
  });

  test('stays responsive on a long job, drops the old report at once, and stops',
       async () => {
    await choose(writeImage('sample.d88', sampleImage));
    const image = writeImage('hostile.d88', hostileImage());
    // The job lasts until it is stopped, however fast the machine and the reader (holdReads).
    let worker = await pageWorker();
    await holdReads(worker);
    // Meanwhile the page answers, its sign of progress moves on and has a name, nothing of the
    // last report is left, and the Stop button ends the work at once and leaves the reader on
    // the file input.
    await page.setInputFiles('#image-input', image);
    assert.equal(await page.locator('#report a').count(), 0);
    assert.equal(await page.locator('#report').isHidden(), true);
    assert.equal(await page.locator('#chosen-name').innerText(), 'hostile.d88');
    await readingHeld(worker, 'hostile.d88');
    const shownTime = await page.locator('#status-time').innerText();
    await page.waitForFunction(
        (before) => document.getElementById('status-time').textContent !== before, shownTime);
    assert.equal(await page.locator('#status').isHidden(), false);
    assert.equal(await page.getByRole('progressbar', {name: 'Working on the file'}).count(), 1);
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    const nextWorker = page.waitForEvent('worker');
    await page.locator('#stop-button').click();
    assert.equal(await page.locator('#status').isHidden(), true);
    // Stopping is no fault: said in the page's normal style, not as an error.
    assert.equal(await errorText(), '');
    assert.equal(await page.locator('#note').innerText(), 'Stopped before the work was done.');
    const background = (selector) => page.locator(selector).evaluate(
        (box) => getComputedStyle(box).backgroundColor);
    assert.notEqual(await background('#note'), await background('#error'));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'image-input');
    assert.match(await announced(), /Stopped/);
    assert.equal(await page.title(), 'hostile.d88: stopped – tasvek');
    // Escape stops too.
    worker = await nextWorker;
    await holdReads(worker);
    await page.setInputFiles('#image-input', image);
    await readingHeld(worker, 'hostile.d88');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#status').isHidden(), true);
    assert.equal(await page.locator('#note').innerText(), 'Stopped before the work was done.');
    // Chosen again, the same file is worked on to the end: the report and PROG as tasvek cuts it.
    await choose(image);
    const shown = await shownReport();
    assert.deepEqual(shown.cut.map((entry) => entry.download), ['PROG', null, null]);
    assert.ok(shown.problems.some((problem) => /listing_limit/.test(problem)));
    assertSameFiles((await downloads()).files, nativeCut(image));
  });

  test('takes dropped files, each reported, and names them beside the input', async () => {
    await drop([{name: 'dropped.d88', bytes: damagedImage()}]);
    assert.equal((await shownReport()).heading, 'dropped.d88');
    assert.equal(await page.locator('#chosen-name').innerText(), 'dropped.d88');
    assert.deepEqual((await downloads()).names, ['PROG', 'CAST']);
    await drop([{name: 'one.d88', bytes: sampleImage}, {name: 'two.txt', bytes: Buffer.from('x')}]);
    assert.deepEqual((await shownReport()).headings, ['one.d88', 'two.txt']);
    assert.equal(await page.locator('#chosen-name').innerText(), 'one.d88, two.txt');
    assert.equal(await announced(), 'Report ready: 1 D88 image, 3 files, 1 other file');
  });

  test('names a file too large for the browser as too large, in bytes', async () => {
    const file = path.join(workDir, 'huge.d88');
    fs.writeFileSync(file, '');
    fs.truncateSync(file, 1024 * 1024 * 1024 + 1);
    await choose(file);
    assert.equal((await shownReport()).sentence,
                 'This file is too large for the page: 1,073,741,825 bytes; the page reads up to ' +
                     '1,073,741,824. The command-line tasvek reads it.');
    fs.rmSync(file);
  });

  test('shows a disk name decoded from Shift_JIS', async () => {
    const image = writeImage('japanese.d88', japaneseNamedImage());
    await choose(image);
    assert.equal((await shownReport()).disks[0].facts['name (Shift_JIS)'], 'ゲーム');
  });

  test('decodes every Shift_JIS disk name as the native d88info does (code page 932)',
       async () => {
    const images = codePageImages().map((bytes, i) => writeImage(`cp932-${i}.d88`, bytes));
    const native = execFileSync(path.join(nativeDir, 'info', 'd88info'), ['--json', ...images],
                                {encoding: 'utf8', maxBuffer: 1 << 26})
                       .trim().split('\n').flatMap((line) => JSON.parse(line).disks)
                       .map((disk) => disk.name_sjis);
    // The names that hold a code of none of the rows are null: the rest decode natively.
    assert.equal(native.length, 1415);
    assert.equal(native.filter((name) => name !== null).length, 1184);
    await choose(images);
    const shown = (await shownReport()).disks.map((disk) => disk.facts['name (Shift_JIS)'] ?? null);
    assert.equal(shown.length, native.length);
    // Told apart one by one, a disk at a time: its name bytes and the two decodings.
    const differing = native.flatMap((name, i) => name === shown[i] ? [] : [`disk ${i}: ` +
        `${JSON.stringify(name)} natively, ${JSON.stringify(shown[i])} on the page`]);
    assert.deepEqual(differing, []);
  });

  test('says whether an image is a known dump of a software list given to it, as d88info does',
       async () => {
    const image = writeImage('sample.d88', sampleImage);
    const damaged = writeImage('damaged.d88', damagedImage());
    const list = writeImage('list.xml', Buffer.from(
        '<?xml version="1.0"?>\n<softwarelist name="testlist" description="Test">\n' +
        '<software name="sample">\n<description>Tasvek sample</description>\n' +
        '<year>2026</year>\n<publisher>Tasvek</publisher>\n' +
        '<part name="flop1" interface="floppy_5_25">\n<dataarea name="flop" size="348848">\n' +
        `<rom name="sample.d88" size="348848" sha1="${sha1sum(image).toUpperCase()}"/>\n` +
        '</dataarea>\n</part>\n</software>\n</softwarelist>\n'));
    const native = execFileSync(path.join(nativeDir, 'info', 'd88info'),
                                ['--softlist', list, image], {encoding: 'utf8'});
    const knownLine = 'known: testlist/sample "Tasvek sample" (2026, Tasvek), sample.d88';
    assert.ok(native.split('\n').includes(knownLine));
    await choose(image);
    await page.setInputFiles('#list-input', list);
    await workDone();
    assert.equal(await page.locator('.known').innerText(),
                 'Known dump: ' + knownLine.slice('known: '.length));
    // A list dropped on its input is the list, not an image.
    await page.setInputFiles('#list-input', []);
    await workDone();
    await drop([{name: 'list.xml', bytes: fs.readFileSync(list)}], '#list-input');
    assert.equal((await shownReport()).heading, 'sample.d88');
    assert.equal(await page.locator('.known').innerText(),
                 'Known dump: ' + knownLine.slice('known: '.length));
    // Each member of a ZIP is checked by its own bytes.
    await choose(zipOf('listed.zip', [image, damaged]));
    assert.deepEqual(await page.locator('.known').allInnerTexts(), [
      'Known dump: testlist/sample "Tasvek sample" (2026, Tasvek), sample.d88',
      'Not in the software list given (testlist).',
    ]);
    // A list that cannot be parsed is named as such, and the report is made without it.
    const errorsBefore = pageErrors.length;
    await page.setInputFiles('#list-input', writeImage('broken.xml', Buffer.from('<softwarelist')));
    await workDone();
    // Read by d88info's own reader in the worker: its words (`d88info --softlist broken.xml`
    // says "cannot read the list broken.xml: line 1: unclosed token"), and nothing in the console.
    assert.deepEqual(pageErrors.splice(errorsBefore), []);
    assert.deepEqual(await page.locator('.image-note').allInnerTexts(), [
      'The software list broken.xml could not be used: line 1: unclosed token.',
      'The software list broken.xml could not be used: line 1: unclosed token.',
    ]);
    assert.equal(await page.locator('.known').count(), 0);
    // Each image's files and its Save all, and Save all of both.
    assert.equal(await page.locator('#report a[download]').count(), 4 + 3 + 1);
    await page.setInputFiles('#list-input', []);
    await workDone();
  });

  test('gives d88info\'s SHA-1 and finds a known dump by it where the browser has no digest',
       async () => {
    // A page served over http from another machine has no crypto.subtle: its worker is given
    // none here. The list names the image by its SHA-1 alone.
    const image = writeImage('sample.d88', sampleImage);
    const sha1 = sha1sum(image);
    const list = writeImage('sha1-list.xml', Buffer.from(
        '<?xml version="1.0"?>\n<softwarelist name="sha1list" description="Test">\n' +
        '<software name="sample">\n<description>Tasvek sample</description>\n' +
        '<year>2026</year>\n<publisher>Tasvek</publisher>\n' +
        '<part name="flop1" interface="floppy_5_25">\n<dataarea name="flop" size="348848">\n' +
        `<rom name="sample.d88" sha1="${sha1}"/>\n` +
        '</dataarea>\n</part>\n</software>\n</softwarelist>\n'));
    const bareContext = await browser.newContext({serviceWorkers: 'block'});
    await bareContext.route('**/worker.js', (route) => route.fulfill({
      status: 200, contentType: 'text/javascript',
      body: 'Object.defineProperty(self, "crypto", {value: undefined});\n' +
            fs.readFileSync(path.join(siteDir, 'worker.js'), 'utf8'),
    }));
    const mainPage = page;
    page = await bareContext.newPage();
    try {
      await page.goto(origin + '/');
      await page.setInputFiles('#list-input', list);
      await choose(image);
      assert.equal(await (await pageWorker()).evaluate(() => typeof self.crypto), 'undefined');
      assert.equal((await shownReport()).sha1, sha1);
      assert.equal(await page.locator('.known').innerText(),
                   'Known dump: sha1list/sample "Tasvek sample" (2026, Tasvek), sample.d88');
    } finally {
      page = mainPage;
      await bareContext.close();
    }
  });

  test('refuses a software list larger than d88info reads, unread, in d88info\'s words',
       async () => {
    const list = path.join(workDir, 'huge.xml');
    fs.writeFileSync(list, '<softwarelist>');
    fs.truncateSync(list, 268435456 + 1);
    const image = writeImage('sample.d88', sampleImage);
    const native = spawnSync(path.join(nativeDir, 'info', 'd88info'), ['--softlist', list, image],
                             {encoding: 'latin1'});
    assert.notEqual(native.status, 0);
    assert.match(native.stderr, /larger than 268435456 bytes, more than any list holds/);
    await choose(image);
    await page.setInputFiles('#list-input', list);
    await workDone();
    assert.equal(await page.locator('.image-note').innerText(),
                 'The software list huge.xml could not be used: it is larger than 268,435,456 ' +
                     'bytes, more than any list holds.');
    await page.setInputFiles('#list-input', []);
    await workDone();
    fs.rmSync(list);
  });

  test('names the image and its outcome in the title', async () => {
    const sample = writeImage('sample.d88', sampleImage);
    const cases = [
      [sample, 'sample.d88: 3 files – tasvek'],
      [writeImage('notes.txt', Buffer.from('not a disk image\n')),
       'notes.txt: This is a text file, not a D88 image. – tasvek'],
      [[sample, writeImage('damaged.d88', damagedImage())],
       'sample.d88 and 1 more: 2 D88 images, 5 files, 1 with problems – tasvek'],
    ];
    for (const [files, title] of cases) {
      await choose(files);
      assert.equal(await page.title(), title);
    }
  });

  test('carries the native verdict in the title, the announcement and each report\'s first line',
       async () => {
    const cases = [
      {name: 'clean.d88', bytes: sampleImage, kind: 'clean', title: 'clean.d88: 3 files',
       line: 'Clean: 3 files, each whole, no sector flagged; no structural problems.'},
      {name: 'flagged.d88', bytes: flaggedImage(), kind: 'flagged',
       title: 'flagged.d88: 3 files, 1 flagged',
       line: 'Flagged: 3 files; PROG flagged; no structural problems.'},
      {name: 'damaged.d88', bytes: damagedImage(), kind: 'problems',
       title: 'damaged.d88: 2 of 3 files, problems',
       line: 'Problems: 2 of 3 files; OP passed over, CAST broken off, PROG flagged; 1 ' +
             'structural problem.'},
    ];
    const files = [];
    for (const {name, bytes, kind, title, line} of cases) {
      const file = writeImage(name, bytes);
      files.push(file);
      await choose(file);
      assert.equal(await page.title(), `${title} – tasvek`);
      assert.equal(await announced(), `Report ready: ${title.slice(name.length + 2)}`);
      const first = page.locator('.image-report > :nth-child(2)');
      assert.equal(await first.innerText(), line, name);
      assert.equal(await first.getAttribute('class'), `image-verdict verdict-${kind}`, name);
      // The native d88info's own count: problems where it finds a structural problem or a
      // file passed over or broken off, none on the clean and the flagged image.
      const summary = JSON.parse(execFileSync(path.join(nativeDir, 'info', 'd88info'),
                                              ['--json', '--summary', file], {encoding: 'utf8'})
                                     .trim().split('\n').pop()).summary;
      assert.equal(summary.with_problems + summary.with_incomplete_cut > 0, kind === 'problems',
                   name);
    }
    // Together: the summary's outcomes in the cards' colours, and the title counts both kinds.
    await choose(files);
    assert.equal(await page.title(),
                 'clean.d88 and 2 more: 3 D88 images, 8 files, 1 with problems, 1 flagged – tasvek');
    const outcomes = await page.locator('.summary-table td.outcome').evaluateAll(
        (cells) => cells.map((cell) => ({text: cell.textContent, kind: cell.className,
                                         colour: getComputedStyle(cell).borderLeftColor})));
    assert.deepEqual(outcomes.map(({text, kind}) => [text, kind]), [
      ['3 files', 'outcome outcome-clean'],
      ['3 files; not whole or flagged: PROG', 'outcome outcome-flagged'],
      ['2 files; not whole or flagged: PROG, OP, CAST; 1 structural problem',
       'outcome outcome-problems'],
    ]);
    const card = (article, name) => page.locator(`#${article} .cut-entry`, {
      has: page.locator('.cut-name', {hasText: name}),
    }).evaluate((entry) => getComputedStyle(entry).borderLeftColor);
    assert.deepEqual(outcomes.map(({colour}) => colour),
                     [await card('image-1', 'PROG'), await card('image-2', 'PROG'),
                      await card('image-3', 'OP')]);
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-verdicts-1280.png');
    await page.setViewportSize({width: 360, height: 800});
    await screenshot('web-verdicts-360.png');
    await page.setViewportSize({width: 1280, height: 800});
  });

  test('shows member names escaped as the native d88info does, and counts only members looked at',
       async () => {
    const dir = fs.mkdtempSync(path.join(workDir, 'names-'));
    const flipped = path.join(dir, 'a\u202Egnp.d88');
    fs.writeFileSync(flipped, sampleImage);
    const archive = zipOf('flipped.zip', [flipped]);
    const native = nativeReport(archive).split('\n').filter((line) => line.startsWith('image: '));
    assert.deepEqual(native, [`image: ${archive}: a\\xE2\\x80\\xAEgnp.d88`]);
    await choose(archive);
    assert.deepEqual((await shownReport()).headings, ['flipped.zip: a\\xE2\\x80\\xAEgnp.d88']);
    assert.match(await page.title(), /^flipped\.zip: 3 files/);

    // 10,002 text members, one byte each: the last two past the budget of 10,000 members.
    const members = [];
    for (let i = 1; i <= 10002; ++i) {
      members.push(path.join(dir, `f${String(i).padStart(5, '0')}.txt`));
      fs.writeFileSync(members[i - 1], 'x');
    }
    const many = path.join(workDir, 'many.zip');
    fs.rmSync(many, {force: true});
    execFileSync('zip', ['-q', '-j', '-X', many, '-@'], {input: members.join('\n')});
    const nativeMany = spawnSync(path.join(nativeDir, 'info', 'd88info'), [many],
                                 {encoding: 'latin1', maxBuffer: 1 << 26});
    assert.ok(nativeMany.stdout.split('\n').includes(
                  `${many}: not looked at past 10000 members or 268435456 bytes unpacked`),
              nativeMany.stdout.slice(-500));
    await page.evaluate(() => {
      window.steps = new Set();
      new MutationObserver(() => {
        window.steps.add(document.getElementById('status-text').textContent);
      }).observe(document.getElementById('status-text'), {childList: true, characterData: true,
                                                          subtree: true});
    });
    await choose(many);
    const steps = await page.evaluate(() => [...window.steps]);
    const totals = new Set(steps.map((step) => /of (\d+)\)/.exec(step)?.[1]).filter(Boolean));
    assert.deepEqual([...totals], ['10000']);
    assert.ok(steps.some((step) => step.includes('(10000 of 10000)')), steps.slice(-3).join('\n'));
    assert.deepEqual(steps.filter((step) => step.startsWith('Cutting')), []);
    // As natively, the walk ends there: f10001.txt and f10002.txt are not looked at.
    assert.equal(await page.locator('.walk-stopped').innerText(),
                 'many.zip: not looked at past 10,000 members or 268,435,456 bytes unpacked.');
    fs.rmSync(dir, {recursive: true});
  });

  test('says that a dropped folder is a folder, not a file too large', async () => {
    await page.evaluate(() => {
      const event = new Event('drop', {bubbles: true, cancelable: true});
      Object.defineProperty(event, 'dataTransfer', {value: {
        files: [new File([], 'images')],
        items: [{kind: 'file', webkitGetAsEntry: () => ({isDirectory: true, name: 'images'})}],
      }});
      document.body.dispatchEvent(event);
    });
    await workDone();
    assert.equal((await shownReport()).sentence, 'This is a folder: choose the images inside it.');
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-folder-1280.png');
    await page.setViewportSize({width: 360, height: 800});
    await screenshot('web-folder-360.png');
    await page.setViewportSize({width: 1280, height: 800});
    assert.equal(await page.title(),
                 'images: This is a folder: choose the images inside it. – tasvek');
  });

  test('reads the sample image that the site carries', async () => {
    await page.getByRole('button', {name: 'Try the sample image'}).click();
    await page.waitForFunction(() => document.title === 'sample.d88: 3 files – tasvek');
    assert.equal((await shownReport()).heading, 'sample.d88');
    assertSameFiles((await downloads()).files, nativeCut(path.join(nativeDir, 'sample.d88')));
  });

  test('saves the files of several images in one ZIP, a folder each, and names each download',
       async () => {
    const sample = writeImage('sample.d88', sampleImage);
    const damaged = writeImage('damaged.d88', damagedImage());
    fs.mkdirSync(path.join(workDir, 'other'), {recursive: true});
    const sampleAgain = path.join(workDir, 'other', 'sample.d88');
    fs.writeFileSync(sampleAgain, flaggedImage());
    const cases = [
      {files: [sample, damaged], folders: ['sample', 'damaged']},
      // Two images of one name: the second folder is numbered.
      {files: [sample, sampleAgain], folders: ['sample', 'sample-2']},
    ];
    for (const {files, folders} of cases) {
      await choose(files);
      const rows = await page.locator('.summary-table tr').evaluateAll(
          (all) => all.slice(1).map((row) => row.firstChild.textContent));
      assert.deepEqual(rows, files.map((file) => path.basename(file)));
      const {names, files: saved, all} = await downloads();
      const expected = new Map();
      const singles = new Map();
      files.forEach((file, i) => {
        // In the order of tasvek's table, image by image.
        const cut = nativeCut(file);
        for (const name of ['PROG', 'OP', 'CAST'].filter((name) => cut.has(name))) {
          expected.set(`${folders[i]}/${name}`, cut.get(name));
          singles.set(`${folders[i]}-${name}`, cut.get(name));
        }
      });
      assert.equal(new Set(names).size, names.length, 'no two downloads of one name');
      assertSameFiles(saved, singles);
      assert.equal(all.name, 'images-tasvek.zip');
      const members = unzipped(all.path);
      assert.deepEqual([...members.keys()], [...expected.keys()]);
      assertSameFiles(members, expected);
    }
  });

  test('lists the files of each disk\'s file system and saves each as the native d88fs get',
       async (t) => {
    const fat = fatDisk();
    // One row a kind of file system, FAT12 and N88-BASIC as two disks of one image: the kind in
    // d88info's words; each single download's name, and the path under files/ in Save all of
    // the file it saves (or the disk whose listing): the path with a folder's / (and a disk's)
    // as %2F, as get writes a / within a name, and so a first ".", " " or "~" and a last "." or
    // " ", which a browser drops or changes; get's words on each file it does not write; and
    // the sentence under the table on the first name saved otherwise than listed.
    const savedAs = (example) => 'Each file is saved by its path in Save all, with %XX for what ' +
                                 `a file's name cannot hold, as d88fs get writes it: ${example}.`;
    const kinds = [
      {what: 'FAT12, then N88-BASIC, in one image', image: 'two.d88', tool: 'mtools',
       bytes: fat && Buffer.concat([fat, n88Disk()]),
       kinds: ['fat12 (boot sector: 512-byte sectors, 18 a track, 2 FAT copies), 4 files, ' +
                   '1,410,048 bytes free',
               'n88 (system track: 256-byte sectors, 16 a track, 3 FAT copies), 2 files, ' +
                   '317,440 bytes free'],
       names: [['two-disk0-ls.json', 0], ['disk0%2FSAVE%2FSLOT1.DAT', 'disk0/SAVE/SLOT1.DAT'],
               ['disk0%2FREADME.TXT', 'disk0/README.TXT'], ['disk0%2FMAIN.EXE', 'disk0/MAIN.EXE'],
               ['disk0%2FEMPTY.DAT', 'disk0/EMPTY.DAT'], ['two-disk1-ls.json', 1],
               ['disk1%2FGAME.BAS', 'disk1/GAME.BAS'],
               ['disk1%2F\uFF79\uFF9E\uFF70\uFF91', 'disk1/\uFF79\uFF9E\uFF70\uFF91']],
       unsaved: [[], []],
       savedAs: [savedAs('SAVE/SLOT1.DAT as disk0%2FSAVE%2FSLOT1.DAT'),
                 savedAs('GAME.BAS as disk1%2FGAME.BAS')]},
      // 81 60 and 87 40 (a wave dash, a circled 1) as code page 932 reads them: the names
      // listed, saved alone and in Save all as the native d88fs get writes them.
      {what: 'FAT12: a name in code page 932', image: 'wave.d88', tool: 'mtools',
       bytes: fatDisk({folders: [], files: {'WAVE.TXT': Buffer.from('dash\r\n')},
                       renamed: [['WAVE    TXT', Buffer.from([0x81, 0x60, 0x87, 0x40])]]}),
       kinds: ['fat12 (boot sector: 512-byte sectors, 18 a track, 2 FAT copies), 1 file, ' +
                   '1,457,152 bytes free'],
       names: [['wave-disk0-ls.json', 0], ['\uFF5E\u2460.TXT', '\uFF5E\u2460.TXT']],
       unsaved: [[]], savedAs: [null]},
      // Of this one, only Save all.
      {what: 'FAT12 alone', image: 'fat.d88', tool: 'mtools', bytes: fat, onlyAll: true,
       kinds: ['fat12 (boot sector: 512-byte sectors, 18 a track, 2 FAT copies), 4 files, ' +
                   '1,410,048 bytes free'],
       unsaved: [[]],
       savedAs: [savedAs('SAVE/SLOT1.DAT as SAVE%2FSLOT1.DAT')]},
      {what: 'Hu-BASIC 2D: katakana, empty, ASCII saved with size 0, a *, a subdirectory, ' +
             'names a download changes, a broken chain',
       image: 'hu.d88', bytes: huDisk({broken: true}),
       kinds: ['hu (system track: 256-byte sectors, 16 a track, 1 FAT copy), 9 files, ' +
                   '274,432 bytes free'],
       names: [['hu-disk0-ls.json', 0],
               ['\uFF79\uFF9E\uFF70\uFF91.BIN', '\uFF79\uFF9E\uFF70\uFF91.BIN'],
               ['README', 'README'], ['EMPTY.BIN', 'EMPTY.BIN'], ['LOG', 'LOG'],
               ['A%2AB.DAT', 'A%2AB.DAT'], ['SUB%2FREADME', 'SUB/README'],
               ['%2EPROFILE', '.PROFILE'], ['%7ETMP%2E', '~TMP.']],
       unsaved: [[' (not saved: d88fs: "BROKEN": its chain is broken, 4096 of 9000 bytes read; ' +
                  'not written (--force writes what reads))']],
       savedAs: [savedAs('A*B.DAT as A%2AB.DAT')]},
      {what: 'CP/M, the X1turbo 2D layout found by itself: user areas 0 and 3, empty, %XX names',
       image: 'cpm.d88', tool: 'cpmtools', bytes: cpmDisk(),
       kinds: ['cpm (built-in layout x1turbo-2d), 5 files, 296,960 bytes free'],
       names: [['cpm-disk0-ls.json', 0], ['HELLO.TXT', 'HELLO.TXT'], ['EMPTY.DAT', 'EMPTY.DAT'],
               ['3%2FHELLO.TXT', '3/HELLO.TXT'], ['A%25B.BIN', 'A%25B.BIN'],
               ['A%22B%7CC.BIN', 'A%22B%7CC.BIN']],
       unsaved: [[]], savedAs: [savedAs('3:HELLO.TXT as 3%2FHELLO.TXT')]},
      // None recognised without a layout (below); the page's layout choice reads it again as
      // d88fs --cpm-def diskdefs:x1test does, the file's second diskdef.
      {what: 'CP/M of a layout not built in (2 system tracks), with the diskdef x1test given',
       image: 'cpm-other.d88', tool: 'cpmtools', bytes: cpmDisk({systemTracks: 2}),
       layout: 'x1test',
       kinds: ['cpm (layout x1test as given), 5 files, 305,152 bytes free'],
       names: [['cpm-other-disk0-ls.json', 0], ['HELLO.TXT', 'HELLO.TXT'],
               ['EMPTY.DAT', 'EMPTY.DAT'], ['3%2FHELLO.TXT', '3/HELLO.TXT'],
               ['A%25B.BIN', 'A%25B.BIN'], ['A%22B%7CC.BIN', 'A%22B%7CC.BIN']],
       unsaved: [[]], savedAs: [savedAs('3:HELLO.TXT as 3%2FHELLO.TXT')]},
    ];
    for (const row of kinds) {
      await t.test(row.what, {skip: row.bytes === null && `${row.tool} is not installed`},
                   async (each) => {
        const image = writeImage(row.image, row.bytes);
        await choose(image);
        if (row.layout !== undefined) {
          await chooseLayout(writeDiskdefs(), row.layout);
        }
        // Taken away after the row, however it ends.
        each.after(clearLayout);
        assert.equal(await errorText(), '');
        const disks = row.kinds.map((kind, disk) => disk);
        const cpmDef = row.layout === undefined ? null : `diskdefs:${row.layout}`;
        const natives = disks.map((disk) => nativeFs(image, disk, cpmDef));
        const shown = await shownFileSystems();
        assert.equal(shown.length, disks.length);
        natives.forEach((native, i) => {
          assert.equal(shown[i].kind, `File system: ${row.kinds[i]}`);
          // The rows of `d88fs ls --json`, in its order, directories among them.
          assert.deepEqual(shown[i].rows, native.listing.files.map(
              (file) => [file.path, file.size.toLocaleString('en-US'), file.type]));
          assert.deepEqual(shown[i].unsaved, row.unsaved[i]);
          assert.equal(shown[i].savedAs, row.savedAs[i]);
        });
        // Save all holds every file that get writes, byte for byte, under files/, a folder each
        // disk where there are several, beside what tasvek cuts (it finds sectors where it
        // looks on the 2D disks).
        const members = nativeCut(image);
        const written = new Map();
        natives.forEach((native, i) => {
          for (const [local, bytes] of native.files) {
            written.set(`${disks.length > 1 ? `disk${disks[i]}/` : ''}${local}`, bytes);
            members.set(`files/${disks.length > 1 ? `disk${disks[i]}/` : ''}${local}`, bytes);
          }
        });
        const {all} = await saveAll();
        assert.equal(all.name, `${path.basename(image, '.d88')}-tasvek.zip`);
        // Whole, as the system's unzip tests it.
        execFileSync('unzip', ['-tqq', all.path]);
        assertSameFiles(zipFiles(all.path), members);
        if (row.onlyAll) {
          return;
        }
        // Each of them saved alone, and each disk's listing exactly as the native d88fs ls
        // --json prints it.
        const {names, files} = await downloads(page.locator('.file-system'));
        assert.deepEqual(names, row.names.map(([name]) => name));
        assert.deepEqual(
            row.names.map(([, from]) => from).filter((from) => typeof from === 'string').sort(),
            [...written.keys()].sort());
        assertSameFiles(files, new Map(row.names.map(([name, from]) => [
          name, typeof from === 'number' ? Buffer.from(natives[from].json) : written.get(from)])));
      });
    }
    if (fat === null) {
      return;
    }
    const one = writeImage('fat.d88', fat);
    // With another image, Save all of the report holds them under the image's folder, and each
    // single file's name has the image's in front.
    const sample = writeImage('sample.d88', sampleImage);
    await choose([one, sample]);
    const {names, all} = await downloads();
    assert.deepEqual(names.filter((name) => name.startsWith('fat-')),
                     ['fat-disk0-ls.json', 'fat-SAVE%2FSLOT1.DAT', 'fat-README.TXT',
                      'fat-MAIN.EXE', 'fat-EMPTY.DAT']);
    assert.equal(all.name, 'images-tasvek.zip');
    const expected = new Map();
    for (const [local, bytes] of nativeFs(one, 0).files) {
      expected.set(`fat/files/${local}`, bytes);
    }
    for (const [name, bytes] of nativeCut(sample)) {
      expected.set(`sample/${name}`, bytes);
    }
    assertSameFiles(zipFiles(all.path), expected);
    await choose(one);
    // The files in the directory's order, SAVE made first and its file listed under it.
    const shown = await shownFileSystems();
    assert.deepEqual(shown[0].rows.map((row) => row[0]),
                     ['SAVE', 'SAVE/SLOT1.DAT', 'README.TXT', 'MAIN.EXE', 'EMPTY.DAT']);
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-files-1280.png');
    await choose(writeImage('hu.d88', huDisk({broken: true})));
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-files-hu-1280.png');
    await page.setViewportSize({width: 360, height: 800});
    for (const [name, bytes] of [['two', Buffer.concat([fat, n88Disk()])],
                                 ['hu', huDisk({broken: true})]]) {
      await choose(writeImage(`${name}.d88`, bytes));
      assert.equal(await page.evaluate(
          () => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0,
                   name);
      await screenshot(name === 'two' ? 'web-files-360.png' : 'web-files-hu-360.png');
    }
    await page.setViewportSize({width: 1280, height: 800});
    // A disk with no file system says so, and offers no file by name; so does a CP/M disk of a
    // layout d88fs has not built in (as PC-8801 CP/M's), read as d88fs ls reads it without
    // --cpm-def while no layout is given.
    const none = [{kind: 'File system: none recognised', rows: [], unsaved: [], savedAs: null}];
    await choose(sample);
    assert.deepEqual(await shownFileSystems(), none);
    const otherLayout = cpmDisk({systemTracks: 2});
    if (otherLayout === null) {
      return;
    }
    t.after(clearLayout);
    const other = writeImage('cpm-other.d88', otherLayout);
    await choose(other);
    assert.deepEqual(await shownFileSystems(), none);
    assert.equal(nativeFs(other, 0).listing.file_system.kind, null);
    // A layout that d88fs refuses: the disk is not read, and the page gives d88fs's words, as
    // d88fs ls --cpm-def FILE:NAME prints them, where the listing would be (each disk the same).
    // x1test, then a comment to one byte past 1 MiB.
    const bigDefs = writeImage('big.diskdefs', Buffer.concat([
      Buffer.from(cpmDiskdef(2)), Buffer.alloc(1024 * 1024 + 1 - cpmDiskdef(2).length, 0x23)]));
    const refusals = [
      {what: 'a word that is no keyword', file: writeImage('misspelt.diskdefs',
                                                           cpmDiskdef(2).replace('skew', 'skw')),
       name: '', words: 'd88fs: --cpm-def "misspelt.diskdefs": line 7: its first word is no ' +
                        'keyword of a diskdef\n'},
      {what: 'a NAME not in the file', file: writeDiskdefs(), name: 'pc88',
       words: 'd88fs: --cpm-def "diskdefs": it holds no diskdef named "pc88"\n'},
      {what: 'a file one byte larger than d88fs reads, 1 MiB', file: bigDefs, name: 'x1test',
       words: 'd88fs: cannot read the layout file "big.diskdefs": File too large\n'},
    ];
    for (const {what, file, name, words} of refusals) {
      const native = nativeFs(other, 0, `${path.basename(file)}:${name}`);
      assert.equal(native.status, 1, what);
      assert.equal(native.errors, words, what);
      await chooseLayout(file, name);
      assert.equal(await errorText(), '', what);
      const refused = await page.locator('#report .file-system').evaluateAll((all) => all.map(
          (box) => [box.querySelector('.fs-kind').textContent,
                    box.querySelector('.fs-refusal').textContent]));
      assert.deepEqual(refused, [['File system: not read', words.trim()]], what);
      assert.equal(await page.locator('#report .fs-table').count(), 0, what);
      if (name === 'pc88') {
        assert.deepEqual(await axeViolations(), [], what);
        await screenshot('web-cpm-def-refused-1280.png');
      }
      await clearLayout();
    }
    // A diskdefs file dropped on the layout's choice is the layout, not an image to report;
    // then the choice with a layout read, at both widths.
    await page.fill('#layout-name', 'x1test');
    await page.locator('#layout-name').blur();
    await drop([{name: 'diskdefs', bytes: fs.readFileSync(writeDiskdefs())}], '.layout-choice');
    assert.equal((await shownReport()).heading, 'cpm-other.d88');
    assert.equal((await shownFileSystems())[0].kind,
                 'File system: cpm (layout x1test as given), 5 files, 305,152 bytes free');
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-cpm-def-1280.png');
    await page.setViewportSize({width: 360, height: 800});
    assert.equal(await page.evaluate(
        () => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
    await screenshot('web-cpm-def-360.png');
    await page.setViewportSize({width: 1280, height: 800});
    // Another name, once typed, reads the disk again with it.
    await page.fill('#layout-name', 'pc88');
    await page.locator('#layout-name').blur();
    await workDone();
    assert.equal(await page.locator('#report .fs-refusal').textContent(),
                 'd88fs: --cpm-def "diskdefs": it holds no diskdef named "pc88"');
    await clearLayout();
    assert.deepEqual(await shownFileSystems(), none);
  });
  test('puts files by name into a copy of a disk, as the native d88fs put does', async (t) => {
    const fat = fatDisk();
    const cpm = cpmDisk();
    // An even second: FAT keeps a file's time in two-second steps; Hu-BASIC keeps its minute.
    const modified = new Date('2024-05-06T07:08:10Z');
    const cases = [
      {what: 'a name too long for FAT12, nothing put', base: 'fat', image: fat, disk: 0,
       files: {'NEW.TXT': Buffer.from('y'), 'VERYLONGNAME.TXT': Buffer.from('z')},
       lines: 'd88fs: cannot put "VERYLONGNAME.TXT" as VERYLONGNAME.TXT: the name is too long ' +
              'for the file system\'s name fields; nothing written\n'},
      {what: 'N88-BASIC, the second disk: GAME.BAS replaced and a new file', base: 'two',
       image: fat && Buffer.concat([fat, n88Disk()]), disk: 1,
       files: {'GAME.BAS': Buffer.alloc(700, 0x43), 'NEW.DAT': Buffer.from('x')},
       lines: 'replaced GAME.BAS: 700 bytes\nput NEW.DAT: 1 byte\n'},
      {what: 'Hu-BASIC: a katakana name, README replaced, an empty file', base: 'hu',
       image: huDisk(), disk: 0,
       files: {'\uFF7E\uFF70\uFF8C\uFF9E.DAT': Buffer.from('save'),
               'README': Buffer.alloc(700, 0x48), 'ZERO.BIN': Buffer.alloc(0)},
       lines: 'put \uFF7E\uFF70\uFF8C\uFF9E.DAT: 4 bytes\nreplaced README: 700 bytes\n' +
              'put ZERO.BIN: 0 bytes\n'},
      {what: 'Hu-BASIC with a broken chain, nothing put', base: 'hu', image: huDisk({broken: true}),
       disk: 0, files: {'NEW.BIN': Buffer.from('x')},
       lines: 'd88fs: disk 0 of "hu.d88": check finds 1 fault in the file system; nothing ' +
              'written (d88fs check names them)\n'},
      {what: 'CP/M: a new file, HELLO.TXT of user 0 replaced, an empty file, a lower-case name',
       base: 'cpm', image: cpm, disk: 0,
       files: {'NEW.TXT': Buffer.from('n'), 'HELLO.TXT': Buffer.alloc(5000, 0x68),
               'EMPTY2.DAT': Buffer.alloc(0), 'notes.txt': Buffer.from('lower')},
       lines: 'put NEW.TXT: 1 byte\nreplaced HELLO.TXT: 5,000 bytes\nput EMPTY2.DAT: 0 bytes\n' +
              'put NOTES.TXT: 5 bytes\n'},
      // Into a disk that d88fs reads only with --cpm-def, by the layout given on the page.
      {what: 'CP/M of a layout not built in, with the diskdef x1test given: HELLO.TXT replaced',
       base: 'cpm-other', image: cpm && cpmDisk({systemTracks: 2}), disk: 0, layout: 'x1test',
       files: {'HELLO.TXT': Buffer.alloc(3000, 0x68), 'NEW.TXT': Buffer.from('n')},
       lines: 'replaced HELLO.TXT: 3,000 bytes\nput NEW.TXT: 1 byte\n'},
      {what: 'a byte CP/M bars in a name, nothing put', base: 'cpm', image: cpm, disk: 0,
       files: {'A;B.TXT': Buffer.from('z')},
       lines: 'd88fs: cannot put "A;B.TXT" as A;B.TXT: the name\'s byte 2 is one the file system ' +
              'cannot store; nothing written\n'},
      // Stored as code page 932 writes them: 81 60 87 40 and FA 40 81 5F.
      {what: 'FAT12: names in code page 932 (a wave dash, a circled 1, a small roman 1, a ' +
             'full-width backslash)', base: 'fat', image: fat, disk: 0,
       files: {'\uFF5E\u2460.TXT': Buffer.from('wave'), '\u2170\uFF3C.DAT': Buffer.from('i')},
       lines: 'put \uFF5E\u2460.TXT: 4 bytes\nput \u2170\uFF3C.DAT: 1 byte\n'},
      {what: 'FAT12: a new file and README.TXT replaced', base: 'fat', image: fat, disk: 0,
       files: {'NEW.TXT': Buffer.from('A new file.\r\n'),
               'README.TXT': Buffer.alloc(3000, 0x42)},
       lines: 'put NEW.TXT: 13 bytes\nreplaced README.TXT: 3,000 bytes\n'},
    ];
    for (const {what, base, image, disk, files, lines, layout} of cases) {
      await t.test(what, {skip: image === null && 'mtools or cpmtools is not installed'},
                   async (each) => {
        const native = nativeFsPut(base, image, disk, files, modified,
                                   layout === undefined ? null : `diskdefs:${layout}`);
        assert.equal(native.log, lines, what);
        await choose(writeImage(`${base}.d88`, image));
        if (layout !== undefined) {
          await chooseLayout(writeDiskdefs(), layout);
          each.after(clearLayout);
        }
        const box = page.locator('.put-by-name').nth(disk);
        await box.getByLabel('Put files into a copy of this disk').setInputFiles(native.paths);
        await box.locator('.put-log').waitFor();
        // The lines, or the refusal, exactly as the native command prints them.
        assert.equal(await box.locator('.put-log').textContent(), native.log, what);
        const link = box.locator('a[download]');
        if (native.copy === null) {
          assert.notEqual(native.status, 0, what);
          assert.equal(await link.count(), 0, what);
          assert.equal(await box.locator('.put-outcome .image-note').textContent(),
                       'No copy was written: d88fs refused it (exit status 1).', what);
          return;
        }
        assert.equal(native.status, 0, what);
        assert.equal(await link.getAttribute('download'), `${base}-put.d88`, what);
        // Byte for byte, the FAT and Hu-BASIC dates and times included: each file goes with its
        // time.
        const download = await clickedDownload(link);
        assert.ok(fs.readFileSync(await download.path()).equals(native.copy), what);
      });
    }
    if (fat === null) {
      return;
    }
    // The last case's copy, ready to save.
    assert.deepEqual(await axeViolations(), []);
    await screenshot('web-put-by-name-1280.png');
    await page.setViewportSize({width: 360, height: 800});
    assert.equal(await page.evaluate(
        () => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
    await screenshot('web-put-by-name-360.png');
    await page.setViewportSize({width: 1280, height: 800});
    // A file dropped there is put, never taken for a new image: the report stays.
    const native = nativeFsPut('fat', fat, 0, {'NEW.TXT': Buffer.from('dropped')}, new Date());
    await choose(writeImage('fat.d88', fat));
    await drop([{name: 'NEW.TXT', bytes: Buffer.from('dropped')}], '.put-by-name');
    await page.locator('.put-by-name .put-log').waitFor();
    assert.equal((await shownReport()).heading, 'fat.d88');
    assert.equal(await page.locator('.put-by-name .put-log').textContent(), native.log);
    assert.equal(await announced(), 'Put: fat-put.d88 ready to save');
  });

  test('counts its progress over several images and announces each image once', async () => {
    const images = ['a', 'b', 'c'].map((name) => writeImage(`${name}.d88`, sampleImage));
    const archive = zipOf('three.zip', [images[0], images[1],
                                        writeImage('readme.txt', Buffer.from('three\n')),
                                        images[2]]);
    await page.evaluate(() => {
      // Every text that a live region of the page is given, and each place shown.
      window.said = [];
      window.places = new Set();
      const live = [...document.querySelectorAll('[aria-live], [role=status], [role=alert]')];
      for (const region of live) {
        region.lastSaid = region.textContent;
      }
      new MutationObserver(() => {
        for (const region of live) {
          if (region.textContent !== '' && region.textContent !== region.lastSaid) {
            window.said.push(region.textContent);
          }
          region.lastSaid = region.textContent;
        }
        const place = /\((\d+ of \d+)\)/.exec(document.getElementById('status-text').textContent);
        if (place) {
          window.places.add(place[1]);
        }
      }).observe(document.body, {subtree: true, childList: true, characterData: true});
    });
    await choose(archive);
    assert.deepEqual(await page.evaluate(() => window.said), [
      '1 of 4: a.d88', '2 of 4: b.d88', '3 of 4: readme.txt', '4 of 4: c.d88',
      'Report ready: 3 D88 images, 9 files',
    ]);
    assert.ok((await page.evaluate(() => [...window.places])).includes('4 of 4'));
    // The summary at the top, a row an image, each linked to its report.
    assert.deepEqual(await page.locator('.summary-table td:first-child').allInnerTexts(),
                     ['three.zip: a.d88', 'three.zip: b.d88', 'three.zip: c.d88']);
    assert.deepEqual(await page.locator('.summary-table td:nth-child(2)').allInnerTexts(),
                     ['3 files', '3 files', '3 files']);
    await page.locator('.summary-table a').nth(2).click();
    assert.equal(await page.evaluate(() => location.hash), '#image-3');
    assert.equal(await page.locator('#image-3 .image-name').innerText(), 'three.zip: c.d88');
  });

  test('says where the walk over the disks stops', async () => {
    // 70 disks of a header each, and no tracks.
    const disk = Buffer.alloc(688);
    disk.writeUInt32LE(688, 0x1C);
    await choose(writeImage('many.d88', Buffer.concat(Array(70).fill(disk))));
    assert.equal(await page.locator('.image-size').innerText(),
                 '48160 bytes, more than 64 disks; the first 64 are read');
  });

  test('follows the dark scheme, with its colours as far apart as the light ones', async () => {
    // The contrast of two CSS colours, as WCAG reckons it.
    const contrast = (a, b) => {
      const luminance = (colour) => {
        const [r, g, b2] = colour.match(/\d+/g).slice(0, 3).map((v) => {
          const c = Number(v) / 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
      };
      const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (high + 0.05) / (low + 0.05);
    };
    await choose(writeImage('damaged.d88', damagedImage()));
    const colours = () => page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        paper: getComputedStyle(document.documentElement).backgroundColor,
        ink: getComputedStyle(document.body).color,
        link: style('#report a').color,
        good: style('.result-whole .verdict, .doubtful .verdict').color,
        goodPaper: style('.cut-entry.doubtful').backgroundColor,
        bad: style('.result-passed_over .verdict').color,
        badPaper: style('.cut-entry.result-passed_over').backgroundColor,
      };
    });
    const light = await colours();
    await page.emulateMedia({colorScheme: 'dark'});
    try {
      const dark = await colours();
      await screenshot('web-dark-1280.png');
      assert.ok(contrast(dark.paper, 'rgb(0, 0, 0)') < 1.5, `a dark page: ${dark.paper}`);
      for (const [fore, back] of [['ink', 'paper'], ['link', 'paper'], ['good', 'goodPaper'],
                                  ['bad', 'badPaper']]) {
        assert.notEqual(dark[fore], light[fore], fore);
        assert.ok(contrast(dark[fore], dark[back]) >= 4.5,
                  `${fore} on ${back}: ${dark[fore]} on ${dark[back]}`);
      }
    } finally {
      await page.emulateMedia({colorScheme: 'light'});
    }
  });

  test('fits a narrow screen', async () => {
    await page.setViewportSize({width: 360, height: 800});
    const empty = await context.newPage();
    await empty.setViewportSize({width: 360, height: 800});
    await empty.goto(origin + '/');
    await empty.screenshot({path: path.join(screenshotDir, 'web-empty-360.png'), fullPage: true});
    await empty.close();
    const files = [['clean', writeImage('clean.d88', sampleImage)],
                   ['damaged', writeImage('damaged.d88', damagedImage())],
                   ['not-d88', writeImage('not-d88.d88', Buffer.from('not a disk image\n'))]];
    files.push(['several', zipOf('pair.zip', files.slice(0, 2).map(([, file]) => file))]);
    for (const [name, file] of files) {
      await choose(file);
      const overflow = await page.evaluate(
          () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      assert.equal(overflow, 0, name);
      await screenshot(`web-${name}-360.png`);
    }
    await page.setViewportSize({width: 1280, height: 800});
  });

  test('has an icon of its own, asks for none, and says what it needs without JavaScript',
       async () => {
    assert.equal(await page.locator('link[rel=icon]').getAttribute('href'), 'icon.svg');
    assert.ok(ownRequests.has('/icon.svg'));
    assert.equal(ownRequests.has('/favicon.ico'), false);
    const noScript = await browser.newContext({javaScriptEnabled: false});
    const bare = await noScript.newPage();
    await bare.goto(origin + '/');
    assert.match(await bare.locator('main').innerText(), /This page needs JavaScript/);
    await noScript.close();
  });

  test('made no request outside its origin and had no error', () => {
    // The worker's requests pass the same way as the page's.
    assert.ok(ownRequests.has('/worker.js') && ownRequests.has('/tasvek.wasm'));
    assert.deepEqual(foreignRequests, []);
    assert.deepEqual(pageErrors, []);
  });
});

describe('the page with no network', () => {
  test('reads three more images once its server is stopped, and reloads offline', async () => {
    const ownServer = await startServer(() => siteDir);
    const siteOrigin = `http://127.0.0.1:${ownServer.address().port}`;
    const offlineContext = await browser.newContext({acceptDownloads: true});
    const mainPage = page;
    page = await offlineContext.newPage();
    try {
      await page.goto(siteOrigin + '/');
      // The site is kept once the service worker controls the page.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      const images = [['sample.d88', sampleImage], ['damaged.d88', damagedImage()],
                      ['flagged.d88', flaggedImage()], ['again.d88', sampleImage]]
                         .map(([name, bytes]) => writeImage(name, bytes));
      const reportOf = async (image) => {
        await choose(image);
        assert.equal(await errorText(), '', image);
        assert.equal((await shownReport()).heading, path.basename(image));
        assertSameFiles((await downloads()).files, nativeCut(image));
      };
      await reportOf(images[0]);
      ownServer.closeAllConnections();
      await new Promise((resolve) => ownServer.close(resolve));
      assert.equal(await page.evaluate((url) => fetch(url, {cache: 'no-store', mode: 'no-cors'})
                                                    .then(() => 'answered', () => 'refused'),
                                       siteOrigin + '/no-such-file'),
                   'refused', 'the server is gone');
      for (const image of images.slice(1)) {
        await reportOf(image);
      }
      // Stopped, the worker is replaced from the kept copy.
      const held = await pageWorker();
      await holdReads(held);
      await page.setInputFiles('#image-input', writeImage('hostile.d88', hostileImage()));
      await readingHeld(held, 'hostile.d88');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#note').innerText(), 'Stopped before the work was done.');
      await reportOf(images[1]);
      await offlineContext.setOffline(true);
      await page.reload();
      assert.equal(await page.locator('#version').innerText(), projectVersion);
      await reportOf(images[2]);
      await page.getByRole('button', {name: 'Try the sample image'}).click();
      await page.waitForFunction(() => document.title === 'sample.d88: 3 files – tasvek');
    } finally {
      page = mainPage;
      await offlineContext.close();
    }
  });
});

// The site as another build of it: the same files under another build's digest.
function otherBuild(name) {
  const dir = path.join(workDir, name);
  fs.cpSync(siteDir, dir, {recursive: true});
  const digest = /const kCacheName = 'tasvek-([0-9a-f]+)'/.exec(
      fs.readFileSync(path.join(dir, 'service-worker.js'), 'utf8'))[1];
  const other = crypto.createHash('sha256').update(name).digest('hex').slice(0, 16);
  for (const file of ['service-worker.js', 'page.js', 'worker.js']) {
    const text = fs.readFileSync(path.join(dir, file), 'utf8');
    assert.ok(text.includes(digest), file);
    fs.writeFileSync(path.join(dir, file), text.replaceAll(digest, other));
  }
  return {dir, digest: other};
}

describe('the page when a new build comes', () => {
  test('says a new version is ready, keeps its own build until reloaded, then runs the new one',
       async () => {
    let root = siteDir;
    const ownServer = await startServer(() => root);
    const siteOrigin = `http://127.0.0.1:${ownServer.address().port}`;
    const updateContext = await browser.newContext();
    const mainPage = page;
    page = await updateContext.newPage();
    try {
      await page.goto(siteOrigin + '/');
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      assert.equal(await page.locator('#update').isHidden(), true);
      const next = otherBuild('site-next');
      root = next.dir;
      // The first visit after the new build is the old build, kept; it says the new is ready.
      await page.reload();
      await page.locator('#update').waitFor();
      assert.equal(await page.locator('#update').innerText(), 'A new version is ready: reload');
      assert.equal(await announced(), 'A new version is ready: reload');
      assert.deepEqual(await axeViolations(), []);
      await screenshot('web-update-1280.png');
      await page.setViewportSize({width: 360, height: 800});
      await screenshot('web-update-360.png');
      await page.setViewportSize({width: 1280, height: 800});
      // Meanwhile it works, a worker after Stop included, with the program of its own build.
      const image = writeImage('sample.d88', sampleImage);
      const held = await pageWorker();
      await holdReads(held);
      await page.setInputFiles('#image-input', writeImage('hostile.d88', hostileImage()));
      await readingHeld(held, 'hostile.d88');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#note').innerText(), 'Stopped before the work was done.');
      await choose(image);
      assert.equal(await errorText(), '');
      assert.equal((await shownReport()).cards, 3);
      await Promise.all([page.waitForNavigation(),
                         page.getByRole('button', {name: 'reload'}).click()]);
      assert.deepEqual(await page.evaluate(() => caches.keys()), [`tasvek-${next.digest}`]);
      assert.equal(await page.locator('#update').isHidden(), true);
      await choose(image);
      assert.equal((await shownReport()).cards, 3);
    } finally {
      page = mainPage;
      await updateContext.close();
      ownServer.close();
    }
  });

  test('starts no worker of another build: it says so, and asks for a reload', async () => {
    const other = otherBuild('site-other');
    const mixedContext = await browser.newContext({serviceWorkers: 'block'});
    await mixedContext.route('**/worker.js', (route) => route.fulfill({
      status: 200, contentType: 'text/javascript',
      body: fs.readFileSync(path.join(other.dir, 'worker.js')),
    }));
    const mixed = await mixedContext.newPage();
    try {
      await mixed.goto(origin + '/');
      await mixed.waitForFunction(() => document.body.dataset.program === 'failed');
      assert.equal(await mixed.locator('#update').isHidden(), false);
      await mixed.setInputFiles('#image-input', writeImage('sample.d88', sampleImage));
      await mixed.locator('#error').waitFor();
      assert.match(await mixed.locator('#error').innerText(),
                   /^This page and its program are of different builds .* Reload the page\.$/);
      assert.equal(await mixed.locator('.cut-entry').count(), 0);
    } finally {
      await mixedContext.close();
    }
  });
});

describe('a page that cannot work', () => {
  test('says so at once when opened from a file, with what to do, and offers nothing',
       async () => {
    const context = await browser.newContext();
    const local = await context.newPage();
    await local.goto('file://' + path.join(siteDir, 'index.html'));
    await local.locator('#error').waitFor({timeout: 5000});
    assert.match(await local.locator('#error').innerText(), /opened from a file.*http\.server/s);
    assert.equal(await local.locator('#image-input').isDisabled(), true);
    assert.equal(await local.locator('#status').isHidden(), true);
    assert.equal(await local.locator('#version').innerText(), projectVersion);
    await context.close();
  });

  test('says at once that it cannot work without WebAssembly or workers', async () => {
    for (const missing of ['WebAssembly', 'Worker']) {
      const context = await browser.newContext();
      await context.addInitScript((name) => {
        delete self[name];
      }, missing);
      const bare = await context.newPage();
      await bare.goto(origin + '/');
      await bare.locator('#error').waitFor({timeout: 5000});
      assert.match(await bare.locator('#error').innerText(), /needs Web Workers and WebAssembly/,
                   missing);
      assert.equal(await bare.locator('#image-input').isDisabled(), true, missing);
      await context.close();
    }
  });

  test('names a missing program file when a file is chosen, not before, once, and recovers',
       async () => {
    const context = await browser.newContext({serviceWorkers: 'block'});
    await context.route('**/tasvek.wasm', (route) => route.fulfill({status: 404}));
    const broken = await context.newPage();
    await broken.goto(origin + '/');
    await broken.waitForFunction(() => document.body.dataset.program === 'failed');
    assert.equal(await broken.locator('#error').isHidden(), true);
    const image = writeImage('sample.d88', sampleImage);
    await broken.setInputFiles('#image-input', image);
    await broken.locator('#error').waitFor();
    assert.match(await broken.locator('#error').innerText(), new RegExp(
        "^The page's program cannot be loaded: tasvek\\.wasm cannot be loaded \\(HTTP 404\\)\\."));
    assert.equal(await broken.locator('#status').isHidden(), true);
    assert.equal(await broken.locator('#announcer').innerText(),
                 await broken.locator('#error').innerText());
    // With the file back, the next choice is read.
    await context.unroute('**/tasvek.wasm');
    await broken.setInputFiles('#image-input', image);
    await broken.locator('.cut-entry').first().waitFor({timeout: 30000});
    assert.equal(await broken.locator('#error').isHidden(), true);
    assert.equal(await broken.locator('.cut-entry').count(), 3);
    await context.close();
  });
});
