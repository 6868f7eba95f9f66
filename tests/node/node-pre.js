// What the driver's web half expects of its page, for the unit tests under
// Node: no page to listen on (the driver's own page script keeps the
// documents on the real file system, NODERAWFS, where there is no page).
Module['doNotCaptureKeyboard'] = true;
if (typeof window == 'undefined') globalThis.window = { addEventListener: function() {} };

// No WebGL under Node: the graphics layer's state calls go to a context
// that accepts every call and draws nothing (as the desktop's unit tests
// run with no current context).
Module['onRuntimeInitialized'] = function() {
  if (typeof GL == 'undefined') return;  // a test without graphics
  var canvas = { addEventListener: function() {}, style: {}, width: 480, height: 320 };
  var fixed = {
    canvas: canvas, drawingBufferWidth: 480, drawingBufferHeight: 320,
    getSupportedExtensions: function() { return []; },
    getContextAttributes: function() { return { stencil: true, depth: true, alpha: true }; },
    // texts for the version queries, a small count for every limit
    getParameter: function(p) { return p >= 0x1F00 && p <= 0x1F02 || p == 0x8B8C ? 'WebGL 1.0' : 8; },
  };
  var ctx = new Proxy(fixed, {
    get: function(t, k) { return k in t ? t[k] : function() { return null; }; },
  });
  GL.makeContextCurrent(GL.registerContext(ctx, { majorVersion: 1, minorVersion: 0 }));
  // as Browser.createContext does for a page's canvas (sets up GL emulation)
  GLctx = Module.ctx = ctx;
  Module.useWebGL = true;
  Browser.moduleContextCreatedCallbacks.forEach(function(callback) { callback(); });
};
