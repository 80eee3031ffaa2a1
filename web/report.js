// The report on the files the user gave, as page elements: for each image (a file, or a member
// of a ZIP or gzip file) from d88info's JSON report and the files that tasvek left: what the
// file is, the files with their verdicts and flagged sectors and the links that save them, the
// problems, and the disks with their tracks, runs of alike tracks on one line as the text
// report has them. The words of the verdicts, flags and track listings are d88info's own, as
// its JSON carries them. Text from the image goes in as text, never as markup; d88info has
// already escaped the bytes of names that are not printable.
'use strict';

const TasvekReport = (() => {
  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) {
      node.className = className;
    }
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  function hex(value) {
    return '0x' + value.toString(16).toUpperCase().padStart(2, '0');
  }

  function sizeText(value) {
    return `${value} (0x${value.toString(16).toUpperCase()})`;
  }

  function plural(count, one, many) {
    return `${count} ${count === 1 ? one : many}`;
  }

  // ---- The files ---------------------------------------------------------------------------

  // A file read through flagged sectors, or through sectors that could not be checked, is
  // not as trustworthy as a clean one: its card and its verdict say so.
  function isDoubtful(entry) {
    return entry.flagged.length > 0 || entry.unchecked > 0;
  }

  function verdictText(entry) {
    let text = entry.verdict;
    if (entry.flagged.length > 0) {
      text += `, ${plural(entry.flagged.length, 'sector', 'sectors')} flagged`;
    }
    if (entry.unchecked > 0) {
      text += `, ${plural(entry.unchecked, 'sector', 'sectors')} not checked`;
    }
    return text;
  }

  // `prefix`: what the download's name has before the file's, so that several images do not
  // give several files of one name.
  function renderCutEntry(entry, file, prefix) {
    const item = element('li', `cut-entry result-${entry.result}` +
                                   (isDoubtful(entry) ? ' doubtful' : ''));
    const head = element('div', 'cut-head');
    head.append(element('span', 'cut-name', entry.name),
                element('span', 'verdict', verdictText(entry)));
    item.append(head, element('p', 'cut-where',
                              `track ${entry.track} sector ${entry.sector}, ${entry.length} bytes`));
    if (entry.flagged_text !== null) {
      item.append(element('p', 'flag-head', `${entry.flagged_text}:`));
      const flags = element('ul', 'flags');
      for (const sector of entry.flagged) {
        flags.append(element('li', '', sector.text));
      }
      item.append(flags);
    }
    if (entry.unchecked_text !== null) {
      item.append(element('p', 'flag-head', entry.unchecked_text));
    }
    if (file) {
      const save = element('p', 'save');
      const link = element('a', 'cut-file', `Save ${file.name}`);
      link.href = file.url;
      link.download = prefix + file.name;
      save.append(link, ` (${plural(file.size, 'byte', 'bytes')})`);
      item.append(save);
    } else if (entry.result !== 'passed_over') {
      item.append(element('p', 'save', 'tasvek did not write this file.'));
    }
    return item;
  }

  // Save all: the files tasvek wrote in one ZIP named after the image.
  function renderSaveAll(section, image) {
    if (image.zipUrl === undefined) {
      return;
    }
    const save = element('p', 'save-all');
    const link = element('a', 'save-all-link', 'Save all');
    link.href = image.zipUrl;
    link.download = `${image.folder}-tasvek.zip`;
    const names = image.cut.files.map((file) => file.name);
    if (image.fileSystems.some((fs) => fs.files.some((file) => file.bytes !== null))) {
      names.push('the files by name under files/');
    }
    save.append(link, ` (${names.join(', ')} in ${link.download})`);
    section.append(save);
  }

  function renderCut(container, cut, filesByName, image) {
    const section = element('section', 'cut');
    section.append(element('h3', '', 'Files cut by tasvek from disk 0'));
    renderSaveAll(section, image);
    const list = element('ul', 'cut-list');
    for (const entry of cut) {
      list.append(renderCutEntry(entry, filesByName.get(entry.name), image.downloadPrefix));
    }
    section.append(list);
    if (image.putBack !== undefined) {
      renderPutBack(section, image);
    }
    container.append(section);
  }

  // ---- Putting changed files back ----------------------------------------------------------

  // The file input that takes changed PROG, OP and CAST for the image, a drop target of its own
  // for them (a file dropped there is never taken for a new image), and the place where
  // d88put's account and the changed copy are shown; `image.putBack(files, force, box)` does
  // the work.
  // Files dropped on `box` go to `take` (an array, empty when nothing was a file), never to the
  // page's own drop handler, which would replace the report; the box is marked while a drag is
  // over it.
  function dropTarget(box, take) {
    box.addEventListener('dragover', (event) => {
      event.preventDefault();
      box.classList.add('put-dragging');
    });
    box.addEventListener('dragleave', (event) => {
      if (!box.contains(event.relatedTarget)) {
        box.classList.remove('put-dragging');
      }
    });
    box.addEventListener('drop', (event) => {
      event.preventDefault();
      box.classList.remove('put-dragging');
      take([...event.dataTransfer.files]);
    });
  }

  function renderPutBack(section, image) {
    const box = element('div', 'put-back');
    const input = element('input', 'put-input');
    input.type = 'file';
    input.multiple = true;
    input.id = `put-${image.putId}`;
    const label = element('label', 'put-label', 'Put changed files back');
    label.htmlFor = input.id;
    const force = element('input');
    force.type = 'checkbox';
    force.id = `force-${image.putId}`;
    const forceLabel = element('label', 'put-force', ' also over sectors with a status or a ' +
                                                         'deleted-data mark (--force)');
    forceLabel.prepend(force);
    const hint = element('p', 'hint', `PROG, OP and/or CAST, named so (or ${image.folder}-PROG ` +
                                          'and so on, as the page saved them), chosen or dropped ' +
                                          'here: the page makes a copy of the image with them ' +
                                          'put back, as d88put does.');
    // Said once by the page's announcer when it comes.
    const outcome = element('div', 'put-outcome');
    input.addEventListener('change', () => {
      const files = [...input.files];
      input.value = '';
      if (files.length > 0) {
        image.putBack(files, force.checked, outcome);
      }
    });
    const line = element('p', 'put-choice');
    line.append(label, ' ', input);
    box.append(line, forceLabel, hint, outcome);
    dropTarget(box, (files) => {
      if (files.length > 0) {
        image.putBack(files, force.checked, outcome);
      }
    });
    section.append(box);
  }

  // What d88put said and did for the files given, in `box`: its lines, its refusals, and the
  // changed copy to save when it wrote one. `run`: {status, log, url, name, size} or
  // {refusal} when the page could not give the files to d88put.
  function renderPutOutcome(box, run) {
    box.replaceChildren();
    if (run.refusal !== undefined) {
      box.append(element('p', 'image-note', run.refusal));
      return;
    }
    const log = element('pre', 'put-log', run.log);
    box.append(log);
    if (run.url === null) {
      box.append(element('p', 'image-note', `No copy was written: ${run.command ?? 'd88put'} ` +
                                                `refused it (exit status ${run.status}).`));
      return;
    }
    const save = element('p', 'save');
    const link = element('a', 'put-file', `Save ${run.name}`);
    link.href = run.url;
    link.download = run.name;
    save.append(link, ` (${plural(run.size, 'byte', 'bytes')})`);
    box.append(save);
  }

  // The file input that takes files to put by name into a copy of the disk, a drop target of
  // its own (a file dropped there is never taken for a new image), and the place where
  // d88fs put's lines and the copy are shown; `image.putByName(files, disk, box)` does the
  // work.
  function renderPutByName(container, image, disk) {
    const box = element('div', 'put-back put-by-name');
    const input = element('input', 'put-input');
    input.type = 'file';
    input.multiple = true;
    input.id = `put-name-${image.putId ?? 'held'}-${disk}`;
    const label = element('label', 'put-label', 'Put files into a copy of this disk');
    label.htmlFor = input.id;
    const hint = element('p', 'hint', 'Files chosen or dropped here go onto the disk under ' +
                                          'their own names (a file of the same name is ' +
                                          'replaced): the page makes a copy of the image with ' +
                                          'them, as d88fs put does.');
    const outcome = element('div', 'put-outcome');
    const take = (files) => {
      if (files.length > 0) {
        image.putByName(files, disk, outcome);
      }
    };
    input.addEventListener('change', () => {
      const files = [...input.files];
      input.value = '';
      take(files);
    });
    const line = element('p', 'put-choice');
    line.append(label, ' ', input);
    box.append(line, hint, outcome);
    dropTarget(box, take);
    container.append(box);
  }

  // ---- The problems ------------------------------------------------------------------------

  function renderProblems(container, problems, cut) {
    const section = element('section', 'problems');
    section.append(element('h3', '', 'Problems in the image\'s structure'));
    if (problems.length === 0) {
      const whole = cut.every((entry) => entry.result === 'whole' && !isDoubtful(entry));
      section.append(element('p', 'none', 'No structural problems in the image.' +
                                              (whole ? '' : ' What tasvek could not read ' +
                                                                'cleanly is shown above.')));
    } else {
      const list = element('ul');
      for (const problem of problems) {
        const where = `disk ${problem.disk}` + (problem.track === null ? '' : ` track ${problem.track}`);
        const item = element('li');
        item.append(`${where}: `, element('code', '', problem.kind), `, ${problem.detail}`);
        list.append(item);
      }
      section.append(list);
    }
    container.append(section);
  }

  // ---- The notes -----------------------------------------------------------------------------

  // The variants of real images that d88info reads as their writers meant them: no problem,
  // but worth knowing; nothing when there are none.
  function renderNotes(container, notes) {
    if (notes.length === 0) {
      return;
    }
    const section = element('section', 'notes');
    section.append(element('h3', '', 'Notes'));
    const list = element('ul');
    for (const note of notes) {
      const item = element('li');
      item.append(`${note.disk === null ? 'file' : `disk ${note.disk}`}: `,
                  element('code', '', note.kind), `, ${note.detail}`);
      list.append(item);
    }
    section.append(list);
    container.append(section);
  }

  // ---- The disks and their tracks ----------------------------------------------------------

  // The tracks that the text report shows on one line, as d88info grouped them: each group
  // with its first and last track and the words and notes of its line.
  function trackGroups(tracks) {
    const groups = [];
    for (const track of tracks) {
      const last = groups[groups.length - 1];
      if (last && track.grouped_from === last.first.track) {
        last.last = track;
      } else {
        groups.push({first: track, last: track, text: track.listing, notes: track.record_notes});
      }
    }
    return groups;
  }

  // The line's head in d88info's words, as its text report has it.
  function groupHead(group) {
    return group.first.line_head;
  }

  function renderTracks(section, tracks) {
    if (tracks.length === 0) {
      section.append(element('p', 'none', 'Tracks: none.'));
      return;
    }
    const list = element('ul', 'tracks');
    for (const group of trackGroups(tracks)) {
      const item = element('li');
      item.append(element('span', 'track-head', groupHead(group)), `: ${group.text}`);
      if (group.notes.length > 0) {
        // One text for all the notes of a track: a hostile track has hundreds.
        item.append(element('div', 'record-notes', group.notes.join('\n')));
      }
      list.append(item);
    }
    section.append(element('h4', '', 'Tracks'), list);
  }

  // ---- The files of a disk's file system ---------------------------------------------------

  // The file system that d88fs finds on the disk, in d88info's words, and its files as
  // `d88fs ls` lists them: name, size and type, each linked to its bytes as `d88fs get` writes
  // them, saved by its path in Save all as one name (after `prefix`); a file get would not
  // write, with get's reason.
  function renderFileSystem(section, fs, prefix, folder, image) {
    // A part of the disk's section under its own heading, not a landmark: an image of several
    // disks has several.
    const box = element('div', 'file-system');
    box.append(element('h4', '', 'Files by name'));
    section.append(box);
    // No listing at all: d88fs refused before it read the disk (a CP/M layout that gives
    // none), in its own words.
    if (fs.listing === null && fs.errors.trim() !== '') {
      box.append(element('p', 'fs-kind', 'File system: not read'),
                 element('p', 'fs-refusal', fs.errors.trim()));
      return;
    }
    box.append(element('p', 'fs-kind', `File system: ${fs.text}`));
    if (fs.listing === null || fs.listing.file_system.kind === null) {
      return;
    }
    if (fs.url !== undefined) {
      const save = element('p', 'save');
      const link = element('a', 'fs-listing', 'Save the listing');
      link.href = fs.url;
      link.download = `${folder}-disk${fs.disk}-ls.json`;
      save.append(link, ' (JSON Lines, as d88fs ls --json prints it)');
      box.append(save);
    }
    const rows = fs.listing.files;
    if (rows.length === 0) {
      box.append(element('p', 'none', 'No files.'));
    } else {
      renderFsTable(box, fs, rows, prefix);
    }
    if (image.putByName !== undefined) {
      renderPutByName(box, image, fs.disk);
    }
  }

  function renderFsTable(box, fs, rows, prefix) {
    const files = new Map(fs.files.map((file) => [file.index, file]));
    const table = element('table', 'fs-table');
    const caption = element('caption', 'visually-hidden', `The files of disk ${fs.disk}`);
    const head = element('tr');
    for (const [title, className] of [['Name', ''], ['Size (bytes)', 'fs-size'],
                                      ['Type', '']]) {
      const cell = element('th', className, title);
      cell.scope = 'col';
      head.append(cell);
    }
    const thead = element('thead');
    thead.append(head);
    const tbody = element('tbody');
    rows.forEach((row, index) => {
      const line = element('tr');
      const name = element('td', 'fs-name');
      const file = files.get(index);
      if (file !== undefined && file.url !== undefined) {
        const link = element('a', 'fs-file', row.path);
        link.href = file.url;
        link.download = prefix + file.savedName;
        name.append(link);
      } else {
        name.append(row.path);
        if (file !== undefined && file.errors.trim() !== '') {
          name.append(element('span', 'fs-unsaved', ` (not saved: ${file.errors.trim()})`));
        }
      }
      line.append(name, element('td', 'fs-size', row.size.toLocaleString('en-US')),
                  element('td', '', row.type));
      tbody.append(line);
    });
    table.append(caption, thead, tbody);
    box.append(table);
    // A name saved otherwise than listed is told, with the first of them.
    const renamed = rows.map((row, index) => [row, files.get(index)]).find(
        ([row, file]) => file !== undefined && file.url !== undefined &&
                         file.savedName !== row.path);
    if (renamed !== undefined) {
      const [row, file] = renamed;
      box.append(element('p', 'hint fs-saved-as',
                         'Each file is saved by its path in Save all, with %XX for what a ' +
                             'file\'s name cannot hold, as d88fs get writes it: ' +
                             `${row.path} as ${prefix}${file.savedName}.`));
    }
  }

  function writeProtectText(disk) {
    const value = disk.write_protect;
    return hex(value) +
           (disk.write_protected ? ' (protected)' : value === 0x00 ? ' (not protected)' : '');
  }

  // `fs`: what d88fs finds on the disk (or undefined), `prefix` what its files' downloads have
  // before their names, `folder` the image's name in Save all.
  function renderDisk(container, disk, fs, prefix, folder, image) {
    const section = element('section', 'disk');
    section.append(element('h3', '', `Disk ${disk.index}`));
    const facts = element('dl', 'facts');
    const fact = (term, value) => facts.append(element('dt', '', term), element('dd', '', value));
    fact('start', sizeText(disk.start));
    section.append(facts);
    container.append(section);
    if (!disk.header_read) {
      fact('header', 'cannot be read');
      return;
    }
    if (disk.same_as_disk !== null) {
      fact('same as', `disk ${disk.same_as_disk}, shown there`);
      return;
    }
    fact('size', sizeText(disk.size));
    fact('name', `"${disk.name}"`);
    if (disk.name_hex !== '') {
      fact('name bytes', disk.name_hex.replace(/(..)(?!$)/g, '$1 '));
    }
    if (typeof disk.name_sjis === 'string' && disk.name_sjis !== disk.name) {
      fact('name (Shift_JIS)', disk.name_sjis);
    }
    fact('media type', hex(disk.media_type) + (disk.media ? ` (${disk.media})` : ''));
    fact('write protect', writeProtectText(disk));
    if (fs !== undefined) {
      renderFileSystem(section, fs, prefix, folder, image);
    }
    renderTracks(section, disk.tracks);
  }

  // ---- The whole report --------------------------------------------------------------------

  const kContainerNames = {
    zip: 'a ZIP archive',
    gzip: 'a gzip file',
    bzip2: 'a bzip2 file',
    xz: 'an xz file',
    '7z': 'a 7z archive',
    lzh: 'an LZH archive',
    rar: 'a RAR archive',
    png: 'a PNG image',
    jpeg: 'a JPEG image',
    gif: 'a GIF image',
    pdf: 'a PDF document',
    text: 'a text file',
    archive: 'an archive',
    raw: 'a raw sector image',
  };
  // Archives that may hold an image but that the page does not open.
  // The names of members that a sentence gives at most; the others are counted.
  const kNamedMembers = 20;

  // The file's name less its directories and its extension, to name what is saved from it.
  function baseName(name) {
    const last = name.slice(name.lastIndexOf('/') + 1);
    const dot = last.lastIndexOf('.');
    return (dot > 0 ? last.slice(0, dot) : last) || 'image';
  }

  // A count of bytes in full, as a limit is given: "1,073,741,825 bytes".
  function exactBytes(count) {
    return plural(count, 'byte', 'bytes').replace(/^\d+/, count.toLocaleString('en-US'));
  }

  // One sentence on a file that is not a D88 image, from d88info's format and container; null
  // for a D88 image.
  function notD88Sentence(image) {
    const document = image.report.document;
    if (image.size === 0) {
      return 'This file is empty: it is not a D88 image, and there is nothing to cut.';
    }
    if (document.format === 'not_d88') {
      const geometry = document.raw_geometry;
      const what = geometry
                       ? `a raw sector image (${plural(geometry.cylinders, 'cylinder', 'cylinders')}, ` +
                             `${plural(geometry.heads, 'head', 'heads')}, ` +
                             `${plural(geometry.sectors, 'sector', 'sectors')} of ` +
                             `${geometry.sector_size} bytes)`
                       : kContainerNames[document.container];
      return what ? `This is ${what}, not a D88 image.` : 'This file is not a D88 image.';
    }
    return null;
  }

  function isD88(image) {
    return image.report.status === 0 && image.report.document !== null &&
           notD88Sentence(image) === null;
  }

  function knownText(entry) {
    return `${entry.list}/${entry.software} "${entry.description}" (${entry.year}, ` +
           `${entry.publisher}), ${entry.rom}`;
  }

  // Whether the image is a known dump of the software list given, if any: `known`, the roms
  // that match it as d88info found them (by its size and CRC32 where the build has no SHA-1).
  function renderKnown(article, list, known) {
    if (list === null) {
      return;
    }
    if (list.error !== null) {
      article.append(element('p', 'image-note',
                             `The software list ${list.name} could not be used: ${list.error}.`));
      return;
    }
    const named = known.named;
    const more = known.count > named.length ? ` and ${known.count - named.length} more` : '';
    article.append(element('p', 'known', known.count === 0
                                             ? `Not in the software list given (${list.name}).`
                                             : `Known dump: ${named.map(knownText).join('; ')}${more}`));
  }

  // An image's article under `heading`, with the place of its row in the summary.
  function renderArticle(report, heading) {
    const article = element('article', 'image-report');
    article.id = `image-${report.rows.length + 1}`;
    const title = element('h2', 'image-name', heading);
    title.tabIndex = -1;
    article.append(title);
    report.container.append(article);
    return article;
  }

  // What stands in the way of the files, in words, or null.
  function cutObstacle(image) {
    if (image.report.document.cut_read === false) {
      return image.report.document.cut_note;
    }
    if (image.cut.status !== 0) {
      return `tasvek could not write every file: ${image.cut.errors.trim()}`;
    }
    if (image.cut.files.length === 0) {
      return 'Nothing to cut: tasvek finds the first sector of none of PROG, OP and CAST on ' +
             'disk 0 of this image.';
    }
    return null;
  }

  // The image's size and disks; where the walk over the disks stopped, that it did.
  function sizeLine(image, document) {
    const size = plural(image.size, 'byte', 'bytes');
    if (document.problems.some((problem) => problem.kind === 'disk_limit')) {
      return `${size}, more than ${document.disk_count} disks; the first ` +
             `${document.disk_count} are read`;
    }
    return `${size}, ${plural(document.disk_count, 'disk', 'disks')}`;
  }

  // The verdict on an image, from d88info's facts on it and what tasvek wrote: `kind` clean,
  // flagged (every file whole, one read through flagged or unchecked sectors) or problems (a
  // file passed over, broken off or not written, or a problem in the image's structure);
  // `short` for the title and the announcement ("3 files, 1 flagged", "2 of 3 files,
  // problems"), `line` to open the image's report.
  function imageVerdict(document, cut) {
    const written = cut.files.length;
    const entries = document.cut;
    const notWhole = entries.filter((entry) => entry.result !== 'whole');
    const doubtful = entries.filter((entry) => entry.result === 'whole' && isDoubtful(entry));
    const problems = document.problems.length;
    const kind = problems > 0 || notWhole.length > 0 || document.cut_read === false ||
                         cut.status !== 0
                     ? 'problems'
                     : doubtful.length > 0 ? 'flagged' : 'clean';
    const files = written === entries.length ? plural(written, 'file', 'files')
                                             : `${written} of ${entries.length} files`;
    const short = files + (kind === 'problems' ? ', problems'
                           : kind === 'flagged' ? `, ${doubtful.length} flagged` : '');
    const asides = [
      ...(document.cut_read === false ? ['the files cannot be read'] : []),
      ...notWhole.map((entry) => `${entry.name} ${entry.result === 'passed_over' ? 'passed over'
                                                                                : 'broken off'}`),
      ...doubtful.map((entry) => `${entry.name} flagged`),
    ];
    const label = {clean: 'Clean', flagged: 'Flagged', problems: 'Problems'}[kind];
    const line = `${label}: ${files}` +
                 (asides.length > 0 ? `; ${asides.join(', ')}` : ', each whole, no sector flagged') +
                 `; ${problems === 0 ? 'no structural problems'
                                    : plural(problems, 'structural problem', 'structural problems')}.`;
    return {kind, short, line};
  }

  // The summary's words on an image's files: how many are offered, and those to look at.
  function cutSummary(document, files) {
    const doubts = document.cut.filter((entry) => entry.result !== 'whole' || isDoubtful(entry))
                       .map((entry) => entry.name);
    const problems = document.problems.length;
    return (files === 0 ? 'no files to save' : plural(files, 'file', 'files')) +
           (doubts.length > 0 ? `; not whole or flagged: ${doubts.join(', ')}` : '') +
           (problems > 0 ? `; ${plural(problems, 'structural problem', 'structural problems')}`
                         : '');
  }

  // One image's report under `heading`, checked against the software list `list` (or null);
  // returns how many files it offers, and adds its row to the summary.
  function renderImage(report, image, heading, list) {
    const article = renderArticle(report, heading);
    const row = (outcome, files = 0, verdict = {kind: 'other', short: null}) => {
      report.rows.push({name: heading, id: article.id, outcome, kind: verdict.kind});
      return {files, kind: verdict.kind, short: verdict.short};
    };
    const {report: run, cut} = image;
    const document = run.document;
    const size = plural(image.size, 'byte', 'bytes');
    if (run.status !== 0 || document === null) {
      const reason = run.errors.trim() || 'd88info gave no report';
      article.append(element('p', 'image-size', size),
                     element('p', 'image-note',
                             `The file could not be read as a disk image: ${reason}`));
      return row('not read');
    }
    const sentence = notD88Sentence(image);
    if (sentence !== null) {
      article.append(element('p', 'image-size', size), element('p', 'not-d88', sentence));
      return row('not a D88 image');
    }
    if (document.disk_count === 0) {
      // A D88 image cut short before its first disk header: no disk, so nothing to cut and no
      // file to show as passed over.
      article.append(element('p', 'image-size', size),
                     element('p', 'no-disk', 'This D88 image holds no disk that can be read: ' +
                                                 'it ends before its first disk header is ' +
                                                 'whole. There is nothing to cut.'));
      return row('no disk that can be read');
    }
    const verdict = imageVerdict(document, cut);
    article.append(element('p', `image-verdict verdict-${verdict.kind}`, verdict.line),
                   element('p', 'image-size', sizeLine(image, document)));
    // Null from a build without nettle: the line is left out, as d88info's JSON leaves it null.
    if (typeof document.sha1 === 'string') {
      const line = element('p', 'image-sha1', 'SHA-1 ');
      line.append(element('code', '', document.sha1));
      article.append(line);
    }
    renderKnown(article, list, image.known);
    const obstacle = cutObstacle(image);
    if (obstacle !== null) {
      article.append(element('p', 'image-note', obstacle));
    }
    if (document.cut_read !== false) {
      renderCut(article, document.cut, new Map(cut.files.map((file) => [file.name, file])), image);
    }
    renderProblems(article, document.problems, document.cut);
    renderNotes(article, document.notes);
    const fileSystems = new Map(image.fileSystems.map((fs) => [fs.disk, fs]));
    for (const disk of document.disks) {
      renderDisk(article, disk, fileSystems.get(disk.index), image.downloadPrefix ?? '',
                 image.folder ?? baseName(image.rawName), image);
    }
    return row(cutSummary(document, cut.files.length), cut.files.length, verdict);
  }

  function failureSentence(source) {
    const failure = source.failure;
    switch (failure.kind) {
      case 'too_large':
        return `This file is too large for the page: ${exactBytes(source.size)}; the page reads ` +
               `up to ${failure.limit.toLocaleString('en-US')}. The command-line tasvek reads it.`;
      case 'folder':
        return 'This is a folder: choose the images inside it.';
      case 'unreadable':
        return `The file could not be read (${failure.message}). It may have been moved, ` +
               'changed or removed since it was chosen: choose it again.';
      default:
        return `This is ${kContainerNames[source.container]} that cannot be opened: ` +
               `${failure.message}.`;
    }
  }

  // At most kNamedMembers names, the rest counted.
  function namesText(names) {
    const shown = names.slice(0, kNamedMembers).join(', ');
    return names.length > kNamedMembers ? `${shown} and ${names.length - kNamedMembers} more`
                                        : shown;
  }

  // The members of an archive that are not reported, in `parent`: damaged ones, each with why
  // (and a row of the summary each when `rows`), and those past the limits, in one line.
  function renderUnreported(report, source, parent, rows) {
    for (const member of source.damagedMembers) {
      parent.append(element(
          'p', 'damaged-member',
          `${source.name}: ${member.name} is damaged: ${member.reason}. It is not reported and ` +
              'nothing of it is offered.'));
      if (rows) {
        report.rows.push({name: `${source.name}: ${member.name}`, id: null,
                          outcome: `damaged: ${member.reason}`, kind: 'problems'});
      }
    }
    const over = source.overLimitMembers;
    if (over.length > 0) {
      const {memberBytes, archiveBytes, archiveMembers} = source.limits;
      parent.append(element(
          'p', 'over-limit',
          `${source.name}: not opened, past the limits of ${exactBytes(memberBytes)} a member ` +
              `and of ${exactBytes(archiveBytes)} unpacked or ` +
              `${archiveMembers.toLocaleString('en-US')} members an archive: ` +
              `${namesText(over)}.`));
    }
    if (source.stopped) {
      // The walk ends at the budget, as d88info's does: what lies further is not looked at.
      const {archiveBytes, archiveMembers} = source.limits;
      parent.append(element(
          'p', 'walk-stopped',
          `${source.name}: not looked at past ${archiveMembers.toLocaleString('en-US')} members ` +
              `or ${exactBytes(archiveBytes)} unpacked.`));
    }
  }

  // One file as the user gave it; returns {images, files, other, damaged, flagged, problems}
  // for the outcome, with the verdict of the one image it is, if it is one.
  function renderSource(report, source, list) {
    const none = {images: 0, files: 0, other: 0, damaged: 0, flagged: 0, problems: 0};
    if (source.failure !== null && source.images.length === 0) {
      const article = renderArticle(report, source.name);
      article.append(element('p', 'not-read', failureSentence(source)));
      report.rows.push({name: source.name, id: article.id, outcome: 'not read', kind: 'other'});
      renderUnreported(report, source, article, false);
      return {...none, other: 1, damaged: source.damagedMembers.length};
    }
    const counted = (counts, {files, kind}) => {
      counts.files += files;
      counts.flagged += kind === 'flagged' ? 1 : 0;
      counts.problems += kind === 'problems' ? 1 : 0;
      return counts;
    };
    if (source.container === null) {
      const [image] = source.images;
      const shown = renderImage(report, image, source.name, list);
      return counted({...none, images: isD88(image) ? 1 : 0, other: isD88(image) ? 0 : 1,
                      short: shown.short}, shown);
    }
    const images = source.images.filter(isD88);
    const others = source.images.filter((image) => !isD88(image)).map((image) => image.name);
    const what = kContainerNames[source.container];
    const asides = others.length > 0 ? `; not D88: ${namesText(others)}` : '';
    const damaged = source.damagedMembers.length;
    if (images.length === 0) {
      // An archive whose only members are damaged is said to be just that.
      const article = renderArticle(report, source.name);
      if (damaged === 0 || others.length > 0) {
        article.append(element('p', 'not-d88', `This is ${what} that holds no ` +
                                                   `${damaged > 0 ? 'sound ' : ''}D88 image` +
                                                   `${asides}.`));
      }
      renderUnreported(report, source, article, false);
      const outcome = damaged === 0 ? 'no D88 image'
                      : damaged === 1 ? `damaged: ${source.damagedMembers[0].reason}`
                                      : `${damaged} damaged members`;
      report.rows.push({name: source.name, id: article.id, outcome,
                        kind: damaged > 0 ? 'problems' : 'other'});
      return {...none, other: damaged > 0 ? 0 : 1, damaged};
    }
    const count = plural(images.length, 'D88 image', 'D88 images');
    report.container.append(
        element('p', 'archive-note', `${source.name} is ${what} with ${count}${asides}.`));
    renderUnreported(report, source, report.container, true);
    if (source.failure !== null) {
      report.container.append(element('p', 'not-read', failureSentence(source)));
    }
    const counts = {...none, images: images.length, damaged};
    for (const image of images) {
      const shown = renderImage(report, image, `${source.name}: ${image.name}`, list);
      counts.short = shown.short;
      counted(counts, shown);
    }
    return counts;
  }

  // The table of the images at the top, each row linked to its report; and Save all's one ZIP
  // of the files of every image, a folder each.
  function renderSummary(report, allUrl, sources) {
    const section = element('section', 'summary');
    const title = element('h2', '', 'Summary');
    title.tabIndex = -1;
    section.append(title);
    if (allUrl !== null) {
      const save = element('p', 'save-all');
      const link = element('a', 'save-all-link', 'Save all');
      link.href = allUrl;
      link.download = sources.length === 1 ? `${baseName(sources[0].name)}-all-tasvek.zip`
                                           : 'images-tasvek.zip';
      save.append(link, ` (the files of every image, a folder for each, in ${link.download})`);
      section.append(save);
    }
    const table = element('table', 'summary-table');
    const head = element('tr');
    head.append(element('th', '', 'Image'), element('th', '', 'Outcome'));
    table.append(head);
    for (const row of report.rows) {
      const line = element('tr');
      const name = element('td');
      if (row.id === null) {
        name.textContent = row.name;
      } else {
        const link = element('a', '', row.name);
        link.href = `#${row.id}`;
        name.append(link);
      }
      // Coloured as the cards are, the words saying the same.
      line.append(name, element('td', `outcome outcome-${row.kind}`, row.outcome));
      table.append(line);
    }
    section.append(table);
    report.container.prepend(section);
  }

  // Fills `container` with the report on `sources`, each image checked against the software
  // list `list` when one is given (null otherwise), with Save all of every image at `allUrl`
  // (or null); returns the outcome in a few words, for the live region and the title.
  function render(container, sources, list, allUrl) {
    container.replaceChildren();
    const withFiles = sources.flatMap((source) => source.images)
                          .filter((image) => image.zip !== null);
    for (const image of withFiles) {
      image.downloadPrefix = withFiles.length > 1 ? `${image.folder}-` : '';
    }
    const report = {container, rows: []};
    const total = {images: 0, files: 0, other: 0, damaged: 0, flagged: 0, problems: 0};
    let short = null;
    for (const source of sources) {
      const counts = renderSource(report, source, list);
      for (const key of Object.keys(total)) {
        total[key] += counts[key];
      }
      short = counts.short ?? short;
    }
    if (report.rows.length > 1) {
      renderSummary(report, allUrl, sources);
    }
    const filesText = total.files === 0 ? 'no files to save' : plural(total.files, 'file', 'files');
    const damagedText = total.damaged > 0
                            ? `, ${plural(total.damaged, 'damaged member', 'damaged members')}`
                            : '';
    if (sources.length === 1 && total.files === 0 && total.damaged === 0) {
      const only = container.querySelector('.not-d88, .no-disk, .not-read, .image-note');
      return only ? only.textContent : filesText;
    }
    if (total.images === 1 && total.other === 0) {
      return (short ?? filesText) + damagedText;
    }
    // Over several images, how many of them are flagged or have problems: never an all-clear
    // for a choice that holds one of them.
    const verdicts = (total.problems > 0 ? `, ${total.problems} with problems` : '') +
                     (total.flagged > 0 ? `, ${total.flagged} flagged` : '');
    return `${plural(total.images, 'D88 image', 'D88 images')}, ${filesText}${verdicts}` +
           damagedText +
           (total.other > 0 ? `, ${plural(total.other, 'other file', 'other files')}` : '');
  }

  return {render, renderPutOutcome};
})();
