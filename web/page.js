// The page: takes files from the file input or from a drop, hands them to a worker, shows a
// sign of progress while the worker runs, then the report and the files to save. Every choice
// is read afresh, the same file included, and the old report goes the moment it is made.
'use strict';

(() => {
  const kStepTexts = {
    loading: 'Starting',
    reading: 'Reading',
    reporting: 'Reading what the image holds:',
    cutting: 'Cutting PROG, OP and CAST from',
  };
  // How long the program may take to start before the page gives up on it.
  const kStartLimitMs = 30000;
  const kServeHint = 'Serve the site over http instead: in its folder run ' +
                     '"python3 -m http.server --bind 127.0.0.1" and open http://127.0.0.1:8000/.';

  const input = document.getElementById('image-input');
  const listInput = document.getElementById('list-input');
  const chosenName = document.getElementById('chosen-name');
  const statusBox = document.getElementById('status');
  const statusText = document.getElementById('status-text');
  const statusTime = document.getElementById('status-time');
  const stopButton = document.getElementById('stop-button');
  const announcer = document.getElementById('announcer');
  const errorBox = document.getElementById('error');
  const reportBox = document.getElementById('report');
  const versionText = document.getElementById('version');

  let worker = null;
  // 'starting', 'ready' or 'failed', with the reason in words when failed; the body carries
  // it as data-program for whoever watches the page.
  let program = {state: 'starting', reason: ''};
  let job = null;  // {id, files, step, name, startedAt, timer} while the worker works
  let jobCount = 0;
  let downloadUrls = [];
  let lastFiles = null;  // what was chosen last, to check again against a new software list
  let softwareList = {file: null, read: Promise.resolve(null)};  // the list, read once

  function setProgram(state, reason = '') {
    program = {state, reason};
    document.body.dataset.program = state;
  }

  function announce(text) {
    // A live region speaks on a change: emptied first, the same words are said again.
    announcer.textContent = '';
    setTimeout(() => {
      announcer.textContent = text;
    }, 50);
  }

  function showError(message) {
    errorBox.textContent = message;
    errorBox.hidden = false;
    announce(message);
  }

  function clearResult() {
    errorBox.hidden = true;
    errorBox.textContent = '';
    reportBox.hidden = true;
    reportBox.replaceChildren();
    for (const url of downloadUrls) {
      URL.revokeObjectURL(url);
    }
    downloadUrls = [];
  }

  // The step in words for screen readers too; the running seconds only on the screen.
  function showStep(step, name) {
    const text = `${kStepTexts[step]}${name ? ' ' + name : ''} …`;
    if (statusText.textContent !== text) {
      statusText.textContent = text;
    }
    job.step = step;
    job.name = name;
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
    if (program.state === 'failed') {
      return;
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

  function failJob(message) {
    if (job === null) {
      return;
    }
    stopJob();
    showError(program.state === 'failed' ? program.reason : message);
    errorBox.focus();
    startWorker();
  }

  function onWorkerMessage(message) {
    if (message.jobId !== undefined && (job === null || message.jobId !== job.id)) {
      return;
    }
    switch (message.type) {
      case 'ready':
        setProgram('ready');
        versionText.textContent = message.version;
        break;
      case 'startup_failure':
        setProgram('failed', `The page's program cannot be loaded: ${message.message}. The ` +
                                 'site is incomplete: build it again with scripts/build-web ' +
                                 'and serve the whole folder.');
        failJob(program.reason);
        break;
      case 'progress':
        showStep(message.step, message.name);
        break;
      case 'result': {
        const finished = job;
        stopJob();
        // A fresh worker for the next choice: nothing of these files stays in its memory.
        startWorker();
        // The list is read while the worker works; a newer choice drops this result.
        finished.list.then((list) => {
          if (job === null && finished.id === jobCount) {
            showResult(message.sources, list);
          }
        });
        break;
      }
      case 'failure':
        failJob(`The file could not be examined: ${message.message}`);
        break;
    }
  }

  function showResult(sources, list) {
    for (const source of sources) {
      for (const image of source.images) {
        for (const file of image.cut.files) {
          file.url =
              URL.createObjectURL(new Blob([file.bytes], {type: 'application/octet-stream'}));
          file.size = file.bytes.byteLength;
          downloadUrls.push(file.url);
        }
        if (image.zip !== null) {
          image.zipUrl = URL.createObjectURL(new Blob([image.zip], {type: 'application/zip'}));
          downloadUrls.push(image.zipUrl);
        }
      }
    }
    const outcome = TasvekReport.render(reportBox, sources, list);
    reportBox.hidden = false;
    announce(outcome.announcement);
    reportBox.querySelector('h2')?.focus();
  }

  // The software list chosen, read with the browser's XML parser; null when none is chosen.
  function chosenList() {
    const file = listInput.files[0] || null;
    if (file !== softwareList.file) {
      softwareList = {file, read: file === null ? Promise.resolve(null)
                                                : TasvekSoftwareList.read(file)};
    }
    return softwareList.read;
  }

  function examine(files) {
    if (job !== null) {
      // A new choice replaces the one still being worked on.
      stopJob();
      startWorker();
    }
    clearResult();
    lastFiles = files;
    chosenName.textContent = files.map((file) => file.name).join(', ');
    if (program.state === 'failed') {
      showError(program.reason);
      return;
    }
    job = {id: ++jobCount, files, step: 'loading', name: '', startedAt: performance.now(),
           timer: 0, list: chosenList()};
    statusText.textContent = '';
    job.timer = setInterval(() => showStep(job.step, job.name), 100);
    showStep('loading', '');
    statusBox.hidden = false;
    announce('');
    worker.postMessage({jobId: job.id, files});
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

  stopButton.addEventListener('click', () => {
    if (job !== null) {
      stopJob();
      startWorker();
      showError('Stopped before the work was done.');
      input.focus();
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
    if (files.length > 0 && !input.disabled) {
      examine(files);
    }
  });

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
    input.disabled = true;
    listInput.disabled = true;
    errorBox.textContent = obstacle;
    errorBox.hidden = false;
  } else {
    startWorker();
    if (program.state === 'failed') {
      input.disabled = true;
      errorBox.textContent = `${program.reason} ${kServeHint}`;
      errorBox.hidden = false;
    }
  }
})();
