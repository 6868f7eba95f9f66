// The floor of the play frame-rate row: the play paint's GL work in plain
// WebGL 1, nothing else. The same images (the catalogue's PNGs and rects,
// premultiplied, mipmapped and filtered as the driver loads them), the
// 512 x 512 mask framebuffer with additive spots, the mask alpha-tested
// (discard) into the stencil, rotated slime, additive highlight, ground
// where the stencil is not set, cabin, HUD text, spray and charge bar; one
// draw per quad and per line of text as the game issues them. Each frame's vertices go to the GL
// in one upload; everything else is resolved once at start.
//
// window.__benchRef, set by the driver before the page loads: { level, attrs }
// — what the game page drew (blobs [x, y, radius, rot, kind] and HUD fields)
// and the game's WebGL context attributes.
'use strict';

const CANVAS_W = 480, CANVAS_H = 320, MASK = 512, FLOATS = 4;  // x, y, u, v per vertex
const LIVES = 3;

const VERTEX = `
attribute vec2 a_pos;
attribute vec2 a_uv;
uniform mat4 u_mvp;
varying vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = u_mvp * vec4(a_pos, 0.0, 1.0);
}`;
const FRAGMENT = `
precision mediump float;
uniform sampler2D u_tex;
uniform vec4 u_color;
varying vec2 v_uv;
void main() {
  vec4 c = texture2D(u_tex, v_uv) * u_color;
#ifdef ALPHA_TEST
  if (c.a <= 0.5) discard;
#endif
  gl_FragColor = c;
}`;

// ---- 2D transforms as GL's column-major 4 x 4 matrices ------------------------

// [a, b, c, d, e, f]: x' = a x + c y + e, y' = b x + d y + f
const mul = (m, n) => [m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
                       m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
                       m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]];
const translate = (x, y) => [1, 0, 0, 1, x, y];
const scale = (sx, sy) => [sx, 0, 0, sy, 0, 0];
function rotate(deg) {
  const a = deg * Math.PI / 180, c = Math.cos(a), s = Math.sin(a);
  return [c, s, -s, c, 0, 0];
}
// glOrtho(0, w, h, 0, -1, 1)
const ortho = (w, h) => [2 / w, 0, 0, -2 / h, -1, 1];
const mat4 = (m) => new Float32Array([m[0], m[1], 0, 0, m[2], m[3], 0, 0, 0, 0, -1, 0, m[4], m[5], 0, 1]);

// The canvas of 480 x 320 centred in a w x h viewport at the scale.
const project = (w, h, s) =>
  [translate(w / 2, h / 2), scale(s, s), translate(-CANVAS_W / 2, -CANVAS_H / 2)].reduce(mul, ortho(w, h));

// ---- set-up ------------------------------------------------------------------------

function program(gl, defines) {
  const p = gl.createProgram();
  for (const [type, src] of [[gl.VERTEX_SHADER, VERTEX], [gl.FRAGMENT_SHADER, defines + FRAGMENT]]) {
    const s = gl.createShader(type);
    gl.shaderSource(s, src);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    gl.attachShader(p, s);
  }
  gl.bindAttribLocation(p, 0, 'a_pos');
  gl.bindAttribLocation(p, 1, 'a_uv');
  gl.linkProgram(p);
  if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
  return { p, mvp: gl.getUniformLocation(p, 'u_mvp'), color: gl.getUniformLocation(p, 'u_color') };
}

async function texture(gl, url) {
  const img = new Image();
  img.src = url;
  await img.decode();
  const t = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, t);
  // the file's bytes with the colour premultiplied by alpha, as the driver uploads them
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);
  gl.generateMipmap(gl.TEXTURE_2D);
  return t;
}

