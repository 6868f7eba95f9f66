// tuv_driver-web-pre: the part of the driver's web half that runs before
// main. Mounts the document folder on the page's IndexedDB (IDBFS), reads
// back what the page stored there and only then lets the program start;
// copies the folder back after every save (driverSyncDocuments, called by
// the driver with the file just saved).
//
// IndexedDB writes are asynchronous, and a page being closed or reloaded
// may never finish the copy its last save started (the suspend save made on
// the way out). So each saved file is also kept, synchronously, in the
// page's localStorage; at start the kept files, always the newest, are laid
// over what IndexedDB gave back. A browser that can store neither (no
// IndexedDB, quota full) gets one message, and the game goes on with
// documents kept in memory.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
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
  Module['driverSyncDocuments'] = function(path) {
    keepFile(path);
    copyToIndexedDB();
  };
  FS.mkdir(dir);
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
    return;
  }
  FS.mount(IDBFS, {}, dir);
  mounted = true;
  addRunDependency('driver-documents');
  FS.syncfs(true, function(e) {
    if (e) storageFailed(e);
    restoreKept();
    copyToIndexedDB();
    removeRunDependency('driver-documents');
  });
});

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
