// Runs one QtTest program of the browser build, as tests/web/runqtest.py asks in the address
// (#{"program": …, "arguments": […], "environment": {…}}): with the font and Qt's texts where
// the page puts them for the program, its folder in memory alone (a keeper that answers at
// once, as a disk's flushes do), its output and its exit status told through the console.
'use strict';

(function () {
  const request = JSON.parse(decodeURIComponent(location.hash.slice(1)));
  const state = { status: null, failure: null };
  window.qtest = state;

  function bytes(name) {
    return fetch(name).then((response) => {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      return response.arrayBuffer();
    });
  }

  function run(font, texts) {
    const script = document.createElement('script');
    script.src = request.program + '.js';
    script.onerror = () => {
      state.failure = 'cannot load ' + script.src;
      console.log('qtest-failure ' + state.failure);
    };
    script.onload = () => {
      createQtAppInstance({
        qtContainerElements: [document.getElementById('screen')],
        arguments: request.arguments,
        // Through the console, whose lines reach the runner even while a test hangs the page.
        print: (text) => console.log(text),
        printErr: (text) => console.log(text),
        preRun: [(Module) => {
          for (const [name, value] of Object.entries(request.environment)) Module.ENV[name] = value;
          Module.FS.mkdir('/vantile-page');
          Module.FS.writeFile('/vantile-page/ipagp.ttf', new Uint8Array(font));
          Module.FS.writeFile('/vantile-page/qtbase_ja.qm', new Uint8Array(texts));
        }],
        onExit: (status) => { state.status = status; console.log('qtest-status ' + status); },
        onAbort: (what) => { state.failure = 'aborted: ' + what; console.log('qtest-failure ' + state.failure); },
        vantileStorage: { store: (done) => done(null) },
      }).catch((error) => {
        state.failure = String(error);
        console.log('qtest-failure ' + state.failure);
      });
    };
    document.body.appendChild(script);
  }

  Promise.all([bytes('ipagp.ttf'), bytes('qtbase_ja.qm')])
    .then(([font, texts]) => run(font, texts))
    .catch((error) => {
      state.failure = String(error);
      console.log('qtest-failure ' + state.failure);
    });
})();