async function setup(canvas, attrs) {
  const gl = canvas.getContext('webgl', attrs);
  if (!gl) throw new Error('no WebGL');
  const cat = await (await fetch('data/data.json')).json();
  const files = {};
  for (const name of new Set(['sprites', 'ground', cat.font1.texture].map((t) => cat[t].fname)))
    files[name] = await texture(gl, 'data/' + name);
  const image = (name) => {
    const e = cat[name], t = cat[e.texture].rect, r = e.rect;
    const u0 = r.x / t.w, v0 = r.y / t.h;
    return { tex: files[cat[e.texture].fname], u0, v0, u1: u0 + r.w / t.w, v1: v0 + r.h / t.h };
  };
  const f = cat.font1, fr = f.rect;
  const glyphs = f.chars.map((g) => ({ w: g.w, u0: g.x / fr.w, v0: g.y / fr.h,
                                       u1: (g.x + g.w) / fr.w, v1: (g.y + f.height) / fr.h }));
  const maskTex = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, maskTex);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, MASK, MASK, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  for (const [k, v] of [[gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
                        [gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST]])
    gl.texParameteri(gl.TEXTURE_2D, k, v);
  const fbo = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, maskTex, 0);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);

  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.enableVertexAttribArray(0);
  gl.enableVertexAttribArray(1);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, FLOATS * 4, 0);
  gl.vertexAttribPointer(1, 2, gl.FLOAT, false, FLOATS * 4, 8);
  gl.enable(gl.BLEND);
  gl.activeTexture(gl.TEXTURE0);
  return {
    gl, fbo, buffer, glyphs, fontTex: files[cat[f.texture].fname], fontH: f.height,
    plain: program(gl, ''), tested: program(gl, '#define ALPHA_TEST\n'),
    spot: image('alphap'), slime: ['slimea1', 'slimea2', 'slimea3', 'slimea4'].map(image),
    ground: image('bg'), cabin: image('cabin'), spray: image('spray'), weapon: image('weapon'),
    white: image('white'), mask: { tex: maskTex, u0: 0, v0: 0, u1: 1, v1: 1 },
  };
}

// ---- one frame ---------------------------------------------------------------------

// The frame's vertices, laid out in the order the draws use them.
class Vertices {
  constructor() {
    this.data = new Float32Array(4096);
    this.n = 0;  // vertices
  }
  put(x, y, u, v) {
    if ((this.n + 1) * FLOATS > this.data.length) {
      const more = new Float32Array(this.data.length * 2);
      more.set(this.data);
      this.data = more;
    }
    const d = this.data, i = this.n++ * FLOATS;
    d[i] = x, d[i + 1] = y, d[i + 2] = u, d[i + 3] = v;
  }
  quad(im, x, y, w, h) {  // a 4-vertex strip
    this.put(x, y, im.u0, im.v0);
    this.put(x + w, y, im.u1, im.v0);
    this.put(x, y + h, im.u0, im.v1);
    this.put(x + w, y + h, im.u1, im.v1);
  }
}

const textWidth = (r, s) => [...s].reduce((w, c) => w + r.glyphs[c.charCodeAt(0)].w, 0);

// One line as triangles, as the font layer lays it out; its vertex count.
function text(r, v, s, x, y) {
  for (const c of s) {
    const g = r.glyphs[c.charCodeAt(0)], x1 = x + g.w, y1 = y + r.fontH;
    for (const [px, py, u, t] of [[x, y, g.u0, g.v0], [x1, y, g.u1, g.v0], [x, y1, g.u0, g.v1],
                                  [x, y1, g.u0, g.v1], [x1, y, g.u1, g.v0], [x1, y1, g.u1, g.v1]])
      v.put(px, py, u, t);
    x = x1;
  }
  return s.length * 6;
}

