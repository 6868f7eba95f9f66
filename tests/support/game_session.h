// Helpers for end-to-end tests of the real glorps binary under the test's X
// server: starting runs with their own document folder, real input through
// xdotool, screenshots of the root window with canvas-unit probes, and the
// engine's mix captured to a WAV file and matched against the game's sounds.
// Header only: each e2e test program includes it once.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "test_support.h"

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char **environ;

namespace e2e {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

enum { kCanvasW = 480, kCanvasH = 320 };

inline std::string glorps_path() { return std::string(GLORPS_BINARY_DIR) + "/bin/glorps"; }
inline std::string data_path(const std::string &name) {
    return std::string(GLORPS_SOURCE_DIR) + "/data/" + name;
}

inline void sleep_ms(int ms) { usleep((useconds_t)ms * 1000); }

// Runs a program to its end with the test's environment; its exit status.
inline int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Real input through the XTEST extension, as a player's keyboard and mouse.
inline bool xdo(const std::vector<std::string> &args) {
    std::vector<std::string> a{"xdotool"};
    a.insert(a.end(), args.begin(), args.end());
    return run(a) == 0;
}

// ---- the game window and its canvas ---------------------------------------

// Where the 480 x 320 canvas lies on the root window: origin and scale.
struct Canvas {
    double x0 = 0, y0 = 0, scale = 0;
    int wx = 0, wy = 0, ww = 0, wh = 0;  // the window on the root
    int px(double cx) const { return (int)std::lround(x0 + cx * scale); }
    int py(double cy) const { return (int)std::lround(y0 + cy * scale); }
};

// The game replaces its window at each video mode: a window listed a moment
// ago may be gone when it is asked about. Xlib's default handler would end
// the test on that BadWindow; this one lets the call fail, so the window is
// simply not found and the caller looks again.
inline int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// A connection to the test's X server whose errors fail calls, not the test.
inline Display *open_display() {
    XSetErrorHandler(ignore_x_error);
    return XOpenDisplay(nullptr);
}

inline Window find_window(Display *d, Window w, const char *title) {
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++) found = find_window(d, kids[i], title);
        if (kids) XFree(kids);
    }
    return found;
}

// Sends the window manager's close request (WM_DELETE_WINDOW) to the window
// with the title, as a title-bar close does; false when there is no such window.
inline bool request_close(const char *title = "GLORPS") {
    Display *d = open_display();
    if (!d) return false;
    Window w = find_window(d, DefaultRootWindow(d), title);
    if (w) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    XCloseDisplay(d);
    return w != 0;
}

// The close request sent until done() holds (the run has ended): one sent
// while the game replaces its window finds no window, or the old one, and
// is lost. False when done() did not come within timeout_ms (a hang guard).
template <class Done> bool close_until(Done done, int timeout_ms = 20000) {
    for (int t = 0; t < timeout_ms; t += 20) {
        if (t % 500 == 0) request_close();
        if (done()) return true;
        sleep_ms(20);
    }
    return done();
}

// The canvas of the mapped window titled GLORPS, fitted as the game fits it
// (uniform scale, centred); scale 0 when there is no such window.
inline Canvas find_canvas() {
    Canvas c;
    Display *d = open_display();
    if (!d) return c;
    Window root = DefaultRootWindow(d);
    Window w = find_window(d, root, "GLORPS");
    XWindowAttributes a;
    Window child;
    if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
        XTranslateCoordinates(d, w, root, 0, 0, &c.wx, &c.wy, &child)) {
        c.ww = a.width;
        c.wh = a.height;
        c.scale = std::min(a.width / (double)kCanvasW, a.height / (double)kCanvasH);
        c.x0 = c.wx + (a.width - kCanvasW * c.scale) / 2;
        c.y0 = c.wy + (a.height - kCanvasH * c.scale) / 2;
    }
    XCloseDisplay(d);
    return c;
}

// ---- screenshots ----------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;
    int diff(const Rgb &o) const { return std::max({abs(r - o.r), abs(g - o.g), abs(b - o.b)}); }
    int luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

