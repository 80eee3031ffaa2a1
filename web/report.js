// The report on one image, built as page elements from d88info's JSON report and the files
// that tasvek left. Every text from the image goes in as text, never as markup.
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

  function plural(count, one, many) {
    return `${count} ${count === 1 ? one : many}`;
  }

  function render(container, details) {
    container.replaceChildren();
    let report;
    try {
      report = JSON.parse(details.report.output);
    } catch (error) {
      report = null;
    }
    const heading = element('h2', 'image-name', details.fileName);
    container.append(heading, element('p', 'image-size', plural(details.fileSize, 'byte', 'bytes')));
    if (report === null) {
      container.append(element('pre', 'text-report', details.report.output));
    }
    renderDownloads(container, details.cut.files);
    if (details.report.status !== 0) {
      return {error: `The image could not be read: ${details.report.errors.trim()}`};
    }
    if (details.cut.files.length === 0) {
      return {error: 'Nothing to cut: tasvek finds none of PROG, OP and CAST in this image.'};
    }
    return {error: null};
  }

  function renderDownloads(container, files) {
    const list = element('ul', 'downloads');
    for (const file of files) {
      const item = element('li');
      const link = element('a', 'download', `Save ${file.name}`);
      link.href = file.url;
      link.download = file.name;
      item.append(link, ` (${plural(file.size, 'byte', 'bytes')})`);
      list.append(item);
    }
    container.append(list);
  }

  return {render, hex};
})();