function paint(r, lv, w, h) {
  const { gl } = r;
  const blobs = lv.blobs, s = lv.scale;
  const lost = Math.max(0, Math.min(LIVES, lv.hits));
  const score = String(lv.score), lx = CANVAS_W - textWidth(r, 'XXX'), lives = 'XXX'.slice(LIVES - lost);
  const alarm = lv.alarm ? `> 0:${String(Math.floor((lv.alarm + 30) / 60)).padStart(2, '0')} <` : '';
  const pointer = lv.down || lv.spray_timer, bar = lv.spray * 460 / 100;

  // the frame's vertices, in draw order
  const v = r.vertices || (r.vertices = new Vertices());
  v.n = 0;
  for (const [x, y, rad] of blobs) v.quad(r.spot, x - rad, y - rad, 2 * rad, 2 * rad);
  v.quad(r.mask, 0, 0, CANVAS_W, CANVAS_H);
  for (const [, , rad, , k] of blobs) v.quad(r.slime[k], -rad, -rad, 2 * rad, 2 * rad);
  for (const [x, y, rad, , k] of blobs) v.quad(r.slime[k], x - rad, y - rad, 2 * rad, 2 * rad);
  v.quad(r.ground, 0, -80, CANVAS_W, 480);
  v.quad(r.cabin, 216, 136, 48, 48);
  const counts = [text(r, v, score, 0, 0), text(r, v, 'XXX', lx, 0), text(r, v, lives, lx, 0),
                  alarm ? text(r, v, alarm, (CANVAS_W - textWidth(r, alarm)) / 2, 0) : 0];
  v.quad(r.spray, lv.mx - 64, lv.my - 64, 128, 128);
  v.quad(r.weapon, lv.mx - 32.5, lv.my - 15, 128, 128);
  v.quad(r.white, 10, 308, 460, 4);
  v.quad(r.white, 10, 308, bar, 4);
  gl.bufferData(gl.ARRAY_BUFFER, v.data.subarray(0, v.n * FLOATS), gl.STREAM_DRAW);

  let at = 0, prog = null, tex = null;
  const use = (p, m) => {
    if (p !== prog) gl.useProgram((prog = p).p);
    gl.uniformMatrix4fv(p.mvp, false, mat4(m));
  };
  const color = (c) => gl.uniform4f(prog.color, ...c);
  const draw = (t, mode, n) => {
    if (t !== tex) gl.bindTexture(gl.TEXTURE_2D, (tex = t));
    gl.drawArrays(mode, at, n);
    at += n;
  };
  const quad = (im) => draw(im.tex, gl.TRIANGLE_STRIP, 4);
  const skip = (n) => { at += n; };

  // the frame's clear and the play paint's own, as the game issues them
  for (let i = 0; i < 2; i++) {
    gl.clearColor(0, 0, 0, 0);
    gl.clearDepth(1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  }

  // mask
  gl.bindFramebuffer(gl.FRAMEBUFFER, r.fbo);
  gl.viewport(0, 0, MASK, MASK);
  const maskView = [scale(1, -1), translate(0, -CANVAS_H)].reduce(mul, project(CANVAS_W, CANVAS_H, 1));
  use(r.plain, maskView);
  color([1, 1, 1, 1]);
  gl.colorMask(false, false, false, true);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.blendFunc(gl.ONE, gl.ONE);
  for (let i = 0; i < blobs.length; i++) quad(r.spot);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  gl.viewport(0, 0, w, h);
  const view = project(w, h, s);

  // stencil
  gl.clearStencil(0);
  gl.clear(gl.STENCIL_BUFFER_BIT);
  gl.enable(gl.STENCIL_TEST);
  gl.stencilOp(gl.KEEP, gl.KEEP, gl.REPLACE);
  use(r.tested, view);
  color([1, 1, 1, 1]);
  gl.colorMask(false, false, false, false);
  gl.stencilFunc(gl.ALWAYS, 1, 0xff);
  quad(r.mask);
  gl.colorMask(true, true, true, true);
  gl.stencilOp(gl.KEEP, gl.KEEP, gl.KEEP);

  // slime, highlight, ground
  gl.stencilFunc(gl.EQUAL, 1, 0xff);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
  use(r.plain, view);
  color([1, 1, 1, 1]);
  for (const [x, y, , rot, k] of blobs) {
    use(r.plain, [translate(x, y), rotate(rot)].reduce(mul, view));
    quad(r.slime[k]);
  }
  use(r.plain, view);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE);
  for (const [, , , , k] of blobs) quad(r.slime[k]);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
  gl.stencilFunc(gl.NOTEQUAL, 1, 0xff);
  quad(r.ground);
  gl.disable(gl.STENCIL_TEST);

  // cabin and HUD
  if (Math.trunc(lv.hit_timer / 4) % 2 === 0) quad(r.cabin);
  else skip(4);
  draw(r.fontTex, gl.TRIANGLES, counts[0]);
  color([0.25, 0.25, 0.25, 1]);
  draw(r.fontTex, gl.TRIANGLES, counts[1]);
  color([1, 0.25, 0.25, 1]);
  if (counts[2]) draw(r.fontTex, gl.TRIANGLES, counts[2]);
  if (alarm) {
    color(Math.trunc(lv.ticks / 4) % 2 === 0 ? [1, 1, 0.25, 1] : [1, 0.25, 0.25, 1]);
    draw(r.fontTex, gl.TRIANGLES, counts[3]);
  }
  color([1, 1, 1, 1]);
  if (pointer) {
    if (lv.spray > 0) quad(r.spray);
    else skip(4);
    if (lv.spray <= 0) color([1, 0.25, 0.25, 0.5]);
    quad(r.weapon);
    color([1, 1, 1, 1]);
  } else {
    skip(8);
  }
  color([1, 1, 1, 0.25]);
  quad(r.white);
  color(lv.spray < 20 ? [1, 0, 0, 1] : lv.spray < 50 ? [1, 1, 0, 1] : [0, 1, 0, 1]);
  if (bar > 0) quad(r.white);
  color([1, 1, 1, 1]);
}

(async () => {
  const { level, attrs } = window.__benchRef;
  const canvas = document.getElementById('canvas');
  const w = Math.round(canvas.clientWidth * devicePixelRatio);
  const h = Math.round(canvas.clientHeight * devicePixelRatio);
  canvas.width = w;
  canvas.height = h;
  const r = await setup(canvas, attrs);
  const frame = () => {
    paint(r, level, w, h);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})().catch((e) => {
  console.error(e);
  window.__benchError = String(e && e.stack || e);
});