// The root window as the player sees it.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // w * h * 3
    Canvas canvas;             // where the game's canvas was at the time

    // Takes the shot once the game's canvas shows a picture (a uniform canvas
    // is a window still being set up), or after 5 s.
    bool grab() {
        for (int t = 0;; t += 100) {
            if (!grab_once()) return false;
            if (t >= 5000 || !uniform()) return true;
            sleep_ms(100);
        }
    }
    bool uniform() const {
        Rgb first = canvas_at(0.5, 0.5);
        for (double y = 0.5; y < kCanvasH; y += 8)
            for (double x = 0.5; x < kCanvasW; x += 8)
                if (canvas_at(x, y).diff(first) > 8) return false;
        return true;
    }
    bool grab_once() {
        canvas = find_canvas();
        Display *d = open_display();
        if (!d) return false;
        Window root = DefaultRootWindow(d);
        XWindowAttributes a;
        XGetWindowAttributes(d, root, &a);
        XImage *img = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (img) {
            w = a.width;
            h = a.height;
            rgb.resize((size_t)w * h * 3);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    unsigned long p = XGetPixel(img, x, y);
                    uint8_t *o = &rgb[((size_t)y * w + x) * 3];
                    o[0] = (uint8_t)((p & img->red_mask) >> 16);
                    o[1] = (uint8_t)((p & img->green_mask) >> 8);
                    o[2] = (uint8_t)(p & img->blue_mask);
                }
            XDestroyImage(img);
        }
        XCloseDisplay(d);
        return img != nullptr;
    }
    Rgb at(int x, int y) const {
        Rgb c;
        if (x < 0 || y < 0 || x >= w || y >= h) return c;
        const uint8_t *p = &rgb[((size_t)y * w + x) * 3];
        c.r = p[0];
        c.g = p[1];
        c.b = p[2];
        return c;
    }
    // The pixel at a canvas point.
    Rgb canvas_at(double cx, double cy) const { return at(canvas.px(cx), canvas.py(cy)); }
    // Mean colour of a canvas square (size units a side, top-left at cx, cy).
    Rgb canvas_mean(double cx, double cy, double size) const {
        int x0 = canvas.px(cx), y0 = canvas.py(cy), x1 = canvas.px(cx + size), y1 = canvas.py(cy + size);
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                Rgb c = at(x, y);
                r += c.r;
                g += c.g;
                b += c.b;
                n++;
            }
        Rgb m;
        if (n) {
            m.r = (int)(r / n);
            m.g = (int)(g / n);
            m.b = (int)(b / n);
        }
        return m;
    }
    // Columns of a canvas band (y0..y1) holding a pixel brighter than luma,
    // as the leftmost and rightmost canvas x; {-1, -1} when none.
    std::pair<double, double> bright_span(double cx0, double cx1, double cy0, double cy1,
                                          int luma) const {
        int first = -1, last = -1;
        for (int x = canvas.px(cx0); x < canvas.px(cx1); x++)
            for (int y = canvas.py(cy0); y < canvas.py(cy1); y++)
                if (at(x, y).luma() > luma) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        if (first < 0) return {-1, -1};
        return {(first - canvas.x0) / canvas.scale, (last + 1 - canvas.x0) / canvas.scale};
    }
    // Writes the canvas area (or, whole, the whole window) as a small
    // palette PNG of the given width (ImageMagick).
    bool save_png(const std::string &path, int width, bool whole = false) const {
        std::string ppm = path + ".ppm";
        int x0 = canvas.px(0), y0 = canvas.py(0), cw = canvas.px(kCanvasW) - x0,
            ch = canvas.py(kCanvasH) - y0;
        if (whole) x0 = canvas.wx, y0 = canvas.wy, cw = canvas.ww, ch = canvas.wh;
        std::string bytes = "P6\n" + std::to_string(cw) + " " + std::to_string(ch) + "\n255\n";
        for (int y = y0; y < y0 + ch; y++)
            bytes.append((const char *)&rgb[((size_t)y * w + x0) * 3], (size_t)cw * 3);
        if (!write_file(ppm, bytes)) return false;
        int rc = run({"convert", ppm, "-resize", std::to_string(width) + "x", "-strip", "-colors", "255",
                      "PNG8:" + path});
        unlink(ppm.c_str());
        return rc == 0;
    }
};

// Mean over canvas squares of the largest channel difference between two
// shots; and the largest difference of any square. Squares are `size` units.
struct ShotDiff {
    double mean = 0;
    int worst = 0;
    double wx = 0, wy = 0;  // the worst square
};
inline ShotDiff compare_canvas(const Shot &a, const Shot &b, double size = 10) {
    ShotDiff d;
    int n = 0;
    for (double y = 0; y + size <= kCanvasH; y += size)
        for (double x = 0; x + size <= kCanvasW; x += size) {
            int v = a.canvas_mean(x, y, size).diff(b.canvas_mean(x, y, size));
            d.mean += v;
            n++;
            if (v > d.worst) {
                d.worst = v;
                d.wx = x;
                d.wy = y;
            }
        }
    if (n) d.mean /= n;
    return d;
}

// ---- sound ----------------------------------------------------------------

// A mono signal at a sample rate.
struct Sound {
    int rate = 0;
    std::vector<float> s;

