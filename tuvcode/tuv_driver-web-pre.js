// tuv_driver-web-pre: the part of the driver's web half that runs before
// main. Mounts the document folder on the page's IndexedDB (IDBFS), reads
// back what the page stored there and only then lets the program start;
// copies the folder back after every save (driverSyncDocuments, called by
// the driver). A browser that cannot store (no IndexedDB, quota full) gets
// one message, and the game goes on with documents kept in memory.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var dir = '/documents';
  var failed = false;
  function storageFailed(e) {
    if (failed) return;
    failed = true;
    err('Saves cannot be stored in this browser (' + (e && e.message ? e.message : e) +
        '): the game goes on, but nothing is kept once the page is closed.');
  }
  var syncing = false, again = false;
  Module['driverSyncDocuments'] = function() {
    if (syncing) { again = true; return; }  // one copy at a time, then one more
    syncing = true;
    FS.syncfs(false, function(e) {
      syncing = false;
      if (e) storageFailed(e);
      if (again) { again = false; Module['driverSyncDocuments'](); }
    });
  };
  // True while a copy to IndexedDB is under way (a page closed then may lose it).
  Module['driverSyncPending'] = function() { return syncing; };
  ENV['XDG_DATA_HOME'] = dir;
  FS.mkdir(dir);
  // IDBFS aborts the program when the browser has no IndexedDB (private
  // windows of some browsers, or storage switched off).
  var idb = null;
  try {
    idb = window.indexedDB || window.mozIndexedDB || window.webkitIndexedDB || window.msIndexedDB;
  } catch (e) {
  }
  if (!idb) {
    Module['driverSyncDocuments'] = function() {};
    storageFailed('no IndexedDB');
    return;
  }
  FS.mount(IDBFS, {}, dir);
  addRunDependency('driver-documents');
  FS.syncfs(true, function(e) {
    if (e) storageFailed(e);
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
