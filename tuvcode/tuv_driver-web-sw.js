// tuv_driver-web-sw: the service worker of a game's site (tuvcode_add_game
// OFFLINE). It keeps every file of one build, named by a digest of the
// build's contents, so that the site opens with no network at all once it
// has been visited. Files come from the network while there is one (a new
// build is what a visit gets) and from what is kept when there is none. A
// new build's worker keeps the new files and drops the old build's.
var VERSION = '@VERSION@';
var FILES = @FILES@;
var PREFIX = 'tuv-site:' + self.registration.scope + ':';
var CACHE = PREFIX + VERSION;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return cache.addAll(FILES.map(function(f) { return new Request(f, {cache: 'no-cache'}); }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(keys) {
    return Promise.all(keys.filter(function(k) { return k.indexOf(PREFIX) == 0 && k != CACHE; })
                           .map(function(k) { return caches.delete(k); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method != 'GET' || request.url.indexOf(self.registration.scope) != 0) return;
  var name = request.url.substr(self.registration.scope.length).split(/[?#]/)[0] || 'index.html';
  if (FILES.indexOf(name) < 0 && request.mode != 'navigate') return;
  event.respondWith(fetch(request).catch(function(e) {
    return caches.open(CACHE).then(function(cache) {
      return cache.match(FILES.indexOf(name) < 0 ? 'index.html' : name);
    }).then(function(kept) {
      if (kept) return kept;
      throw e;
    });
  }));
});
