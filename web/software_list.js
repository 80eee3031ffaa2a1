// A software list given to the page, read with the browser's own XML parser: its roms by
// SHA-1, each with the entry that lists it, to name an image as a known dump as d88info does.
// The page's build of d88info has no XML parser of its own, nor a CRC32, so a rom listed
// without a SHA-1 is not matched here.
'use strict';

const TasvekSoftwareList = (() => {
  // The text of the child element `tag` of `parent`, or ''.
  function childText(parent, tag) {
    for (const child of parent.children) {
      if (child.tagName === tag) {
        return child.textContent;
      }
    }
    return '';
  }

  // The parser's own words on why the XML is not well formed, without its headings.
  function parserErrorText(error) {
    const detail = error.getElementsByTagName('div')[0] || error;
    return detail.textContent.trim().replace(/\s+/g, ' ');
  }

  // The list in `text`, from the file `fileName`: {name, error, bySha1}, with error the reason
  // in words when the list cannot be used (bySha1 then empty).
  function parse(fileName, text) {
    const list = {name: fileName, error: null, bySha1: new Map()};
    const xml = new DOMParser().parseFromString(text, 'application/xml');
    const error = xml.getElementsByTagName('parsererror')[0];
    if (error !== undefined) {
      list.error = parserErrorText(error);
      return list;
    }
    const root = xml.documentElement;
    if (root.tagName !== 'softwarelist') {
      list.error = `the root element is <${root.tagName}>, not <softwarelist>`;
      return list;
    }
    list.name = root.getAttribute('name') || fileName;
    for (const software of root.children) {
      if (software.tagName !== 'software') {
        continue;
      }
      const entry = {
        list: list.name,
        software: software.getAttribute('name') || '',
        description: childText(software, 'description'),
        year: childText(software, 'year'),
        publisher: childText(software, 'publisher'),
      };
      for (const rom of software.getElementsByTagName('rom')) {
        const sha1 = (rom.getAttribute('sha1') || '').toLowerCase();
        if (sha1 === '') {
          continue;
        }
        const matches = list.bySha1.get(sha1) || [];
        matches.push({...entry, rom: rom.getAttribute('name') || ''});
        list.bySha1.set(sha1, matches);
      }
    }
    return list;
  }

  // The list in the file the user chose; a file that cannot be read is a list with its error.
  async function read(file) {
    try {
      return parse(file.name, await file.text());
    } catch (error) {
      return {name: file.name, error: `it cannot be read (${error.message})`, bySha1: new Map()};
    }
  }

  return {read};
})();
