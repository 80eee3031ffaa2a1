// The report on one image as page elements, from d88info's JSON report, the track lines of
// its text report and the files that tasvek left: the files with their verdicts and flagged
// sectors, the problems, and the disks with their tracks, runs of alike tracks on one line.
// Text from the image goes in as text, never as markup; d88info has already escaped the bytes
// of names that are not printable.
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

  function renderCutEntry(entry, file) {
    const item = element('li', `cut-entry result-${entry.result}`);
    const head = element('div', 'cut-head');
    head.append(element('span', 'cut-name', entry.name),
                element('span', 'verdict', entry.verdict));
    item.append(head, element('p', 'cut-where',
                              `track ${entry.track} sector ${entry.sector}, ${entry.length} bytes`));
    if (entry.flagged.length > 0) {
      item.append(element('p', 'flag-head',
                          `${plural(entry.flagged.length, 'sector', 'sectors')} flagged:`));
      const flags = element('ul', 'flags');
      for (const sector of entry.flagged) {
        flags.append(element('li', '', `track ${sector.track} R ${sector.r} ${sector.reason}`));
      }
      item.append(flags);
    }
    if (entry.unchecked > 0) {
      item.append(element('p', 'flag-head',
                          entry.unchecked === 1
                              ? '1 sector not checked for flags, its record lies too far into ' +
                                    'its track'
                              : `${entry.unchecked} sectors not checked for flags, their ` +
                                    'records lie too far into their tracks'));
    }
    if (file) {
      const save = element('p', 'save');
      const link = element('a', 'cut-file', `Save ${file.name}`);
      link.href = file.url;
      link.download = file.name;
      save.append(link, ` (${plural(file.size, 'byte', 'bytes')})`);
      item.append(save);
    } else if (entry.result !== 'passed_over') {
      item.append(element('p', 'save', 'tasvek did not write this file.'));
    }
    return item;
  }

  function renderCut(container, cut, filesByName) {
    const section = element('section', 'cut');
    section.append(element('h3', '', 'Files cut by tasvek from disk 0'));
    const list = element('ul', 'cut-list');
    for (const entry of cut) {
      list.append(renderCutEntry(entry, filesByName.get(entry.name)));
    }
    section.append(list);
    container.append(section);
  }

  // ---- The problems ------------------------------------------------------------------------

  function renderProblems(container, problems) {
    const section = element('section', 'problems');
    section.append(element('h3', '', 'Problems'));
    if (problems.length === 0) {
      section.append(element('p', 'none', 'None found.'));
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

  // ---- The disks and their tracks ----------------------------------------------------------

  // The track lines of d88info's text report, disk by disk: for each track its text after
  // the head and the lines of its records that have something unusual to tell. A name in
  // the report has its control bytes escaped, so no line of the image's own text can pass
  // for a track line.
  function trackLinesByDisk(reportText) {
    const disks = new Map();
    let tracks = null;
    for (const line of reportText.split('\n')) {
      const disk = /^disk (\d+)$/.exec(line);
      const track = /^  track (\d+) \(C \d+ H \d+\): (.*)$/.exec(line);
      if (disk !== null) {
        tracks = [];
        disks.set(Number(disk[1]), tracks);
      } else if (line === '' || !line.startsWith(' ')) {
        tracks = null;
      } else if (tracks !== null && track !== null) {
        tracks.push({track: Number(track[1]), text: track[2], notes: []});
      } else if (tracks !== null && tracks.length > 0 && line.startsWith('    record ')) {
        tracks[tracks.length - 1].notes.push(line.slice(4));
      }
    }
    return disks;
  }

  // Consecutive tracks with the same line and nothing unusual in their records make one line.
  function trackGroups(tracks) {
    const groups = [];
    for (const track of tracks) {
      const last = groups[groups.length - 1];
      if (last && track.notes.length === 0 && last.notes.length === 0 &&
          last.text === track.text && last.lastTrack === track.track - 1) {
        last.lastTrack = track.track;
      } else {
        groups.push({firstTrack: track.track, lastTrack: track.track, text: track.text,
                     notes: track.notes});
      }
    }
    return groups;
  }

  function groupHead(group) {
    if (group.firstTrack === group.lastTrack) {
      const track = group.firstTrack;
      return `track ${track} (C ${track >> 1} H ${track & 1})`;
    }
    return `tracks ${group.firstTrack}–${group.lastTrack}`;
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

  function writeProtectText(value) {
    return hex(value) + (value === 0x00 ? ' (not protected)' : value === 0x10 ? ' (protected)' : '');
  }

  function renderDisk(container, disk, trackLines) {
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
    fact('media type', hex(disk.media_type) + (disk.media ? ` (${disk.media})` : ''));
    fact('write protect', writeProtectText(disk.write_protect));
    renderTracks(section, trackLines.get(disk.index) || []);
  }

  // ---- The whole report --------------------------------------------------------------------

  // Fills `container`; returns {error}: what stands in the way of the files, in words, or null.
  function render(container, details) {
    container.replaceChildren();
    const {report, cut} = details;
    container.append(element('h2', 'image-name', details.fileName));
    const document = report.document;
    const size = plural(details.fileSize, 'byte', 'bytes');
    if (report.status !== 0 || document === null) {
      container.append(element('p', 'image-size', size));
      const reason = report.errors.trim() || 'd88info gave no report';
      return {error: `The file could not be read as a disk image: ${reason}`};
    }
    container.append(
        element('p', 'image-size', `${size}, ${plural(document.disk_count, 'disk', 'disks')}`));
    const filesByName = new Map(cut.files.map((file) => [file.name, file]));
    renderCut(container, document.cut, filesByName);
    renderProblems(container, document.problems);
    const trackLines = trackLinesByDisk(report.text);
    for (const disk of document.disks) {
      renderDisk(container, disk, trackLines);
    }
    if (document.disk_count === 0) {
      // What the file is instead, in the text report's words: "a ZIP archive".
      const other = /^format: not a D88 image \((.*)\)$/m.exec(report.text);
      return {
        error: details.fileSize === 0 ? 'The file is empty: there is nothing to read.'
            : other !== null          ? `This is not a D88 image (${other[1]}), so there is ` +
                    'nothing to cut.'
                                      : 'This is not a D88 image: the file does not hold one ' +
                    'complete disk header (688 bytes), so there is nothing to cut.',
      };
    }
    if (cut.status !== 0) {
      return {error: `tasvek could not write every file: ${cut.errors.trim()}`};
    }
    if (cut.files.length === 0) {
      return {
        error: 'Nothing to cut: tasvek finds the first sector of none of PROG, OP and CAST ' +
               'on disk 0 of this image.',
      };
    }
    return {error: null};
  }

  return {render};
})();
