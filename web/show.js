// The page of the show: checks for WebGL 2, downloads the content with a progress bar once the
// visitor presses start (browsers start sound only after a gesture), puts it in the program's file
// system and starts the program (vorthalimex.js and .wasm), which then draws into the canvas on
// every animation frame. Full screen from the button, F or Alt+Enter; at the end, play again.
// window.vxShow is the page's state for the browser test (tests/web).
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const startButton = $('start');
  const status = $('status');
  const show = {
    state: 'loading',     // loading, ready, downloading, playing, ended, failed
    error: '',
    audio: 'unknown',     // running, silent
    frames: () => (moduleReady ? Module._vx_frame_count() : 0),
  };
  window.vxShow = show;
  let moduleReady = false;

  // Errors in plain words, in place of the canvas.
  function fail(text) {
    if (show.state === 'failed') return;
    show.state = 'failed';
    show.error = text;
    canvas.hidden = true;
    $('panel').hidden = true;
    $('controls').hidden = true;
    const message = $('message');
    message.textContent = text;
    message.hidden = false;
  }

  function hasWebGl2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGl2()) {
    fail('This browser cannot play the show: it offers no WebGL 2, which the show draws with.\n\n' +
         'Current Firefox, Chrome, Edge and Safari (15 or later) have it; it may be switched off in ' +
         'the browser\'s settings, or the graphics driver may be blocked.');
    return;
  }

  // The program's module. It is fetched at once and started only when the content is in place.
  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => fail('The show stopped with an internal error: ' + what),
    onRuntimeInitialized: () => {
      moduleReady = true;
      if (show.state === 'loading') {
        show.state = 'ready';
        startButton.disabled = false;
        startButton.textContent = 'Start the show';
      }
    },
    onShowEnded: () => {
      show.state = 'ended';
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      canvas.hidden = true;
      $('controls').hidden = true;
      $('panel').hidden = false;
      $('progress').hidden = true;
      startButton.textContent = 'Play it again';
      startButton.disabled = false;
      status.textContent = 'The show has ended.';
    },
  };

  window.addEventListener('error', (event) => {
    fail('The show stopped with an error: ' + (event.message || event.error));
  });
  window.addEventListener('unhandledrejection', (event) => {
    fail('The show stopped with an error: ' + event.reason);
  });

  const script = document.createElement('script');
  script.src = 'vorthalimex.js';
  script.onerror = () => fail('The show\'s program (vorthalimex.js) could not be loaded from the ' +
                              'server. Reload the page to try again.');
  document.body.appendChild(script);

  // Downloads every content file, with one progress bar for all of them.
  async function download() {
    const listResponse = await fetch('content.json');
    if (!listResponse.ok) throw new Error('content.json: ' + listResponse.status + ' ' + listResponse.statusText);
    const list = await listResponse.json();
    let done = 0;
    const bar = $('bar');
    const files = [];
    for (const entry of list.files) {
      const response = await fetch(entry.path);
      if (!response.ok) throw new Error(entry.path + ': ' + response.status + ' ' + response.statusText);
      const reader = response.body.getReader();
      const parts = [];
      for (;;) {
        const { done: end, value } = await reader.read();
        if (end) break;
        parts.push(value);
        done += value.length;
        bar.style.width = Math.min(100, (100 * done) / list.total).toFixed(1) + '%';
        status.textContent = 'Loading the show: ' + (done / 1048576).toFixed(1) + ' of ' +
                             (list.total / 1048576).toFixed(1) + ' MB';
      }
      const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      files.push({ path: entry.path, bytes: bytes });
    }
    return files;
  }

  function install(files) {
    const FS = Module.FS;
    FS.mkdir('/show');
    for (const file of files) {
      const parts = file.path.split('/');
      let dir = '/show';
      for (const part of parts.slice(0, -1)) {
        dir += '/' + part;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile('/show/' + file.path, file.bytes);
    }
    FS.chdir('/show');
  }

  // Says so when the browser keeps the sound off: the show then plays silently.
  function watchAudio() {
    setTimeout(() => {
      const context = Module.SDL2 && Module.SDL2.audioContext;
      show.audio = context && context.state === 'running' ? 'running' : 'silent';
      if (show.audio === 'silent') {
        $('note').textContent = 'The browser did not start the sound: the show plays silently.';
      }
    }, 1500);
  }

  function play() {
    show.state = 'playing';
    $('panel').hidden = true;
    canvas.hidden = false;
    $('controls').hidden = false;
    canvas.focus();
    watchAudio();
  }

  startButton.addEventListener('click', async () => {
    startButton.disabled = true;
    if (show.state === 'ended') {
      play();
      Module._vx_play_again();
      return;
    }
    show.state = 'downloading';
    $('progress').hidden = false;
    let files;
    try {
      files = await download();
    } catch (e) {
      fail('The show\'s content could not be loaded: ' + e.message + '.\n\nReload the page to try again.');
      return;
    }
    install(files);
    status.textContent = '';
    play();
    try {
      Module.callMain([]);
    } catch (e) {
      // The program's main loop hands over to the browser by unwinding: that is no error.
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus' && e.status === 0)) throw e;
    }
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      $('stage').requestFullscreen().catch(() => {});
    }
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);
  // F and Alt+Enter go to the page, not the program (capture: before the program sees the key).
  window.addEventListener('keydown', (event) => {
    if (show.state !== 'playing') return;
    const f = event.code === 'KeyF' && !event.ctrlKey && !event.metaKey && !event.altKey;
    const altEnter = event.key === 'Enter' && event.altKey;
    if (f || altEnter) {
      event.preventDefault();
      event.stopImmediatePropagation();
      toggleFullscreen();
    }
  }, true);
})();
