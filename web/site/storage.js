// The program's folder kept in the browser's storage. The program works on a folder in
// memory (Emscripten's file system); this keeper holds a copy of its files in an IndexedDB
// database of the page's own, one record per file with its bytes. load() fills the folder
// before the program starts. store() writes what changed since the last store in one
// transaction, which the browser applies whole or not at all, and answers once the
// transaction has committed: null, or the name of the storage's error. On an error the
// folder is put back as the storage still holds it, so that what the program and the page
// show is what a reload would find.
'use strict';

// eslint-disable-next-line no-unused-vars
const VantileStorage = (function () {
  const STORE = 'files';
  // A transaction that gives no answer in this time is aborted, so that the page never stays
  // blocked; an abort that comes too late to stop the commit leaves it to the commit.
  const PATIENCE_MS = 30000;

  function errorName(error) {
    if (!error) return 'UnknownError';
    if (typeof error === 'string') return error;
    return error.name || String(error);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) {
      if (a[i] !== b[i]) return false;
    }
    return true;
  }

  class Keeper {
    constructor(FS, folder, database) {
      this.FS = FS;
      this.folder = folder;
      this.database = database;
      this.db = null;
      this.stored = new Map(); // name -> bytes, as the storage holds them
      this.failure = null; // why the storage cannot be used at all
    }

    // Opens the database and puts its files into the folder; resolves with null, or with
    // the name of the error that keeps the storage from being used (then nothing is stored).
    load() {
      return new Promise((resolve) => {
        let request;
        try {
          if (typeof indexedDB === 'undefined' || !indexedDB) throw new DOMException('no IndexedDB', 'NotSupportedError');
          request = indexedDB.open(this.database, 1);
        } catch (error) {
          this.failure = errorName(error);
          resolve(this.failure);
          return;
        }
        request.onupgradeneeded = () => {
          if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
        };
        request.onblocked = () => {
          this.failure = 'BlockedError';
          resolve(this.failure);
        };
        request.onerror = () => {
          this.failure = errorName(request.error);
          resolve(this.failure);
        };
        request.onsuccess = () => {
          this.db = request.result;
          this.readAll().then(() => resolve(null), (error) => {
            this.failure = errorName(error);
            this.db = null;
            resolve(this.failure);
          });
        };
      });
    }

    readAll() {
      return new Promise((resolve, reject) => {
        const transaction = this.db.transaction(STORE, 'readonly');
        const store = transaction.objectStore(STORE);
        const names = store.getAllKeys();
        const values = store.getAll();
        transaction.oncomplete = () => {
          for (let i = 0; i < names.result.length; i++) {
            const name = String(names.result[i]);
            const bytes = new Uint8Array(values.result[i].bytes);
            this.stored.set(name, bytes);
            this.FS.writeFile(this.folder + '/' + name, bytes);
          }
          resolve();
        };
        transaction.onabort = () => reject(transaction.error);
      });
    }

    // The folder's regular files and their bytes.
    files() {
      const FS = this.FS;
      const files = new Map();
      for (const name of FS.readdir(this.folder)) {
        if (name === '.' || name === '..') continue;
        const path = this.folder + '/' + name;
        if (FS.isFile(FS.lstat(path).mode)) files.set(name, FS.readFile(path));
      }
      return files;
    }

    // The folder as the storage holds it, for the names that changed.
    putBack(changed) {
      const FS = this.FS;
      for (const name of changed) {
        const path = this.folder + '/' + name;
        const bytes = this.stored.get(name);
        try {
          if (bytes) FS.writeFile(path, bytes);
          else FS.unlink(path);
        } catch (error) {
          console.warn('vantile: the folder could not be put back for ' + name + ': ' + errorName(error));
        }
      }
    }

    // Stores the folder's changes; done(null) once the storage has them, done(name of the
    // error) when it refused them. Answers at once when nothing changed.
    store(done) {
      const files = this.files();
      const put = [];
      const removed = [];
      for (const [name, bytes] of files) {
        const old = this.stored.get(name);
        if (!old || !sameBytes(old, bytes)) put.push(name);
      }
      for (const name of this.stored.keys()) {
        if (!files.has(name)) removed.push(name);
      }
      const changed = put.concat(removed);
      if (changed.length === 0) {
        done(null);
        return;
      }
      let answered = false;
      const answer = (error) => {
        if (answered) return;
        answered = true;
        clearTimeout(patience);
        if (error) {
          this.putBack(changed);
        } else {
          for (const name of put) this.stored.set(name, files.get(name));
          for (const name of removed) this.stored.delete(name);
        }
        done(error);
      };
      let transaction = null;
      const patience = setTimeout(() => {
        try {
          if (transaction) transaction.abort();
        } catch (error) {
          // Already committing: its own answer comes.
        }
      }, PATIENCE_MS);
      if (!this.db) {
        answer(this.failure || 'UnknownError');
        return;
      }
      try {
        transaction = this.db.transaction(STORE, 'readwrite', { durability: 'strict' });
        const store = transaction.objectStore(STORE);
        for (const name of put) store.put({ bytes: files.get(name) }, name);
        for (const name of removed) store.delete(name);
      } catch (error) {
        try {
          if (transaction) transaction.abort();
        } catch (ignored) {
          // not active any more
        }
        answer(errorName(error));
        return;
      }
      // A failed request aborts the whole transaction; only the abort and the commit answer.
      transaction.oncomplete = () => answer(null);
      transaction.onabort = () => answer(errorName(transaction.error || 'AbortError'));
    }
  }

  return { Keeper };
})();
