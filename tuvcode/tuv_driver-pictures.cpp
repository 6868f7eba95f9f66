// tuv_driver-pictures: image files as OpenGL textures. Decodes a picture
// (stb_image) to premultiplied RGBA, with its mipmap chain where a worker
// has the time to make it, uploads it (the platform builds the mipmaps the
// decode did not) and keeps the pictures asked for ahead of their load: one
// worker thread decodes them where the platform has threads, the frames do
// between them where it has none. The names it makes go in the video
// record, which deletes them before the window is replaced.
//
// Sections (grep -n '\[SECTION\]'): Helpers: decoding; Helpers: prefetch;
// Textures.
#include "tuv_driver-private.h"

#include <GL/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] Helpers: decoding

// Header check before decoding: stb allocates width x height x 4 straight
// from what the file claims.
static bool _driver_tex_size_ok(const char *path) {
    int w = 0, h = 0, comp = 0;
    if (!stbi_info(path, &w, &h, &comp)) return false;
    return w > 0 && h > 0 && w <= DRIVER_TEX_MAX_SIDE && h <= DRIVER_TEX_MAX_SIDE;
}

// An image file decoded to premultiplied RGBA; with its whole mipmap chain
// when both sides are powers of two and `chain` was asked. Level 0 is the
// decoder's own buffer, so the picture is never copied.
struct _DriverStbiFree {
    void operator()(unsigned char *p) const { stbi_image_free(p); }
};
struct _DriverTexPixels {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, _DriverStbiFree> base;  // level 0; null when the file failed
    std::vector<std::vector<unsigned char>> smaller;       // levels 1, 2, ... of a chain

    size_t levels() const { return base ? 1 + smaller.size() : 0; }
    const unsigned char *level(size_t i) const { return i ? smaller[i - 1].data() : base.get(); }
};

