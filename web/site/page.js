// The page around the program: it starts the program with its folder in the browser's
// storage and its font, hands the hidden text field's compositions to the program, keeps
// the bar of minimised windows, and lists the folder's files with import, download and
// delete. Nothing is fetched but the page's own files.
'use strict';

(function () {
  const FOLDER = '/vantile';
  const PAGE_FILES = '/vantile-page';
  const FONT = 'ipagp.ttf';
  const QT_TEXTS = 'qtbase_ja.qm';
  const $ = (id) => document.getElementById(id);

  let module = null;
  let keeper = null;
  let busy = false;

  // --- Starting -------------------------------------------------------------------------

  // The font is large; the browser keeps it after the first visit, whatever the server says.
  function fetchBytes(name) {
    return fetch(name, { cache: 'force-cache' }).then((response) => {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      return response.arrayBuffer();
    });
  }

  // The folder's files come from the browser's storage before the program starts.
  function mountFolder(Module) {
    Module.FS.mkdir(FOLDER);
    keeper = new VantileStorage.Keeper(Module.FS, FOLDER, 'vantile');
    Module.addRunDependency('vantile-folder');
    keeper.load().then((failure) => {
      if (failure) showStorageNote(failure);
      Module.removeRunDependency('vantile-folder');
    });
  }

  // Stores the folder's changes, the program's saves and the page's own alike; the page
  // takes no input until the storage has answered.
  function storeFolder(done) {
    setBusy(true);
    keeper.store((error) => {
      try {
        done(error);
      } finally {
        setBusy(false);
      }
    });
  }

  // The font and Qt's texts load while the program's code does; the program starts once
  // both are in its files.
  function start(files) {
    const config = {
      qtContainerElements: [$('desk')],
      noInitialRun: false,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [(Module) => {
        const FS = Module.FS;
        FS.mkdir(PAGE_FILES);
        Module.addRunDependency('vantile-page-files');
        files.then(([font, texts]) => {
          FS.writeFile(PAGE_FILES + '/' + FONT, new Uint8Array(font));
          if (texts) FS.writeFile(PAGE_FILES + '/' + QT_TEXTS, new Uint8Array(texts));
          Module.removeRunDependency('vantile-page-files');
        }, failed);
        mountFolder(Module);
      }],
      onRuntimeInitialized: () => {
        $('loading').hidden = true;
      },
      onExit: () => ended(),
      vantileStorage: { store: storeFolder },
      vantilePage: {
        copyPicture: copyPicture,
        minimised: addMinimised,
        restored: removeMinimised,
        ended: ended,
      },
      vantileIme: ime,
    };
    return createQtAppInstance(config).then((instance) => {
      module = instance;
      window.vantile = instance; // for the tests and the curious
      refreshList();
      return instance;
    });
  }

  function ended() {
    if (!$('ended').hidden) return;
    ime.remove();
    $('page').hidden = true;
    $('minimised').replaceChildren();
    $('ended').hidden = false;
    $('restart').focus();
  }

  $('restart').addEventListener('click', () => location.reload());

  function setBusy(on) {
    busy = on;
    $('busy').hidden = !on;
    if (!on) refreshList();
  }

  // While the storage works no composition may reach the program either.
  function compositionAllowed() {
    return !busy;
  }

  // A press on the cover keeps the focus where it was, so that the keys reach the program
  // again once the storage has answered.
  for (const type of ['mousedown', 'pointerdown', 'touchstart']) {
    $('busy').addEventListener(type, (event) => event.preventDefault(), { passive: false });
  }

  // While the program waits for the storage no key may reach it.
  window.addEventListener('keydown', (event) => {
    if (busy) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);

  // --- Input methods --------------------------------------------------------------------

  // The hidden field lies over the program's canvas, where the box being typed into is, so
  // that the input method's candidates open beside it. Its keys go on to the canvas, where Qt
  // takes them; its compositions go to the program as input method events.
  const ime = {
    field: null,
    composing: false,
    dropEnd: false,

    canvas() {
      return $('desk').querySelector('canvas');
    },

    forwardKey(event) {
      // A key that the input method takes is the composition's; the rest is Qt's.
      if (event.isComposing || this.composing || event.keyCode === 229 || event.key === 'Process') return;
      const canvas = this.canvas();
      if (!canvas) return;
      const copy = new KeyboardEvent(event.type, {
        key: event.key, code: event.code, location: event.location, repeat: event.repeat,
        ctrlKey: event.ctrlKey, shiftKey: event.shiftKey, altKey: event.altKey,
        metaKey: event.metaKey, bubbles: true, cancelable: true,
      });
      if (!canvas.dispatchEvent(copy)) event.preventDefault();
    },

    forwardClipboard(event) {
      // Chromium's Qt listens on the document, where this event arrives anyway.
      if (window.chrome !== undefined) return;
      const canvas = this.canvas();
      if (!canvas) return;
      const copy = new ClipboardEvent(event.type, {
        clipboardData: event.clipboardData, bubbles: true, cancelable: true,
      });
      if (!canvas.dispatchEvent(copy)) event.preventDefault();
    },

    make() {
      if (this.field) return this.field;
      const canvas = this.canvas();
      if (!canvas) return null;
      const field = document.createElement('input');
      field.type = 'text';
      field.className = 'ime-field';
      field.setAttribute('autocomplete', 'off');
      field.setAttribute('autocapitalize', 'off');
      field.setAttribute('autocorrect', 'off');
      field.setAttribute('spellcheck', 'false');
      field.setAttribute('aria-hidden', 'true');
      field.tabIndex = -1;
      field.addEventListener('keydown', (event) => this.forwardKey(event));
      field.addEventListener('keyup', (event) => this.forwardKey(event));
      for (const type of ['copy', 'cut', 'paste'])
        field.addEventListener(type, (event) => this.forwardClipboard(event));
      field.addEventListener('compositionstart', () => {
        this.composing = true;
        this.dropEnd = false;
      });
      field.addEventListener('compositionupdate', (event) => {
        if (!this.dropEnd) this.send('preedit', event.data || '');
      });
      field.addEventListener('compositionend', (event) => {
        this.composing = false;
        const dropped = this.dropEnd;
        this.dropEnd = false;
        field.value = '';
        if (dropped) return;
        if (event.data) this.send('commit', event.data);
        else this.send('cancel', '');
      });
      field.addEventListener('input', (event) => {
        // Text that arrives without a composition and without a key that Qt took: an
        // on-screen keyboard's word, a dictation, an emoji picker.
        if (event.isComposing || this.composing) return;
        if (event.inputType === 'insertText' && event.data) this.send('commit', event.data);
        field.value = '';
      });
      // A press on the canvas would take the browser's focus from the field; the program
      // decides where its focus goes.
      canvas.addEventListener('mousedown', (event) => {
        if (document.activeElement === field) event.preventDefault();
      });
      $('desk').appendChild(field);
      this.field = field;
      return field;
    },

    send(kind, text) {
      if (module && module.vantileImeEvent && compositionAllowed()) module.vantileImeEvent(kind, text);
    },

    focus(on) {
      if (on) {
        const field = this.make();
        if (field && document.activeElement !== field) field.focus({ preventScroll: true });
      } else if (this.field && document.activeElement === this.field) {
        this.cancel();
        const canvas = this.canvas();
        if (canvas) canvas.focus({ preventScroll: true });
      }
    },

    place(x, y, width, height) {
      const field = this.make();
      if (!field) return;
      field.style.left = x + 'px';
      field.style.top = y + 'px';
      field.style.height = Math.max(height, 1) + 'px';
    },

    // The program has taken or dropped the composition: the browser's input method must
    // forget it without handing it over once more.
    cancel() {
      const field = this.field;
      if (!field) return;
      if (this.composing) {
        this.dropEnd = true;
        const focused = document.activeElement === field;
        field.blur();
        field.value = '';
        if (focused) field.focus({ preventScroll: true });
        this.composing = false;
      } else {
        field.value = '';
      }
    },

    remove() {
      if (this.field) this.field.remove();
      this.field = null;
    },
  };

  // --- Minimised windows ----------------------------------------------------------------

  function addMinimised(id, title) {
    removeMinimised(id);
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.window = String(id);
    button.textContent = title;
    button.title = title + ' を元に戻す';
    button.addEventListener('click', () => module && module.vantileRestoreWindow(id));
    $('minimised').appendChild(button);
  }

  function removeMinimised(id) {
    const old = $('minimised').querySelector('[data-window="' + id + '"]');
    if (old) old.remove();
  }

  // --- The folder's files ---------------------------------------------------------------

  function showStorageNote(error) {
    const note = $('storage-note');
    note.textContent = 'このブラウザーの保存領域を使えません (' + error +
      ')。このページではファイルを保存できません。';
    note.hidden = false;
  }

  function showMessage(text) {
    const message = $('files-message');
    message.textContent = text;
    message.hidden = !text;
  }

  function fileNames() {
    const FS = module.FS;
    return FS.readdir(FOLDER).filter((name) => {
      if (!name.endsWith('.kq')) return false;
      try {
        return FS.isFile(FS.lstat(FOLDER + '/' + name).mode);
      } catch (e) {
        return false;
      }
    }).sort();
  }

  function refreshList() {
    if (!module) return;
    const list = $('file-list');
    list.replaceChildren();
    const names = fileNames();
    for (const name of names) {
      const item = document.createElement('li');
      const label = document.createElement('span');
      label.className = 'name';
      label.textContent = name;
      const download = document.createElement('a');
      download.href = '#';
      download.textContent = 'ダウンロード';
      download.addEventListener('click', (event) => {
        event.preventDefault();
        downloadFile(name);
      });
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = '削除';
      remove.addEventListener('click', () => deleteFile(name));
      item.append(label, download, remove);
      item.dataset.name = name;
      list.appendChild(item);
    }
    $('no-files').hidden = names.length > 0;
  }

  function downloadFile(name) {
    const bytes = module.FS.readFile(FOLDER + '/' + name);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // Stores the page's change of the folder; a refusal has put the folder back.
  function persist(done) {
    storeFolder((error) => {
      if (error) {
        showMessage('ブラウザーの保存領域に書き込めませんでした (' + error + ')。ファイルは元のままです。');
      } else {
        showMessage(done);
      }
      refreshList();
      // The program's own list shows the folder as it is now.
      if (module.vantileFolderChanged) module.vantileFolderChanged();
    });
  }

  function exists(path) {
    try {
      return module.FS.isFile(module.FS.lstat(path).mode);
    } catch (e) {
      return false;
    }
  }

  function deleteFile(name) {
    if (busy || !confirm('ファイル「' + name + '」を削除します。よろしいですか？')) return;
    module.FS.unlink(FOLDER + '/' + name);
    persist('ファイル「' + name + '」を削除しました。');
  }

  // A file comes in byte for byte under its own name; whether it is a point file is for the
  // program's load to say.
  function importable(name) {
    return name.endsWith('.kq') && !name.includes('/') && name !== '.' && name !== '..' &&
      !name.includes('\0') && new TextEncoder().encode(name).length <= 255;
  }

  async function importFiles(files) {
    if (!module || busy) return;
    const FS = module.FS;
    const taken = [];
    for (const file of files) {
      const name = file.name;
      if (!importable(name)) {
        showMessage('「' + name + '」は取り込めません。取り込めるのは、名前が「.kq」で終わるファイルだけです。');
        continue;
      }
      const path = FOLDER + '/' + name;
      if (exists(path) && !confirm('ファイル「' + name + '」はもうあります。取り込むファイルで置き換えますか？')) continue;
      const bytes = new Uint8Array(await file.arrayBuffer());
      // Whole or not at all, as the program's saves go.
      const temporary = FOLDER + '/.vantile-import.tmp';
      FS.writeFile(temporary, bytes);
      // Emscripten's rename over a file leaves the old one findable by name: it goes first.
      if (exists(path)) FS.unlink(path);
      FS.rename(temporary, path);
      taken.push(name);
    }
    if (taken.length === 0) return;
    persist(taken.map((name) => '「' + name + '」').join('') + 'を取り込みました。');
  }

  // --- The paper's picture -------------------------------------------------------------

  // Ctrl+C on the main window: the browser's clipboard where it takes pictures from the page,
  // else the picture as a file to download beside the list.
  let pictureUrl = null;

  function offerPicture(blob, why) {
    if (pictureUrl) URL.revokeObjectURL(pictureUrl);
    pictureUrl = URL.createObjectURL(blob);
    const link = $('picture-link');
    link.href = pictureUrl;
    link.download = 'グラフ用紙.png';
    $('picture').hidden = false;
    showMessage('このブラウザーでは画像をクリップボードにコピーできないため (' + why +
      ')、グラフ用紙の画像をダウンロードできるようにしました。');
  }

  function copyPicture(view) {
    const blob = new Blob([new Uint8Array(view)], { type: 'image/png' });
    if (!navigator.clipboard || !navigator.clipboard.write || typeof ClipboardItem === 'undefined') {
      offerPicture(blob, 'NotSupportedError');
      return;
    }
    navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]).then(() => {
      $('picture').hidden = true;
      showMessage('グラフ用紙を画像としてコピーしました。');
    }, (error) => offerPicture(blob, (error && error.name) || String(error)));
  }

  $('import-button').addEventListener('click', () => {
    if (!busy) $('import').click();
  });

  $('import').addEventListener('change', (event) => {
    const files = Array.from(event.target.files || []);
    event.target.value = '';
    importFiles(files);
  });

  let dragDepth = 0;
  window.addEventListener('dragenter', (event) => {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes('Files')) return;
    event.preventDefault();
    dragDepth++;
    $('drop').hidden = false;
  });
  window.addEventListener('dragover', (event) => {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) event.preventDefault();
  });
  window.addEventListener('dragleave', () => {
    if (--dragDepth <= 0) {
      dragDepth = 0;
      $('drop').hidden = true;
    }
  });
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    $('drop').hidden = true;
    importFiles(Array.from((event.dataTransfer && event.dataTransfer.files) || []));
  });

  // --- Go -------------------------------------------------------------------------------

  function failed(error) {
    $('loading').textContent = '読み込めませんでした: ' + error;
  }

  start(Promise.all([fetchBytes(FONT), fetchBytes(QT_TEXTS).catch(() => null)])).catch(failed);
})();
