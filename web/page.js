// The page: takes an image from the file input or from a drop, hands it to a worker, shows a
// sign of progress while the worker runs, then the report and the files to save.
'use strict';

(() => {
  const kStepTexts = {
    loading: 'Starting',
    reading: 'Reading the image',
    reporting: 'Reading what the image holds',
    cutting: 'Cutting PROG, OP and CAST',
  };

  const input = document.getElementById('image-input');
  const statusBox = document.getElementById('status');
  const statusText = document.getElementById('status-text');
  const statusTime = document.getElementById('status-time');
  const stopButton = document.getElementById('stop-button');
  const errorBox = document.getElementById('error');
  const reportBox = document.getElementById('report');
  const versionText = document.getElementById('version');

  let worker = null;
  let job = null;  // {file, step, startedAt, timer} while the worker works on an image
  let downloadUrls = [];

  function showError(message) {
    errorBox.textContent = message;
    errorBox.hidden = false;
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
  function showStep(step) {
    if (job.step !== step || statusText.textContent === '') {
      statusText.textContent = `${kStepTexts[step]} …`;
    }
    job.step = step;
    statusTime.textContent = `${((performance.now() - job.startedAt) / 1000).toFixed(1)} s`;
  }

  function endJob() {
    clearInterval(job.timer);
    job = null;
    statusBox.hidden = true;
    // A fresh worker for the next image: nothing of this one stays in its memory.
    startWorker();
  }

  function startWorker() {
    if (worker !== null) {
      worker.terminate();
    }
    worker = new Worker('worker.js');
    worker.onmessage = (event) => onWorkerMessage(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      failJob(`The page's program stopped with an error (${event.message || 'no reason given'}).`);
    };
  }

  function failJob(message) {
    if (job !== null) {
      endJob();
    }
    showError(message);
  }

  function onWorkerMessage(message) {
    switch (message.type) {
      case 'ready':
        versionText.textContent = message.version;
        break;
      case 'progress':
        if (job !== null) {
          showStep(message.step);
        }
        break;
      case 'result':
        if (job !== null) {
          const file = job.file;
          endJob();
          showResult(file, message);
        }
        break;
      case 'failure':
        failJob(`The image could not be examined: ${message.message}`);
        break;
    }
  }

  function showResult(file, result) {
    const files = result.cut.files.map((entry) => {
      const url = URL.createObjectURL(new Blob([entry.bytes], {type: 'application/octet-stream'}));
      downloadUrls.push(url);
      return {name: entry.name, size: entry.bytes.byteLength, url};
    });
    const outcome = TasvekReport.render(reportBox, {
      fileName: file.name,
      fileSize: result.size,
      report: result.report,
      cut: {status: result.cut.status, errors: result.cut.errors, files},
    });
    reportBox.hidden = false;
    if (outcome.error) {
      showError(outcome.error);
    }
  }

  function examine(file) {
    if (job !== null) {
      // A new image replaces the one still being worked on.
      clearInterval(job.timer);
      job = null;
      startWorker();
    }
    clearResult();
    job = {file, step: 'loading', startedAt: performance.now(), timer: 0};
    statusText.textContent = '';
    job.timer = setInterval(() => showStep(job.step), 100);
    showStep('loading');
    statusBox.hidden = false;
    worker.postMessage({file});
  }

  input.addEventListener('change', () => {
    if (input.files.length > 0) {
      examine(input.files[0]);
    }
  });

  stopButton.addEventListener('click', () => {
    if (job !== null) {
      endJob();
      showError('Stopped before the work was done.');
    }
  });

  // A file dropped anywhere on the page; the browser would otherwise open it.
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
    const files = event.dataTransfer.files;
    if (files.length > 0) {
      examine(files[0]);
    }
  });

  startWorker();
})();
