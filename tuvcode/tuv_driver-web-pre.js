// tuv_driver-web-pre: the part of the driver's web half that runs before
// main. Takes the documents for this tab, mounts the document folder on the
// page's IndexedDB (IDBFS), reads back what the page stored there and only
// then lets the program start; copies the folder back after every save
// (driverSyncDocuments, called by the driver with the file just saved or
// moved).
//
// IndexedDB writes are asynchronous, and a page being closed or reloaded
// may never finish the copy its last save started (the suspend save made on
// the way out). So each saved file is also kept, synchronously, in the
// page's localStorage; at start the kept files, always the newest, are laid
// over what IndexedDB gave back. A browser that can store neither (no
// IndexedDB, quota full) gets one message, and the game goes on with
// documents kept in memory.
//
// Tabs of one site share that store, so the documents are one tab's at a
// time: the tab the player uses. A tab takes them (a Web Lock stolen from
// any other tab, or its mark in localStorage) once it is shown, and reads
// them only then, so it starts from what the last tab saved; a tab opened in
// the background waits until it is shown. A tab whose documents another one
// took stores nothing from then on (its game is older than the store) and
// tells the page (Module.onDocumentsTaken, where the page can offer a
// reload).
//
// The documents are asked for and read as soon as the page's script has
// run, while the program downloads and compiles (before main).
(function() {
  var dir = '/documents';  // the driver's folder for documents (tuv_driver-web.cpp)
  var keep = 'tuv-document:';  // localStorage key prefix; the rest is the file's path
  var failed = false;
  function storageFailed(e) {
    if (failed) return;
    failed = true;
    err('Saves cannot be stored in this browser (' + (e && e.message ? e.message : e) +
        '): the game goes on, but nothing is kept once the page is closed.');
  }
  var store = null;
  try {
    store = window.localStorage;
  } catch (e) {
  }
  function keepFile(path) {
    if (!store || !path) return;
    try {
      var bytes = FS.readFile(path), text = '';
      for (var i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      store.setItem(keep + path, btoa(text));
    } catch (e) {
      try {
        store.removeItem(keep + path);  // an older copy must not win at the next start
      } catch (e2) {
      }
      storageFailed(e);
    }
  }
  function restoreKept() {
    if (!store) return;
    for (var i = 0; i < store.length; i++) {
      var key = store.key(i);
      if (key.indexOf(keep + dir + '/') != 0) continue;
      var path = key.substr(keep.length);
      try {
        var text = atob(store.getItem(key)), bytes = new Uint8Array(text.length);
        for (var j = 0; j < text.length; j++) bytes[j] = text.charCodeAt(j);
        FS.mkdirTree(path.substr(0, path.lastIndexOf('/')));
        FS.writeFile(path, bytes);
      } catch (e) {
      }
    }
  }
  var syncing = false, again = false, mounted = false;
  function copyToIndexedDB() {
    if (!mounted) return;
    if (syncing) { again = true; return; }  // one copy at a time, then one more
    syncing = true;
    FS.syncfs(false, function(e) {
      syncing = false;
      if (e) storageFailed(e);
      if (again) { again = false; copyToIndexedDB(); }
    });
  }
  // Kept copies of files that are gone (moved aside, removed) would come
  // back at the next start.
  function dropGone() {
    if (!store) return;
    var gone = [];
    for (var i = 0; i < store.length; i++) {
      var key = store.key(i);
      if (key.indexOf(keep + dir + '/') != 0) continue;
      if (!FS.analyzePath(key.substr(keep.length)).exists) gone.push(key);
    }
    gone.forEach(function(key) {
      try {
        store.removeItem(key);
      } catch (e) {
      }
    });
  }
  var lock = 'none';  // 'held', 'lost', or 'none' (no way to tell tabs apart)
  Module['driverDocumentsLock'] = function() {
    return lock == 'held' ? 1 : lock == 'lost' ? 0 : -1;
  };
  Module['driverSyncDocuments'] = function(path) {
    if (lock == 'lost') return;  // the store holds another tab's newer saves
    keepFile(path);
    dropGone();
    copyToIndexedDB();
  };
  // Calls then() once this tab holds the documents (or at once when the
  // browser can tell no tab from another). Web Locks where the page has
  // them; elsewhere (a page not served securely) the newest tab's mark in
  // localStorage, whose change the other tabs hear of.
  function takeDocuments(then) {
    var name = 'tuv-documents:' + dir, locks = null;
    try {
      locks = navigator.locks;
    } catch (e) {
    }
    if ((!locks && !store) || typeof document == 'undefined') {
      then();
      return;
    }
    var started = false;
    function start() {
      if (started) return;
      started = true;
      then();
    }
    function taken() {
      lock = 'lost';
      err('The saves were taken over by another tab: this one stores nothing from now on.');
      if (Module['onDocumentsTaken']) Module['onDocumentsTaken']();
    }
    function takeLock() {
      locks.request(name, {steal: true}, function() {
        lock = 'held';
        start();
        return new Promise(function() {});  // held until another tab steals it
      }).catch(function(e) {
        if (lock == 'held') taken();
        else start();  // never granted: go on without a lock
      });
    }
    function takeMark() {
      var mine = Date.now() + ':' + Math.random();
      try {
        store.setItem(name, mine);
      } catch (e) {
        start();  // storage full or refused: go on without a lock
        return;
      }
      lock = 'held';
      window.addEventListener('storage', function heard() {
        var now = null;
        try {
          now = store.getItem(name);
        } catch (e) {
        }
        if (now === null || now == mine) return;  // cleared, or not about the mark
        window.removeEventListener('storage', heard);
        taken();
      });
      start();
    }
    function take() {
      if (document.visibilityState != 'visible') return;
      document.removeEventListener('visibilitychange', take);
      if (locks) takeLock();
      else takeMark();
    }
    document.addEventListener('visibilitychange', take);
    take();
  }
  // Mounts the store and lays what it and the kept copies hold into the
  // folder, then calls done().
  function readDocuments(done) {
    // IDBFS aborts the program when the browser has no IndexedDB (private
    // windows of some browsers, or storage switched off).
    var idb = null;
    try {
      idb = window.indexedDB || window.mozIndexedDB || window.webkitIndexedDB || window.msIndexedDB;
    } catch (e) {
    }
    if (!idb) {
      if (!store) storageFailed('no IndexedDB');
      restoreKept();
      done();
      return;
    }
    FS.mount(IDBFS, {}, dir);
    mounted = true;
    FS.syncfs(true, function(e) {
      if (e) storageFailed(e);
      restoreKept();
      copyToIndexedDB();
      done();
    });
  }
  if (typeof document == 'undefined') return;  // no page (Node): documents stay on the file system
  var held = false, read = null;
  takeDocuments(function() {
    held = true;
    if (read) read();
  });
  // preInit runs as soon as this script has run, the runtime's file system
  // set up, while the wasm is still on its way: the read starts then.
  var preInit = Module['preInit'] || [];
  Module['preInit'] = typeof preInit == 'function' ? [preInit] : preInit;
  Module['preInit'].push(function() {
    FS.mkdir(dir);
    addRunDependency('driver-documents');
    read = function() {
      readDocuments(function() { removeRunDependency('driver-documents'); });
    };
    if (held) read();
  });
})();

// Page listeners, installed by driver_main_loop. A hidden or left page runs
// one frame at once with the suspend event queued (a hidden tab gets no more
// animation frames). Control/Alt/Meta+F asks for the browser's full screen
// from the key's own handler (it is refused anywhere else), and the
// browser's shortcuts keep off the game's keys.
Module['driverListen'] = function() {
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState == 'hidden') Module['__driver_web_hidden']();
  });
  window.addEventListener('pagehide', function() { Module['__driver_web_hidden'](); });
  Module['canvas'].addEventListener('contextmenu', function(e) { e.preventDefault(); });
  window.addEventListener('keydown', function(e) {
    var command = e.ctrlKey || e.altKey || e.metaKey;
    if (command && e.keyCode == 70) {  // F
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(function() {});
      }
    }
    // find, bookmarks, help, quick find: not while the game has the keys;
    // Control/Meta+V stays the browser's, so the page gets its paste event
    // (the driver's clipboard reads what was pasted)
    var paste = (e.ctrlKey || e.metaKey) && !e.altKey && e.keyCode == 86;
    if (!paste && (command || e.key == 'F1' || e.key == 'F3' || e.key == '/' || e.key == "'")) e.preventDefault();
  }, true);
  ['keyup', 'mouseup', 'touchend', 'pointerup', 'click'].forEach(function(type) {
    window.addEventListener(type, driverOpenPending, true);
  });
};

// A new tab is allowed only within the player's gesture. While the click or
// key that led here still counts as one, the link opens now; otherwise it
// waits for the next release of a key, button or finger, whose handler
// opens it.
var driverPendingUrl = null;
function driverOpenPending() {
  var url = driverPendingUrl;
  driverPendingUrl = null;
  if (url) driverOpenTab(url);
}
function driverOpenTab(url) {
  var tab = window.open(url, '_blank');
  if (tab) tab.opener = null;  // the new page cannot reach back into the game
  return tab;
}
Module['driverOpenUrl'] = function(url) {
  var active = !navigator.userActivation || navigator.userActivation.isActive;
  if (!active || !driverOpenTab(url)) driverPendingUrl = url;
};
