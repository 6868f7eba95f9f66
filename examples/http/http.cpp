// Example 3: an HTTP request polled once per frame, so the window keeps
// drawing (a spinning progress indicator) while the answer is on its way.
// The JSON answer is decoded into a var and shown as a table of scores:
//   {"title": "High scores", "scores": [{"name": "Ada", "score": 420}, ...]}
// Usage: http [host [port [path]]]   (default: 127.0.0.1 8000 /scores.json;
// in a browser, /scores.json from the server that sent the page)
#include <tuv_driver.h>
#include <tuv_font.h>
#include <tuv_gfx.h>
#include <tuv_web.h>
#include <util/tuv_json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

static const int CANVAS_W = 320, CANVAS_H = 240;
static const int TIMEOUT_SECONDS = 30;  // without progress, the request fails

// What the frames share.
static int font;
static WebRequest *request;  // null once the answer is in
static var answer;           // the decoded JSON, VAR_NONE until then
static std::string status = "Loading...";
static int steps = 0;

// The canvas as large as the window allows, centred: twice its size in the
// 640 x 480 desktop window, whatever fits the page in a browser.
static void fit_canvas() {
    int w, h;
    driver_get_size(&w, &h);
    float sx = (float)w / CANVAS_W, sy = (float)h / CANVAS_H;
    gfx_set_scale(sx < sy ? sx : sy);
}

// Eight dots on a circle; the bright one goes round once a second.
static void draw_spinner(int cx, int cy) {
    for (int i = 0; i < 8; i++) {
        float a = i * 3.14159265f / 4;
        int x = cx + (int)(20 * std::cos(a)), y = cy + (int)(20 * std::sin(a));
        bool lit = i == (steps / 8) % 8;
        gfx_fill(lit ? 0xffffff : 0x506070, x - 3, y - 3, 6, 6);
    }
}

// One non-blocking step of the request: once it is over, its answer decoded
// and the request freed.
static void poll_request() {
    if (!request || !tuv_web_poll(request)) return;
    if (request->error)
        status = "The request failed";  // no answer: no server, or the connection broke
    else if (request->status != 200)    // an answer, but not the scores (0: not HTTP)
        status = request->status ? "The server answered " + std::to_string(request->status)
                                 : std::string("The answer is not HTTP");
    else if (!request->complete)
        status = "The answer was cut short";
    else if (json_decode(answer, request->data, request->len) != 0)
        status = "The answer is not JSON";
    else
        status = "Loaded " + std::to_string(answer["scores"].__len__()) + " scores";
    printf("%s\n", status.c_str());
    fflush(stdout);
    tuv_web_destroy(request);
    request = nullptr;
}

static void draw_scores() {
    if (answer.type != VAR_DICT) return;
    font_draw(font, answer["title"].c_str(), 0, 16, CANVAS_W, FONT_ALIGN_CENTER);
    var &scores = answer["scores"];
    for (int i = 0; scores.type == VAR_LIST && i < scores.__len__() && i < 8; i++) {
        var &row = scores[i];
        char points[32];
        snprintf(points, sizeof points, "%d", (int)row["score"].__float__());
        gfx_fill(i % 2 ? 0x283848 : 0x304050, 60, 48 + 22 * i, 200, 22);
        font_draw(font, row["name"].c_str(), 68, 50 + 22 * i, 0, FONT_ALIGN_LEFT);
        font_draw(font, points, 60, 50 + 22 * i, 192, FONT_ALIGN_RIGHT);
    }
}

// One frame: the pending input, the request, one picture. The driver calls
// it until it returns false.
static bool frame() {
    bool running = true;
    Event e = {};
    while (driver_event_poll(&e)) {
        if (e.type == DRIVER_EVENT_QUIT) running = false;
        if (e.type == DRIVER_EVENT_KEY_DOWN && e.key == DRIVER_KEY_ESCAPE) running = false;
        if (e.type == DRIVER_EVENT_RESIZE) {  // the browser page changed size
            driver_set_size((int)e.w, (int)e.h);
            fit_canvas();
        }
    }
    steps += driver_timer_tick();
    poll_request();

    gfx_clear();
    gfx_ortho();
    gfx_fill(0x182028, 0, 0, CANVAS_W, CANVAS_H);
    if (request)
        draw_spinner(CANVAS_W / 2, CANVAS_H / 2);
    else
        draw_scores();
    font_draw(font, status.c_str(), 0, CANVAS_H - 24, CANVAS_W, FONT_ALIGN_CENTER);
    driver_video_flip();
    return running;
}

int main(int argc, char **argv) {
    std::string host = argc > 1 ? argv[1] : "127.0.0.1";
    int port = argc > 2 ? atoi(argv[2]) : 8000;
    const char *path = argc > 3 ? argv[3] : "/scores.json";
#ifdef __EMSCRIPTEN__
    // A page may only fetch from its own site (unless another server allows
    // it), so a browser asks the server the page came from.
    if (argc <= 1) {
        host = emscripten_run_script_string("location.hostname");
        port = emscripten_run_script_int("+location.port || (location.protocol == 'https:' ? 443 : 80)");
    }
#endif

    driver_init();
    driver_set_gamename("tuvcode-example-http");
    driver_set_caption("tuvcode: http");
    driver_timer_set(60);
    driver_video_init(640, 480, 640, 480, CANVAS_W, CANVAS_H, 0);
    gfx_init();
    gfx_set_size(CANVAS_W, CANVAS_H);
    fit_canvas();
    font_init();
    font = font_load("font1");

    // A GET request (no body). Only the host name lookup here may block.
    tuv_web_init();
    request = tuv_web_create(host.c_str(), port, path, nullptr, 0, TIMEOUT_SECONDS);

    // Runs frame until it returns false. In a browser the page calls it on
    // every animation frame and this never returns.
    driver_main_loop(frame);

    tuv_web_destroy(request);  // null is ignored
    tuv_web_deinit();
    font_deinit();
    gfx_deinit();
    driver_deinit();
    return 0;
}