    // Decodes any file libsndfile reads (the capture, the game's sounds),
    // channels averaged, or only `channel` (0 left, 1 right) when given; a
    // capture cut short by a kill reads to its end.
    bool load(const std::string &path, int channel = -1) {
        SF_INFO info = {};
        SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) return false;
        rate = info.samplerate;
        std::vector<float> frames((size_t)info.channels * 4096);
        s.clear();
        sf_count_t n;
        while ((n = sf_readf_float(f, frames.data(), 4096)) > 0)
            for (sf_count_t i = 0; i < n; i++) {
                float m = 0;
                for (int c = 0; c < info.channels; c++) m += frames[(size_t)i * info.channels + c];
                s.push_back(channel >= 0 && channel < info.channels ? frames[(size_t)i * info.channels + channel]
                                                                    : m / info.channels);
            }
        sf_close(f);
        return true;
    }
    // The same sound at another rate (linear interpolation).
    Sound resampled(int to) const {
        Sound o;
        o.rate = to;
        if (s.empty() || rate <= 0) return o;
        size_t n = (size_t)((double)s.size() * to / rate);
        o.s.resize(n);
        for (size_t i = 0; i < n; i++) {
            double p = (double)i * rate / to;
            size_t k = (size_t)p;
            double f = p - (double)k;
            float a = s[std::min(k, s.size() - 1)], b = s[std::min(k + 1, s.size() - 1)];
            o.s[i] = (float)(a + (b - a) * f);
        }
        return o;
    }
    // The sound from where it would first be heard in a capture: the game
    // plays at half volume, centred (each channel about 0.7), so a capture
    // reaches `level` where the sound itself reaches about level / 0.35.
    Sound from_onset(double level = 0.005) const {
        Sound o;
        o.rate = rate;
        double t = onset(0, level / 0.35);
        if (t > 0) o.s.assign(s.begin() + (long)(t * rate), s.end());
        else o.s = s;
        return o;
    }
    double seconds() const { return rate ? (double)s.size() / rate : 0; }
    // RMS over [t0, t1) seconds.
    double rms(double t0, double t1) const {
        size_t a = (size_t)std::max(0.0, t0 * rate), b = std::min(s.size(), (size_t)std::max(0.0, t1 * rate));
        double sum = 0;
        for (size_t i = a; i < b; i++) sum += (double)s[i] * s[i];
        return b > a ? std::sqrt(sum / (double)(b - a)) : 0;
    }
    // First time from t0 on where a 10 ms window is louder than level; -1 if none.
    double onset(double t0, double level) const {
        for (double t = t0; t + 0.01 <= seconds(); t += 0.005)
            if (rms(t, t + 0.01) > level) return t;
        return -1;
    }
    // First time from t0 on where the sound stays below level for `hold`
    // seconds; -1 if none.
    double silence(double t0, double level, double hold) const {
        for (double t = t0; t + hold <= seconds(); t += 0.005)
            if (rms(t, t + hold) < level) return t;
        return -1;
    }
    // Best normalised correlation of ref (same rate) placed at offsets
    // t - range .. t + range seconds: about 1 when ref sounds there alone,
    // lower when other sounds overlap, about 0 when it is absent.
    double match(const Sound &ref, double t, double range) const {
        const size_t n = std::min(ref.s.size(), (size_t)(0.3 * rate));  // the attack is enough
        double rr = 0;
        for (size_t i = 0; i < n; i++) rr += (double)ref.s[i] * ref.s[i];
        double best = 0;
        long from = (long)((t - range) * rate), to = (long)((t + range) * rate);
        for (long o = std::max(0L, from); o <= to && o + (long)n <= (long)s.size(); o++) {
            double xy = 0, xx = 0;
            for (size_t i = 0; i < n; i++) {
                xy += (double)s[o + i] * ref.s[i];
                xx += (double)s[o + i] * s[o + i];
            }
            if (xx > 0 && rr > 0) best = std::max(best, xy / std::sqrt(xx * rr));
        }
        return best;
    }
};

// ---- a run of the game ----------------------------------------------------

// Runs of the game with their own document folder and logs. A run that does
// not end in time is killed.
class Session {
public:
    explicit Session(const TempDir &home) : home_(home) {}
    ~Session() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    std::string doc(const char *name) const {
        return home_.file(std::string(GLORPS_APP_ID) + "/" + name);
    }
    std::string log() const { return read_file(err_); }

    std::string program = glorps_path();  // what start runs
    // The start-up line start waits for; empty (a run that logs nothing):
    // the window shown instead.
    std::string ready = "sizeof(game) = 11k\n";
    std::string cwd;                      // where it runs; empty: here
    std::string out() const { return read_file(out_); }

