// The page: takes files from the file input, from a drop or the sample button, hands them to
// the worker, shows a sign of progress while it runs, then the report and the files to save.
// Every choice is read afresh, the same file included, and the old report goes the moment it
// is made. One worker serves the whole visit; it is replaced only when a job is stopped or
// it fails. A service worker keeps the site, so that the page works with no network.
'use strict';

(() => {
  const kStepTexts = {
    loading: 'Starting',
    reading: 'Reading',
    reporting: 'Reading what the image holds:',
    cutting: 'Cutting PROG, OP and CAST from',
    listing: 'Reading the software list',
  };
  // How long the program may take to start before the page gives up on it.
  const kStartLimitMs = 30000;
  const kServeHint = 'Serve the site over http instead: in its folder run ' +
                     '"python3 -m http.server --bind 127.0.0.1" and open http://127.0.0.1:8000/.';
  const kTitle = document.title;
  // The build of the site this page belongs to (scripts/build-web writes its digest here, and
  // in the worker): a worker of another build is not used.
  const kBuild = '@SITE_DIGEST@';

  const input = document.getElementById('image-input');
  const listInput = document.getElementById('list-input');
  const layoutInput = document.getElementById('layout-input');
  const layoutName = document.getElementById('layout-name');
  const layoutClear = document.getElementById('layout-clear');
  const sampleButton = document.getElementById('sample-button');
  const chosenName = document.getElementById('chosen-name');
  const statusBox = document.getElementById('status');
  const statusText = document.getElementById('status-text');
  const statusTime = document.getElementById('status-time');
  const stopButton = document.getElementById('stop-button');
  const announcer = document.getElementById('announcer');
  const errorBox = document.getElementById('error');
  const noteBox = document.getElementById('note');
  const reportBox = document.getElementById('report');
  const updateBox = document.getElementById('update');
  const reloadButton = document.getElementById('reload-button');

  let worker = null;
  // 'starting', 'ready' or 'failed', with the reason in words when failed; the body carries
  // it as data-program for whoever watches the page.
  let program = {state: 'starting', reason: ''};
  // {id, files, step, name, index, total, announced, startedAt, timer, list} while the worker
  // works.
  let job = null;
  let jobCount = 0;
  let downloadUrls = [];
  let lastFiles = null;  // what was chosen last, to check again against a new software list
  let softwareList = {file: null, read: Promise.resolve(null)};  // the list, read once
  let announceTimer = 0;
  // The limits of the native commands that the page keeps to, as the first worker gives them
  // from the build: {putImageBytes, listBytes}; the same for every worker of the build.
  let limitsKnown = null;
  const limitsGiven = new Promise((resolve) => {
    limitsKnown = resolve;
  });
  // The put-backs asked of the worker, by their number: where each one's outcome goes.
  const putRequests = new Map();
  let putRequestCount = 0;

  function setProgram(state, reason = '') {
    program = {state, reason};
    document.body.dataset.program = state;
  }

  // Says `text` once in the live region. The same words again are emptied first and said a
  // moment later, as a live region speaks only on a change.
  function announce(text) {
    clearTimeout(announceTimer);
    if (text !== '' && announcer.textContent === text) {
      announcer.textContent = '';
      announceTimer = setTimeout(() => {
        announcer.textContent = text;
      }, 50);
    } else {
      announcer.textContent = text;
    }
  }

  // What the choice is called in the title: its one file, or its first and a count.
  function choiceName(files) {
    return files.length === 1 ? files[0].name : `${files[0].name} and ${files.length - 1} more`;
  }

  function setTitle(outcome) {
    document.title = outcome === null ? kTitle : `${outcome} – tasvek`;
  }

  function showError(message) {
    errorBox.textContent = message;
    errorBox.hidden = false;
    announce(message);
  }

  // A message that is no fault, such as Stop's: in the page's normal style.
  function showNote(message) {
    noteBox.textContent = message;
    noteBox.hidden = false;
    announce(message);
  }

  function clearResult() {
    errorBox.hidden = true;
    errorBox.textContent = '';
    noteBox.hidden = true;
    noteBox.textContent = '';
    reportBox.hidden = true;
    reportBox.replaceChildren();
    for (const url of downloadUrls) {
      URL.revokeObjectURL(url);
    }
    downloadUrls = [];
    putRequests.clear();
    // The images that the report could put files back into go with it.
    worker?.postMessage({type: 'drop'});
  }

  // The step on the screen, with the image's place among all and the running seconds; each
  // image is announced once, when the worker knows it for an image of its own (`image`: not an
  // archive), not at each step.
  function showStep(step, name, index = job.index, total = job.total, image = false) {
    Object.assign(job, {step, name, index, total});
    const place = total > 1 ? ` (${index} of ${total})` : '';
    const text = `${kStepTexts[step]}${name ? ' ' + name : ''}${place} …`;
    if (statusText.textContent !== text) {
      statusText.textContent = text;
    }
    if (image && index > job.announced) {
      job.announced = index;
      announce(`${index} of ${total}: ${name}`);
    }
    const elapsed = performance.now() - job.startedAt;
    statusTime.textContent = `${(elapsed / 1000).toFixed(1)} s`;
    if (program.state === 'starting' && elapsed > kStartLimitMs) {
      setProgram('failed', `The page's program did not start within ${kStartLimitMs / 1000} s.`);
      failJob(program.reason);
    }
  }

  function stopJob() {
    clearInterval(job.timer);
    job = null;
    statusBox.hidden = true;
  }

  function startWorker() {
    if (worker !== null) {
      worker.terminate();
      worker = null;
    }
    setProgram('starting');
    try {
      worker = new Worker('worker.js');
    } catch (error) {
      setProgram('failed', `The page's program cannot start here (${error.message}).`);
      return;
    }
    worker.onmessage = (event) => onWorkerMessage(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      const reason = `The page's program stopped with an error (${event.message ||
                                                                   'no reason given'}).`;
      if (program.state === 'starting') {
        setProgram('failed', `${reason} The site may be incomplete: build it again with ` +
                                 'scripts/build-web and serve the whole folder.');
      }
      failJob(reason);
    };
  }

  // A page and a worker of different builds: the site was replaced while the page was open.
  // The worker is not used, and the page asks to be reloaded.
  function refuseBuild(build) {
    worker.terminate();
    worker = null;
    setProgram('failed', 'This page and its program are of different builds (the site was ' +
                             `updated while the page was open: ${kBuild} and ${build}). ` +
                             'Reload the page.');
    showUpdate();
    failJob(program.reason);
  }

  // "A new version is ready": the service worker has kept a new build of the site.
  function showUpdate() {
    updateBox.hidden = false;
  }

  // The job ends with `message`. A program that failed to start is tried afresh at the next
  // choice; one that failed while working is replaced now.
  function failJob(message) {
    if (job === null) {
      return;
    }
    const name = choiceName(job.files);
    stopJob();
    showError(program.state === 'failed' ? program.reason : message);
    setTitle(`${name}: not read`);
    errorBox.focus();
    if (program.state === 'failed') {
      worker?.terminate();
      worker = null;
    } else {
      startWorker();
    }
  }

  function onWorkerMessage(message) {
    if (message.jobId !== undefined && (job === null || message.jobId !== job.id)) {
      return;
    }
    switch (message.type) {
      case 'ready':
        if (message.build !== kBuild) {
          refuseBuild(message.build);
          break;
        }
        limitsKnown(message.limits);
        setProgram('ready');
        break;
      case 'startup_failure':
        setProgram('failed', `The page's program cannot be loaded: ${message.message}. The ` +
                                 'site is incomplete: build it again with scripts/build-web ' +
                                 'and serve the whole folder.');
        failJob(program.reason);
        break;
      case 'progress':
        showStep(message.step, message.name, message.index, message.total, message.image);
        break;
      case 'result': {
        // The list as the worker read it, or as the page refused it.
        const finished = job;
        finished.list.then((list) => {
          if (job === finished) {
            stopJob();
            showResult(finished.files, message, message.list ?? list);
          }
        });
        break;
      }
      case 'failure':
        failJob(`The file could not be examined: ${message.message}`);
        break;
      case 'put_result':
        showPutResult(message);
        break;
    }
  }

  // The name of the cut table's file that `name` is, as d88put finds it in its folder: PROG,
  // OP or CAST exactly, or as the page saved it from this image among several
  // ("IMAGE-PROG", IMAGE the image's folder); null for any other name, another image's
  // included.
  function cutFileName(name, image) {
    for (const cut of ['PROG', 'OP', 'CAST']) {
      if (name === cut || name === `${image.folder}-${cut}`) {
        return cut;
      }
    }
    return null;
  }

  // Gives `files` to d88put in the worker, to be put back into `image`; the outcome goes
  // into `box`.
  function putBack(image, files, force, box) {
    const named = files.map((file) => ({name: cutFileName(file.name, image), file}));
    const strange = named.filter((entry) => entry.name === null).map((entry) => entry.file.name);
    const refuse = (refusal) => {
      TasvekReport.renderPutOutcome(box, {refusal});
      announce(refusal);
    };
    if (image.putTooLarge) {
      refuse(`Not put back: this image is larger than the ` +
             `${image.putLimit.toLocaleString('en-US')} bytes that d88put reads.`);
      return;
    }
    if (strange.length > 0) {
      refuse(`Not put back: ${strange.join(', ')} ${strange.length === 1 ? 'is' : 'are'} none ` +
             `of PROG, OP and CAST, nor ${image.folder}-PROG, -OP or -CAST. Give each file ` +
             'under the name tasvek gave it, or the page saved it under for this image.');
      return;
    }
    for (const name of ['PROG', 'OP', 'CAST']) {
      const same = named.filter((entry) => entry.name === name);
      if (same.length > 1) {
        refuse(`Not put back: ${same.map((entry) => entry.file.name).join(' and ')} are both ` +
               `${name}. Give one of them.`);
        return;
      }
    }
    const request = ++putRequestCount;
    putRequests.set(request, {box, image});
    box.replaceChildren();
    box.textContent = 'Putting the files back …';
    worker.postMessage({type: 'put', putRequest: request, putId: image.putId,
                        folder: image.folder, files: named, force});
  }

  // Gives `files` to d88fs put in the worker, each put under its own name into a copy of disk
  // `disk` of `image`; the outcome goes into `box`. Every name goes to d88fs, which refuses
  // the ones the disk cannot store, in its own words.
  function putByName(image, files, disk, box) {
    if (image.putTooLarge) {
      const refusal = `Not put: this image is larger than the ` +
                      `${image.putLimit.toLocaleString('en-US')} bytes that d88fs put reads.`;
      TasvekReport.renderPutOutcome(box, {refusal});
      announce(refusal);
      return;
    }
    const request = ++putRequestCount;
    putRequests.set(request, {box, image, command: 'd88fs'});
    box.replaceChildren();
    box.textContent = 'Putting the files …';
    worker.postMessage({type: 'fs_put', putRequest: request, putId: image.putId,
                        folder: image.folder ?? folderOf(image.rawName), disk, files});
  }

  // An image's name less its folders and extension, as Save all names its folder: an image
  // with nothing to save has none there.
  function folderOf(name) {
    const last = name.slice(name.lastIndexOf('/') + 1);
    const dot = last.lastIndexOf('.');
    return (dot > 0 ? last.slice(0, dot) : last) || 'image';
  }

  function showPutResult(message) {
    const request = putRequests.get(message.putRequest);
    putRequests.delete(message.putRequest);
    if (request === undefined || !request.box.isConnected) {
      return;
    }
    if (message.failure !== undefined) {
      TasvekReport.renderPutOutcome(request.box,
                                    {refusal: `The files could not be put back: ${message.failure}`});
      return;
    }
    const url = message.bytes === null ? null : objectUrl(message.bytes, 'application/octet-stream');
    TasvekReport.renderPutOutcome(request.box, {
      command: request.command ?? 'd88put', status: message.status, log: message.log, url,
      name: message.name, size: message.bytes === null ? 0 : message.bytes.byteLength,
    });
    const done = request.command === undefined ? 'Put back' : 'Put';
    announce(url === null ? `Not ${done.toLowerCase()}: ${message.errors.trim()}`
                          : `${done}: ${message.name} ready to save`);
  }

  function objectUrl(bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    downloadUrls.push(url);
    return url;
  }

  function showResult(files, {sources, all}, list) {
    for (const source of sources) {
      for (const image of source.images) {
        for (const file of image.cut.files) {
          file.url = objectUrl(file.bytes, 'application/octet-stream');
          file.size = file.bytes.byteLength;
        }
        for (const fs of image.fileSystems) {
          if (fs.listing !== null && fs.listing.file_system.kind !== null) {
            fs.url = objectUrl(fs.json, 'application/json');
          }
          for (const file of fs.files) {
            if (file.bytes !== null) {
              file.url = objectUrl(file.bytes, 'application/octet-stream');
            }
          }
        }
        if (image.zip !== null) {
          image.zipUrl = objectUrl(image.zip, 'application/zip');
        }
        if (image.cut.files.length > 0 && (image.putId !== undefined || image.putTooLarge)) {
          image.putBack = (chosen, force, box) => putBack(image, chosen, force, box);
        }
        if (image.putId !== undefined || image.putTooLarge) {
          image.putByName = (chosen, disk, box) => putByName(image, chosen, disk, box);
        }
      }
    }
    const allUrl = all === null ? null : objectUrl(all, 'application/zip');
    const outcome = TasvekReport.render(reportBox, sources, list, allUrl);
    reportBox.hidden = false;
    announce(`Report ready: ${outcome}`);
    // Each file under its name as the commands show it (sources are the files, in their order).
    setTitle(`${choiceName(sources)}: ${outcome}`);
    reportBox.querySelector('h2')?.focus();
  }

  // The software list chosen, which the worker reads with d88info's own reader: {name, file},
  // or null when none is chosen. A list larger than d88info reads is refused at once, unread,
  // in d88info's words ({name, error}).
  function chosenList() {
    const file = listInput.files[0] || null;
    if (file !== softwareList.file) {
      const read = () => limitsGiven.then((known) => (
          file.size > known.listBytes
              ? {name: file.name,
                 error: `it is larger than ${known.listBytes.toLocaleString('en-US')} bytes, ` +
                        'more than any list holds'}
              : {name: file.name, error: null, file}));
      softwareList = {file, read: file === null ? Promise.resolve(null) : read()};
    }
    return softwareList.read;
  }

  // The CP/M layout chosen for d88fs, {file, name} as --cpm-def FILE:NAME, or null; the worker
  // reads the file with d88fs's own code, which refuses one that gives no layout.
  function chosenLayout() {
    const file = layoutInput.files[0] || null;
    return file === null ? null : {file, name: layoutName.value};
  }

  // `folders`: for each file, whether it is a folder (as a drop may give), which is not read.
  function examine(files, folders = []) {
    if (job !== null) {
      // A new choice replaces the one still being worked on.
      stopJob();
      startWorker();
    }
    clearResult();
    lastFiles = files;
    chosenName.textContent = files.map((file) => file.name).join(', ');
    if (program.state === 'failed') {
      // Perhaps the site is whole again: the program is tried afresh for this choice.
      startWorker();
      if (program.state === 'failed') {
        showError(program.reason);
        return;
      }
    }
    job = {id: ++jobCount, files, step: 'loading', name: '', index: 0, total: files.length,
           announced: 0, startedAt: performance.now(), timer: 0, list: chosenList()};
    statusText.textContent = '';
    job.timer = setInterval(() => showStep(job.step, job.name), 100);
    showStep('loading', '');
    statusBox.hidden = false;
    setTitle(`${choiceName(files)}: reading`);
    const started = job;
    job.list.then((list) => {
      if (job === started) {
        worker.postMessage({jobId: started.id, files, folders,
                            list: list !== null && list.error === null ? list.file : null,
                            layout: chosenLayout()});
      }
    });
  }

  function stop() {
    if (job !== null) {
      const name = choiceName(job.files);
      stopJob();
      startWorker();
      showNote('Stopped before the work was done.');
      setTitle(`${name}: stopped`);
      input.focus();
    }
  }

  input.addEventListener('change', () => {
    const files = [...input.files];
    // Emptied, the input sends a change event for the next choice even when it is the same
    // file again (perhaps rewritten since); the name stays on the page beside it.
    input.value = '';
    if (files.length > 0) {
      examine(files);
    }
  });

  // A software list given or changed checks the files already chosen against it.
  listInput.addEventListener('change', () => {
    if (lastFiles !== null) {
      examine(lastFiles);
    }
  });

  // A layout given, changed or taken away reads the files chosen again with it.
  function layoutChanged() {
    layoutClear.hidden = layoutInput.files.length === 0;
    if (lastFiles !== null) {
      examine(lastFiles);
    }
  }
  layoutInput.addEventListener('change', layoutChanged);
  layoutName.addEventListener('change', () => {
    if (layoutInput.files.length > 0) {
      layoutChanged();
    }
  });
  layoutClear.addEventListener('click', () => {
    layoutInput.value = '';
    layoutChanged();
    layoutInput.focus();
  });

  // The sample image that the site carries, as though it had been chosen.
  sampleButton.addEventListener('click', async () => {
    let file;
    try {
      const response = await fetch('sample.d88');
      if (!response.ok) {
        throw new Error(`HTTP ${response.status}`);
      }
      file = new File([await response.blob()], 'sample.d88');
    } catch (error) {
      clearResult();
      showError(`The sample image cannot be loaded (${error.message}).`);
      return;
    }
    examine([file]);
  });

  stopButton.addEventListener('click', stop);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && job !== null) {
      event.preventDefault();
      stop();
    }
  });

  // Files dropped anywhere on the page; the browser would otherwise open them.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) {
      document.body.classList.remove('dragging');
    }
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const files = [...event.dataTransfer.files];
    // Files dropped on a put-back are its own (it takes them), never a new choice.
    if (files.length === 0 || input.disabled ||
        (event.target instanceof Element && event.target.closest('.put-back') !== null)) {
      return;
    }
    // Those dropped on the software list's or the layout's choice are the list or the layout.
    for (const [choice, target] of [['.list-choice', listInput], ['.layout-choice', layoutInput]]) {
      if (event.target instanceof Element && event.target.closest(choice) !== null) {
        const transfer = new DataTransfer();
        transfer.items.add(files[0]);
        target.files = transfer.files;
        target.dispatchEvent(new Event('change'));
        return;
      }
    }
    // A folder comes as a file of its own that cannot be read: said to be a folder.
    const items = [...(event.dataTransfer.items || [])].filter((item) => item.kind === 'file');
    const folders = files.map((file, i) => items[i]?.webkitGetAsEntry?.()?.isDirectory === true);
    examine(files, folders);
  });

  // The reload that "A new version is ready" offers: the new build waiting in the service
  // worker takes over, then the page is loaded anew from it.
  let waitingWorker = null;
  reloadButton.addEventListener('click', () => {
    if (waitingWorker === null) {
      location.reload();
      return;
    }
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
    waitingWorker.postMessage('activate');
  });

  // A new build kept by the service worker while an older one runs this page: said once, with
  // the reload it needs.
  function watchForUpdates(registration) {
    const found = (candidate) => {
      if (candidate !== null && navigator.serviceWorker.controller !== null) {
        waitingWorker = candidate;
        if (updateBox.hidden) {
          showUpdate();
          announce('A new version is ready: reload');
        }
      }
    };
    found(registration.waiting);
    const watch = (installing) => installing?.addEventListener('statechange', () => {
      if (installing.state === 'installed') {
        found(installing);
      }
    });
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
  }

  // What the page cannot do without, said at once and with what to do; nothing is offered.
  function cannotWork() {
    if (location.protocol === 'file:') {
      return 'This page cannot work when opened from a file: the browser does not start its ' +
             `program from there. ${kServeHint}`;
    }
    if (typeof Worker !== 'function' || typeof WebAssembly !== 'object') {
      return 'This browser cannot run the page\'s program: it needs Web Workers and ' +
             'WebAssembly. Use a current browser, or the command-line tasvek.';
    }
    return null;
  }

  const obstacle = cannotWork();
  if (obstacle !== null) {
    setProgram('failed', obstacle);
    for (const control of [input, listInput, layoutInput, layoutName, sampleButton]) {
      control.disabled = true;
    }
    errorBox.textContent = obstacle;
    errorBox.hidden = false;
  } else {
    startWorker();
    // Without a service worker (a private window, an old browser) the page works as before,
    // only not offline.
    navigator.serviceWorker?.register('service-worker.js').then(watchForUpdates, () => {});
  }
})();