static void _driver_tex_decode(const char *path, bool chain, _DriverTexPixels *out) {
    int w = 0, h = 0, comp = 0;
    unsigned char *px = nullptr;
    if (_driver_tex_size_ok(path)) px = stbi_load(path, &w, &h, &comp, 4);
    if (!px || comp != 4) {
        stbi_image_free(px);
        return;
    }
    size_t count = (size_t)w * (size_t)h;
    for (size_t i = 0; i < count; i++) {
        unsigned char *p = px + i * 4;
        unsigned a = p[3];
        p[0] = (unsigned char)(p[0] * a / 255);
        p[1] = (unsigned char)(p[1] * a / 255);
        p[2] = (unsigned char)(p[2] * a / 255);
    }
    out->w = w, out->h = h;
    out->base.reset(px);
    if (!chain || !_driver_pow2(w) || !_driver_pow2(h)) return;
    // each level halves the one before with a 2 x 2 box (2 x 1 once a side
    // is down to 1), rounded, down to 1 x 1
    while (w > 1 || h > 1) {
        const unsigned char *up = out->level(out->levels() - 1);
        int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        size_t sx = w > 1 ? 4 : 0, sy = h > 1 ? (size_t)w * 4 : 0;  // byte steps to the box's other pixels
        std::vector<unsigned char> down((size_t)nw * nh * 4);
        for (int y = 0; y < nh; y++)
            for (int x = 0; x < nw; x++) {
                const unsigned char *a = &up[(size_t)y * (sy ? 2 : 1) * w * 4 + (size_t)x * (sx ? 2 : 1) * 4];
                // a 2 x 1 box counts each pixel twice: the same rounded mean
                for (int c = 0; c < 4; c++)
                    down[((size_t)y * nw + x) * 4 + c] = (unsigned char)((a[c] + a[c + sx] + a[c + sy] + a[c + sx + sy] + 2) / 4);
            }
        out->smaller.push_back(std::move(down));
        w = nw, h = nh;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: prefetch

// Images being decoded ahead of their load, by full path (_driver->prefetch,
// made by the first one asked for). One worker thread, at a lower priority
// than the window's start, runs the decodes in the order asked; each path's
// result comes through its future. A load that finds its decode not yet
// begun (still in `todo`) runs it itself instead of waiting behind the others.
typedef std::packaged_task<_DriverTexPixels()> _DriverTexDecode;
struct _DriverPrefetch {
    std::mutex lock;                                            // guards every field below
    std::deque<std::pair<std::string, _DriverTexDecode>> todo;  // not yet begun, oldest first
    std::map<std::string, std::future<_DriverTexPixels>> ahead;  // asked for, not yet loaded
    std::thread worker;    // runs while anything is to do
    bool working = false;  // the worker has not yet found `todo` empty

    ~_DriverPrefetch() {
        if (worker.joinable()) worker.join();
    }
};

// The driver's prefetch record, made on first use; null while the driver is down.
static _DriverPrefetch *_driver_prefetch_record() {
    if (!_driver) return nullptr;
    if (!_driver->prefetch) _driver->prefetch = new _DriverPrefetch();
    return _driver->prefetch;
}

static void _driver_tex_prefetch_work(_DriverPrefetch *pf) {
    _driver_platform_background_thread();
    std::unique_lock<std::mutex> hold(pf->lock);
    while (!pf->todo.empty()) {
        _DriverTexDecode decode = std::move(pf->todo.front().second);
        pf->todo.pop_front();
        hold.unlock();
        decode();
        hold.lock();
    }
    pf->working = false;
}

// Whether path was asked for ahead; if so its pixels (decoded by the
// worker, or here when the worker had not begun them) into out.
static bool _driver_tex_prefetched(const char *path, _DriverTexPixels *out) {
    _DriverPrefetch *pf = _driver ? _driver->prefetch : nullptr;
    if (!pf) return false;
    std::unique_lock<std::mutex> hold(pf->lock);
    auto it = pf->ahead.find(path);
    if (it == pf->ahead.end()) return false;
    std::future<_DriverTexPixels> result = std::move(it->second);
    pf->ahead.erase(it);
    _DriverTexDecode own;
    auto &todo = pf->todo;
    auto job = std::find_if(todo.begin(), todo.end(), [path](const auto &j) { return j.first == path; });
    if (job != todo.end()) {
        own = std::move(job->second);
        todo.erase(job);
    }
    hold.unlock();
    if (own.valid()) own();
    *out = result.get();
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Textures

// Uploads the pixels into the bound texture with every mipmap level: the
// decoded chain when there is one, else the platform's; false (the reason
// printed) when the GL refused.
static bool _driver_tex_upload(const char *path, const _DriverTexPixels &px) {
    int w = px.w, h = px.h;
    const unsigned char *base = px.level(0);
    if (px.levels() > 1) {
        while (glGetError() != GL_NO_ERROR) {}
        for (size_t i = 0; i < px.levels(); i++) {
            glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.level(i));
            w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1;
        }
        if (glGetError() == GL_NO_ERROR) return true;
        w = px.w, h = px.h;
    }
    return _driver_platform_mipmaps(path, w, h, base);
}

// A new texture of the decoded pixels of path; 0 (with the reason) on failure.
static unsigned _driver_tex_make(const char *path, const _DriverTexPixels &px) {
    if (!px.levels()) {
        driver_log(DRIVER_LOG_ERRORS, "stbi_load failed %s\n", path);
        return 0;
    }
    GLuint name = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (!_driver_tex_upload(path, px)) {
        glDeleteTextures(1, &name);
        return 0;
    }
    if (_driver) _driver->video.textures.push_back(name);
    driver_log(DRIVER_LOG_DEBUG, "loaded %s as %d\n", path, (int)name);
    return name;
}

unsigned _driver_tex_load_sdl(const char *path) {
    _DriverTexPixels decoded;
    if (!_driver_tex_prefetched(path, &decoded)) {
        _driver_tex_decode(path, false, &decoded);
        return _driver_tex_make(path, decoded);
    }
    unsigned name = _driver_tex_make(path, decoded);
    decoded = _DriverTexPixels();
    bool last = false;
    if (_DriverPrefetch *pf = _driver ? _driver->prefetch : nullptr) {
        std::lock_guard<std::mutex> hold(pf->lock);
        last = pf->ahead.empty();
    }
    // the decoders' buffers, freed in the worker's memory pool, go back to
    // the system once the last picture asked for ahead is in the GL
    if (last) _driver_platform_release_memory();
    return name;
}

// Where the platform has threads a worker decodes (the mipmap chain too);
// elsewhere the decodes wait for _driver_tex_prefetch_one, and the GL makes
// the mipmaps. Nothing is asked for ahead while the driver is down.
void _driver_tex_prefetch_path(const char *path) {
    _DriverPrefetch *pf = _driver_prefetch_record();
    if (!pf) return;
    std::lock_guard<std::mutex> hold(pf->lock);
    if (pf->ahead.count(path)) return;
    std::string p = path;
    const bool threads = _driver_platform_threads();
    _DriverTexDecode decode([p, threads] {
        _DriverTexPixels px;
        _driver_tex_decode(p.c_str(), threads, &px);
        return px;
    });
    pf->ahead[p] = decode.get_future();
    pf->todo.emplace_back(p, std::move(decode));
    if (!threads || pf->working) return;  // the worker, or a frame, will come to it
    if (pf->worker.joinable()) pf->worker.join();  // ended: it found nothing to do
    try {
        pf->worker = std::thread(_driver_tex_prefetch_work, pf);
        pf->working = true;
    } catch (...) {
        // no thread: each load decodes for itself
    }
}

bool _driver_tex_prefetch_one() {
    _DriverPrefetch *pf = _driver ? _driver->prefetch : nullptr;
    if (!pf) return false;
    _DriverTexDecode decode;
    {
        std::lock_guard<std::mutex> hold(pf->lock);
        if (pf->working || pf->todo.empty()) return false;
        decode = std::move(pf->todo.front().second);
        pf->todo.pop_front();
    }
    decode();
    return true;
}

void _driver_tex_prefetch_clear() {
    _DriverPrefetch *pf = _driver ? _driver->prefetch : nullptr;
    if (!pf) return;
    std::thread worker;
    {
        std::lock_guard<std::mutex> hold(pf->lock);
        pf->todo.clear();  // never begun: never run
        pf->ahead.clear();
        worker = std::move(pf->worker);
    }
    if (worker.joinable()) worker.join();
    delete pf;
    _driver->prefetch = nullptr;
}

