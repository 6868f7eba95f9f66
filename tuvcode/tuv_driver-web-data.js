// tuv_driver-web-data: a game's data in two parts (tuvcode_add_game). The
// first part, one file holding what the first screen needs and the
// catalogue, is fetched as soon as this script runs (the page's preload hint
// has usually asked for it already) and laid into the data folder before
// main. The rest, one file each in the site's data folder, is fetched in
// parallel right after the first frame (driverDataRest, called by
// driver_main_loop; its pictures before its sounds) and each file is written
// into the same data folder as it arrives. The driver asks driverDataPending before it loads a file by name
// and driverDataProgress for how far along the rest is.
//
// The wasm is fetched and compiled here too (Module.instantiateWasm), so that
// a missing or broken one, like a missing or cut-short first part, stops the
// page with its reason (Module.onStartFailed, else abort with the reason).
//
// A site made to work offline (tuvcode_add_game OFFLINE) names its manifest
// on the page at once and registers its service worker once all of the
// data is there (its copies then come from the browser's cache, not the
// link); where the browser has no service workers (a page served over plain
// http off localhost) the page goes on as it is.
//
// Module.driverDataParts comes first in the same script (written by the
// build): {first: {file, size, files: [[name, start, end], ...]},
//          rest: {folder, files: [[name, size], ...]},
//          offline: {worker, manifest} (OFFLINE only)}
(function() {
  var parts = Module['driverDataParts'];
  var root = '/Resources';  // the data folder (tuv_driver-web.cpp)
  if (!parts || typeof fetch != 'function') return;

  function startFailed(reason) {
    err('cannot start: ' + reason);
    if (Module['onStartFailed']) Module['onStartFailed'](reason);
    abort(reason);
  }
  function write(name, bytes) {
    var path = root + '/' + name;
    FS.mkdirTree(path.substr(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
  }

  // The first part, fetched now; laid out once the file system is up.
  var first = parts.first;
  var firstBytes = fetch(first.file, {credentials: 'same-origin'}).then(function(response) {
    if (!response.ok)
      throw new Error('the data file ' + first.file + ' is missing (HTTP ' + response.status + ')');
    return response.arrayBuffer();
  }, function(e) {
    throw new Error('the data file ' + first.file + ' could not be fetched (' + (e && e.message || e) + ')');
  }).then(function(buffer) {
    if (buffer.byteLength != first.size)
      throw new Error('the data file ' + first.file + ' is cut short (' + buffer.byteLength + ' of ' +
                      first.size + ' bytes): reload the page');
    return new Uint8Array(buffer);
  });
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    addRunDependency('driver-data-first');
    firstBytes.then(function(bytes) {
      first.files.forEach(function(f) { write(f[0], bytes.subarray(f[1], f[2])); });
      removeRunDependency('driver-data-first');
    }, function(e) {
      startFailed(e.message);
    });
  });

  // The wasm, compiled as it streams in where the server names its type.
  if (!Module['instantiateWasm'] && typeof document != 'undefined') {
    Module['instantiateWasm'] = function(imports, done) {
      var file = typeof wasmBinaryFile == 'string' ? wasmBinaryFile : 'index.wasm';
      var name = file.substr(file.lastIndexOf('/') + 1);  // the site's file, as the page names it
      fetch(file, {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw new Error(name + ' is missing (HTTP ' + response.status + ')');
        var typed = (response.headers.get('Content-Type') || '').indexOf('application/wasm') == 0;
        if (typed && WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(response, imports);
        return response.arrayBuffer().then(function(buffer) { return WebAssembly.instantiate(buffer, imports); });
      }, function(e) {
        throw new Error(name + ' could not be fetched (' + (e && e.message || e) + ')');
      }).then(function(result) {
        done(result.instance, result.module);
      }, function(e) {
        var why = e && e.message || String(e);
        startFailed(why.indexOf(name) == 0 ? why : name + ' is broken (' + why + ')');
      });
      return {};  // filled in asynchronously
    };
  }

  // Offline: the manifest now, the worker once everything has arrived.
  var offline = parts.offline;
  if (offline && typeof document != 'undefined' && document.head) {
    var link = document.createElement('link');
    link.rel = 'manifest';
    link.href = offline.manifest;
    document.head.appendChild(link);
  }
  function keepOffline() {
    if (!offline) return;
    try {
      if (!('serviceWorker' in navigator)) return;
      // A worker already there is asked for a new build at once (the
      // browser itself looks only now and then).
      navigator.serviceWorker.register(offline.worker, {updateViaCache: 'none'}).then(function(r) {
        if (r.active) r.update().catch(function() {});  // offline: the kept build goes on
      }).catch(function(e) {
        err('this page cannot be kept for offline play (' + (e && e.message || e) + ')');
      });
    } catch (e) {
    }
    offline = null;
  }

  // The rest: names (data folder paths) still on their way, and bytes.
  var rest = parts.rest || {folder: 'data/', files: []};
  var pending = {}, total = 0, done = 0, started = false;
  rest.files.forEach(function(f) {
    pending[root + '/' + f[0]] = true;
    total += f[1];
  });
  function arrived(f, size) {
    delete pending[root + '/' + f[0]];
    done += size;
    if (done >= total) keepOffline();
  }
  // The pictures first, all at once; the sounds and music once they are
  // there: a click on the first screen waits for pictures, and the music
  // cannot play before the player's first gesture anyway.
  function heard(f) { return /\.(wav|ogg|mp3|opus|flac)$/i.test(f[0]); }
  function fetchAll(files, then) {
    var left = files.length;
    if (!left) then();
    files.forEach(function(f) {
      var url = rest.folder + f[0].split('/').map(encodeURIComponent).join('/');
      fetch(url, {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function(buffer) {
        if (buffer.byteLength != f[1]) throw new Error('cut short, ' + buffer.byteLength + ' of ' + f[1] + ' bytes');
        write(f[0], new Uint8Array(buffer));
      }).catch(function(e) {
        // no longer pending: a load of it now says it is missing
        err('cannot fetch the data file ' + url + ': ' + (e && e.message || e));
      }).then(function() {
        arrived(f, f[1]);
        if (--left == 0) then();
      });
    });
  }
  Module['driverDataRest'] = function() {
    if (started) return;
    started = true;
    if (!rest.files.length) keepOffline();
    fetchAll(rest.files.filter(function(f) { return !heard(f); }), function() {
      fetchAll(rest.files.filter(heard), function() {});
    });
  };
  Module['driverDataPending'] = function(path) { return pending[path] ? 1 : 0; };
  Module['driverDataProgress'] = function() { return [done, total]; };
})();