    // Starts the game and waits until start-up is complete and a few frames
    // have been presented. With a capture path, the engine's mix goes there
    // (OpenAL Soft's wave backend, in real time); otherwise nowhere.
    void start(const std::string &capture = "") {
        ++runs_;
        err_ = home_.file("stderr." + std::to_string(runs_));
        out_ = home_.file("stdout." + std::to_string(runs_));
        setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        if (capture.empty()) {
            unsetenv("ALSOFT_CONF");
            setenv("ALSOFT_DRIVERS", "null", 1);
        } else {
            std::string conf = home_.file("alsoft." + std::to_string(runs_) + ".conf");
            ASSERT_TRUE(write_file(conf, "[general]\ndrivers=wave\n\n[wave]\nfile=" + capture + "\n"));
            unsetenv("ALSOFT_DRIVERS");  // it would override the configuration's driver list
            setenv("ALSOFT_CONF", conf.c_str(), 1);
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
        char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
        exited_ = false;
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        if (ready.empty()) {
            for (int t = 0; find_canvas().scale <= 0; t += 50) {
                ASSERT_TRUE(t < 20000 && alive()) << "no window\n" << log();
                sleep_ms(50);
            }
        } else {
            ASSERT_TRUE(wait_log(ready, 1)) << log();
        }
        // Keys sent within about a second of start-up are now and then lost
        // (the new full-screen window is not yet the keyboard's): wait that out.
        sleep_ms(1500);
        settle_pointer();
    }

    // Keyboard focus follows the pointer: keep it over the window, away from
    // anything clickable.
    void settle_pointer() {
        Canvas c = find_canvas();
        xdo({"mousemove", std::to_string(c.wx + 2), std::to_string(c.wy + 2)});
    }

    // Pointer actions at canvas points, converted to root pixels through the
    // window's current geometry.
    bool move_to(double cx, double cy) {
        Canvas c = find_canvas();
        if (c.scale <= 0) return false;
        return xdo({"mousemove", std::to_string(c.px(cx)), std::to_string(c.py(cy))});
    }
    bool click_at(double cx, double cy) { return move_to(cx, cy) && xdo({"click", "1"}); }

    // A modifier combination, the modifier held until done() or 10 s pass.
    template <class Done> void chord(const std::string &mod, const std::string &key, Done done) {
        xdo({"keydown", mod});
        sleep_ms(100);
        xdo({"key", key});
        for (int t = 0; t < 10000 && !done(); t += 50) sleep_ms(50);
        xdo({"keyup", mod});
    }
    // Control + Q, then the run's end; its exit status (-1: crashed or hung).
    int quit() {
        chord("ctrl", "q", [&] { return !alive(); });
        return wait_exit();
    }
    // Control + F, then waits until the window has been opened count times
    // in all (start-up counts one) and a few frames are presented.
    bool toggle_mode(int count) {
        chord("ctrl", "f", [&] { return wait_log("res: ", count, 0); });
        bool ok = wait_log("res: ", count);
        sleep_ms(600);
        settle_pointer();
        return ok;
    }

    // The window manager's close request, as a title-bar close sends it: the
    // game saves and ends without any key reaching the screen.
    int close() {
        return close_until([&] { return !alive(); }) ? wait_exit() : -1;
    }

    // Waits until the log holds text at least count times.
    bool wait_log(const std::string &text, int count, int timeout_ms = 20000) {
        for (int t = 0;; t += 50) {
            std::string l = log();
            int n = 0;
            for (size_t p = l.find(text); p != std::string::npos; p = l.find(text, p + 1)) n++;
            if (n >= count) return true;
            if (t >= timeout_ms || !alive()) return false;
            sleep_ms(50);
        }
    }

    bool alive() {
        if (pid_ > 0 && !exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return pid_ > 0 && !exited_;
    }

    // The exit status once the game has ended by itself; -1 when it crashed
    // or did not end in time (the destructor kills it).
    int wait_exit(int timeout_ms = 20000) {
        for (int t = 0; t < timeout_ms; t += 50) {
            if (!alive()) {
                pid_ = 0;
                exited_ = false;
                if (WIFEXITED(status_)) return WEXITSTATUS(status_);
                fprintf(stderr, "%s ended by signal %d (%s)\n", program.c_str(), WTERMSIG(status_),
                        strsignal(WTERMSIG(status_)));
                return -1;
            }
            sleep_ms(50);
        }
        return -1;
    }

private:
    const TempDir &home_;
    std::string err_, out_;
    pid_t pid_ = 0;
    int status_ = 0;
    bool exited_ = false;  // reaped; status_ holds how it ended
    int runs_ = 0;
};

} // namespace e2e
