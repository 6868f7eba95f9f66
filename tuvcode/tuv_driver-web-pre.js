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
// over what IndexedDB gave back. A store that fails gets one message; a
// browser that can store in neither (no IndexedDB, quota full) is also told
// to the page (Module.onStorageFailed, where the page can show it), and the
// game goes on with documents kept in memory.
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
// The documents are asked for as soon as the page's script has run, while
// the program downloads and compiles, and read into the folder once its
// memory is there (before main): the file system's writes need it, and a
// write before then would leave the file empty and its stream open.
(function() {
  var dir = '/documents';  // the driver's folder for documents (tuv_driver-web.cpp)
  var keep = 'tuv-document:';  // localStorage key prefix; the rest is the file's path
  var failed = false, told = false;
  var store = null;
  try {
    store = window.localStorage;
  } catch (e) {
  }
  // Which of the two stores could not keep a file; the page is told only
  // when neither can (one of them alone still keeps every save).
  var lost = { idb: false, local: !store };
  function storageFailed(e, which) {
    lost[which] = true;
    var why = e && e.message ? e.message : String(e);
    if (!failed) {
      failed = true;
      err('Saves cannot be stored in this browser (' + why +
          '): the game goes on, but nothing is kept once the page is closed.');
    }
    if (lost.idb && lost.local && !told && Module['onStorageFailed']) {
      told = true;
      Module['onStorageFailed'](why);
    }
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
      storageFailed(e, 'local');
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
      if (e) storageFailed(e, 'idb');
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
      lost.idb = true;
      if (!store) storageFailed('no IndexedDB', 'idb');
      restoreKept();
      done();
      return;
    }
    FS.mount(IDBFS, {}, dir);
    mounted = true;
    FS.syncfs(true, function(e) {
      if (e) storageFailed(e, 'idb');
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
  // preRun runs once the wasm has been instantiated, before main.
  var preRun = Module['preRun'] || [];
  Module['preRun'] = typeof preRun == 'function' ? [preRun] : preRun;
  Module['preRun'].push(function() {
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
// animation frames). As driver_set_app_keys asks: the browser's shortcuts
// keep off the program's keys (driverAppKeys; otherwise the browser keeps
// them), and Control/Alt/Meta+F switches full screen from the key's own
// handler (driverAppFullscreen). Every release of a key, button or finger
// carries out what waits for a gesture: a link, full screen, the soft
// keyboard.
Module['driverAppKeys'] = false;
Module['driverAppFullscreen'] = false;
Module['driverListen'] = function() {
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState == 'hidden') Module['__driver_web_hidden']();
  });
  window.addEventListener('pagehide', function() { Module['__driver_web_hidden'](); });
  Module['canvas'].addEventListener('contextmenu', function(e) { e.preventDefault(); });
  window.addEventListener('keydown', function(e) {
    var command = e.ctrlKey || e.altKey || e.metaKey;
    if (Module['driverAppFullscreen'] && command && e.keyCode == 70 && !e.repeat)  // F
      driverFullscreen.set(!driverFullscreen.want);
    if (!Module['driverAppKeys']) return;
    // find, bookmarks, help, quick find: not while the game has the keys;
    // Control/Meta+V stays the browser's, so the page gets its paste event
    // (the driver's clipboard reads what was pasted)
    var paste = (e.ctrlKey || e.metaKey) && !e.altKey && e.keyCode == 86;
    if (!paste && (command || e.key == 'F1' || e.key == 'F3' || e.key == '/' || e.key == "'")) e.preventDefault();
  }, true);
  // The characters typed on a keyboard (SDL's key events carry key numbers
  // where none was); not the command chords (Alt alone may be AltGr, which
  // types a layout's other characters).
  window.addEventListener('keypress', function(e) {
    var k = e.key;
    if (typeof k != 'string' || k.length == 0 || k.length > 2) return;
    var c = k.codePointAt(0);
    if (k.length == 2 && c <= 0xFFFF) return;  // a key name, not a character
    if (e.ctrlKey || e.metaKey || (e.altKey && c < 127)) return;
    if (c >= 32 && c != 127) driverInputPush([DRIVER_EVENT.TEXT, 0, 0, c, 0, 0, 0, 0, 0, 0]);
  }, true);
  ['keyup', 'mouseup', 'touchend', 'pointerup', 'click'].forEach(function(type) {
    window.addEventListener(type, driverGesture, true);
  });
  driverTouchListen();
};

function driverGesture() {
  driverOpenPending();
  driverFullscreen.apply();
  driverTextInput.apply();
}

// Full screen, as the program asks for it (driver_fullscreen_set) and as
// the page has it. `want` is where the page is heading: each request sets
// it, and a change the program did not ask for (Escape, the browser's own
// controls) is taken as the player's. One request to the browser at a time;
// when it settles the page is brought to the latest want, so quick switches
// each count and the last one wins. Entering needs a gesture: outside one it
// waits for the next (driverGesture).
var driverFullscreen = {
  want: false,
  busy: false,  // a request to the browser not yet settled
  now: function() { return !!document.fullscreenElement; },
  set: function(on) {
    driverFullscreen.want = !!on;
    driverFullscreen.apply();
  },
  apply: function() {
    var f = driverFullscreen;
    if (f.busy || f.want == f.now()) return;
    var el = document.documentElement, request;
    if (!f.want) {
      request = document.exitFullscreen();
    } else {
      if (navigator.userActivation && !navigator.userActivation.isActive) return;  // at the next gesture
      if (!el.requestFullscreen) return;
      request = el.requestFullscreen();
    }
    f.busy = true;
    request.then(function() {
      f.busy = false;
      f.apply();
    }, function() {
      f.busy = false;  // refused: tried again at the next gesture
    });
  },
};
if (typeof document != 'undefined') {
  document.addEventListener('fullscreenchange', function() {
    if (!driverFullscreen.busy) driverFullscreen.want = driverFullscreen.now();
  });
}
Module['driverFullscreenSet'] = function(on) { driverFullscreen.set(on); };
Module['driverFullscreenGet'] = function() { return driverFullscreen.want ? 1 : 0; };

// Input the driver takes from the page itself, oldest first (driverInputTake):
// each item [type, which, key, unicode, x, y, dx, dy, z, mods] of an Event.
var driverInput = [];
var DRIVER_INPUT_MAX = 1024;  // items kept while the program takes none
function driverInputPush(item) {
  if (driverInput.length < DRIVER_INPUT_MAX) driverInput.push(item);
}
Module['driverInputTake'] = function() { return driverInput.shift() || null; };
var DRIVER_EVENT = {POINTER_DOWN: 8, POINTER_MOVE: 9, POINTER_UP: 10, TEXT: 22, PAD_DOWN: 23, PAD_UP: 24,
                    PAD_AXIS: 25, PAD_ADDED: 26, PAD_REMOVED: 27};

// Fingers: each touch on the canvas gives pointer events of its own number
// (which), the lowest one free when it goes down, so the first finger is 0
// and stands for the mouse as before. The touches are taken before SDL's
// listeners see them (SDL would make every new finger a mouse press).
var driverFingers = {};  // touch identifier -> {which, x, y}
function driverTouchListen() {
  var canvas = Module['canvas'];
  function at(t) {
    var r = canvas.getBoundingClientRect();
    return [(t.clientX - r.left) * canvas.width / (r.width || 1), (t.clientY - r.top) * canvas.height / (r.height || 1)];
  }
  function free() {
    var used = {};
    for (var id in driverFingers) used[driverFingers[id].which] = true;
    var n = 0;
    while (used[n]) n++;
    return n;
  }
  function handle(e) {
    if (e.target !== canvas) return;
    e.preventDefault();  // no mouse events made up from the touches
    e.stopImmediatePropagation();
    for (var i = 0; i < e.changedTouches.length; i++) {
      var t = e.changedTouches[i], p = at(t), f = driverFingers[t.identifier];
      if (e.type == 'touchstart') {
        if (f) continue;
        f = driverFingers[t.identifier] = {which: free(), x: p[0], y: p[1]};
        driverInputPush([DRIVER_EVENT.POINTER_DOWN, f.which, 0, 0, p[0], p[1], 0, 0, 0, 1]);
      } else if (!f) {
        continue;
      } else if (e.type == 'touchmove') {
        if (p[0] == f.x && p[1] == f.y) continue;
        driverInputPush([DRIVER_EVENT.POINTER_MOVE, f.which, 0, 0, p[0], p[1], p[0] - f.x, p[1] - f.y, 0, 1]);
        f.x = p[0];
        f.y = p[1];
      } else {
        delete driverFingers[t.identifier];
        driverInputPush([DRIVER_EVENT.POINTER_UP, f.which, 0, 0, p[0], p[1], 0, 0, 0, 1]);
      }
    }
  }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(type) {
    window.addEventListener(type, handle, {capture: true, passive: false});
  });
}

// Gamepads, through the page's navigator.getGamepads, read once per frame
// (driverPadsPoll): what changed since the last read becomes events. A pad
// takes the lowest number free when it appears and keeps it while it is
// there. The "standard" mapping's buttons and axes are the driver's own;
// the triggers' values are also axes 4 and 5.
var driverPads = [];  // by driver number: {index, buttons: [0/1], axes: [numbers]} or null
var DRIVER_PAD_MAX = 4, DRIVER_PAD_BUTTONS = 17, DRIVER_AXIS_COUNT = 6;
Module['driverPadsPoll'] = function() {
  var got = [];
  try {
    got = navigator.getGamepads ? navigator.getGamepads() : [];
  } catch (e) {
  }
  var seen = {};
  for (var i = 0; got && i < got.length; i++) {
    var g = got[i];
    if (g && g.connected !== false) seen[g.index] = g;
  }
  for (var n = 0; n < DRIVER_PAD_MAX; n++) {
    var pad = driverPads[n];
    if (!pad || seen[pad.index]) continue;
    for (var b = 0; b < DRIVER_PAD_BUTTONS; b++)
      if (pad.buttons[b]) driverInputPush([DRIVER_EVENT.PAD_UP, n, b, 0, 0, 0, 0, 0, 0, 0]);
    driverPads[n] = null;
    driverInputPush([DRIVER_EVENT.PAD_REMOVED, n, 0, 0, 0, 0, 0, 0, 0, 0]);
  }
  for (var index in seen) {
    var g = seen[index], n = -1;
    for (var k = 0; k < DRIVER_PAD_MAX; k++)
      if (driverPads[k] && driverPads[k].index == g.index) n = k;
    if (n < 0) {
      for (var k = 0; k < DRIVER_PAD_MAX && n < 0; k++)
        if (!driverPads[k]) n = k;
      if (n < 0) continue;  // more pads than followed
      driverPads[n] = {index: g.index, buttons: [], axes: []};
      driverInputPush([DRIVER_EVENT.PAD_ADDED, n, 0, 0, 0, 0, 0, 0, 0, 0]);
    }
    var pad = driverPads[n], buttons = g.buttons || [], axes = g.axes || [];
    for (var b = 0; b < DRIVER_PAD_BUTTONS; b++) {
      var button = buttons[b], down = button ? (typeof button == 'object' ? !!button.pressed : button > 0.5) : false;
      if (down == !!pad.buttons[b]) continue;
      pad.buttons[b] = down;
      driverInputPush([down ? DRIVER_EVENT.PAD_DOWN : DRIVER_EVENT.PAD_UP, n, b, 0, 0, 0, 0, 0, 0, 0]);
    }
    var values = [axes[0], axes[1], axes[2], axes[3], buttons[6], buttons[7]];
    for (var a = 0; a < DRIVER_AXIS_COUNT; a++) {
      var v = values[a];
      if (v && typeof v == 'object') v = v.value;
      v = Math.max(-1, Math.min(1, +v || 0));
      if (v == (pad.axes[a] || 0)) continue;
      pad.axes[a] = v;
      driverInputPush([DRIVER_EVENT.PAD_AXIS, n, a, 0, 0, 0, 0, 0, v, 0]);
    }
  }
};

// Text from the soft keyboard, input methods and pastes: a hidden input on
// the page, focused while the program shows the keyboard
// (driver_keyboard_show). What lands in it becomes text events, one per
// character, and it is emptied again; keys typed on a hardware keyboard
// reach the program as keys (SDL keeps their characters out of the input).
// A phone opens its keyboard only for a focus within a gesture: outside one
// the focus waits for the next (driverGesture).
var driverTextInput = {
  el: null,
  want: false,
  make: function() {
    var el = document.createElement('input');
    el.type = 'text';
    el.setAttribute('autocomplete', 'off');
    el.setAttribute('autocorrect', 'off');
    el.setAttribute('autocapitalize', 'off');
    el.setAttribute('spellcheck', 'false');
    el.setAttribute('aria-hidden', 'true');
    el.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;' +
                       'font-size:16px;pointer-events:none';  // 16px: phones do not zoom to it
    var composing = false;
    function take() {
      var text = el.value;
      el.value = '';
      for (var i = 0; i < text.length;) {
        var c = text.codePointAt(i);
        i += c > 0xFFFF ? 2 : 1;
        if (c >= 32 && c != 127) driverInputPush([DRIVER_EVENT.TEXT, 0, 0, c, 0, 0, 0, 0, 0, 0]);
      }
    }
    el.addEventListener('compositionstart', function() { composing = true; });
    el.addEventListener('compositionend', function() {
      composing = false;
      take();
    });
    el.addEventListener('input', function(e) {
      if (!composing && !e.isComposing) take();
    });
    document.body.appendChild(el);
    driverTextInput.el = el;
  },
  set: function(on) {
    driverTextInput.want = !!on;
    driverTextInput.apply();
  },
  apply: function() {
    var t = driverTextInput;
    if (typeof document == 'undefined' || !document.body) return;
    if (!t.el) t.make();
    if (t.want && document.activeElement !== t.el) {
      if (navigator.userActivation && !navigator.userActivation.isActive) return;  // at the next gesture
      t.el.focus({preventScroll: true});
    } else if (!t.want && document.activeElement === t.el) {
      t.el.blur();
    }
  },
};
Module['driverKeyboardSet'] = function(on) { driverTextInput.set(on); };
Module['driverKeyboardGet'] = function() { return driverTextInput.want ? 1 : 0; };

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
