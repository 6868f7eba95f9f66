// The HTTP client against real peers on 127.0.0.1: a scripted raw-socket
// server for the byte-level cases and a real HTTP server for round trips.
#include "tuv_web.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <climits>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::capture_stderr;
using testsupport::TempDir;

extern char **environ;

// Guard against a broken client hanging the test; never a speed check.
static const auto kGiveUp = 60s;

// Polls until the request finishes, as a game loop would; returns what was
// printed on stderr meanwhile.
static std::string run(WebRequest *r) {
    return capture_stderr([&] {
        auto stop = std::chrono::steady_clock::now() + kGiveUp;
        while (!tuv_web_poll(r) && std::chrono::steady_clock::now() < stop) usleep(500);
    });
}

static std::string body(const WebRequest *r) { return std::string(r->data, (size_t)r->len); }

static bool wait_fd(int fd, short events) {
    struct pollfd p = {fd, events, 0};
    return poll(&p, 1, 20000) == 1;
}

static void send_all(int fd, const std::string &s) {
    for (size_t at = 0; at < s.size();) {
        ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += (size_t)n;
    }
}

// Reads one request: up to the blank line, then Content-Length more bytes.
static std::string read_request(int fd) {
    std::string got;
    char buf[4096];
    size_t need = std::string::npos;
    while (got.size() < need && wait_fd(fd, POLLIN)) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, (size_t)n);
        size_t end = got.find("\n\n");
        if (need == std::string::npos && end != std::string::npos) {
            size_t cl = got.find("Content-Length: ");
            need = end + 2 + (cl < end ? std::stoul(got.substr(cl + 16)) : 0);
        }
    }
    return got;
}

// A listening socket on 127.0.0.1 whose one connection is handled by a script
// on its own thread.
class RawServer {
public:
    explicit RawServer(int want_port = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (!bind_to(want_port) && want_port) bind_to(0); // port taken: any port
        listen(fd_, 4);
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(fd_, (sockaddr *)&a, &n);
        port = ntohs(a.sin_port);
    }
    ~RawServer() {
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    void serve(std::function<void(int)> script) {
        thread_ = std::thread([this, script] {
            if (!wait_fd(fd_, POLLIN)) return;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            script(c);
            close(c);
        });
    }
    int port = 0;

private:
    bool bind_to(int p) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)p);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return bind(fd_, (sockaddr *)&a, sizeof a) == 0;
    }
    int fd_;
    std::thread thread_;
};

static const char kReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Note:   two words\r\n\r\nhello";

TEST(WebRaw, GetSendsExactRequestAndReadsReply) {
    RawServer srv(8080);
    std::string got;
    srv.serve([&](int c) {
        got = read_request(c);
        send_all(c, kReply);
    });
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/more.php?a=1", nullptr, 0, 10);
    ASSERT_EQ(r->state, TUV_WEB_READY);
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(got, "GET /more.php?a=1 HTTP/1.0\nHost: 127.0.0.1:" + std::to_string(srv.port) + "\n\n");
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(r->state, TUV_WEB_DONE);
    EXPECT_EQ(r->header_len, (int)sizeof kReply - 1 - 5);
    EXPECT_EQ(body(r), "hello");
    char v[32];
    tuv_web_get_header(r, v, sizeof v, "X-Note");
    EXPECT_STREQ(v, "two words");
    // polling a finished request again changes nothing
    int deadline = r->deadline;
    EXPECT_EQ(tuv_web_poll(r), 1);
    EXPECT_EQ(r->state, TUV_WEB_DONE);
    EXPECT_EQ(r->deadline, deadline);
    EXPECT_EQ(body(r), "hello");
    tuv_web_destroy(r);
}

TEST(WebRaw, PostSendsHeadersThenBodyBytes) {
    RawServer srv;
    std::string got;
    srv.serve([&](int c) {
        got = read_request(c);
        send_all(c, kReply);
    });
    const std::string form("k=v\0!", 5);
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/score", form.data(), 5, 10);
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(got, "POST /score HTTP/1.0\nHost: 127.0.0.1:" + std::to_string(srv.port) +
                       "\nContent-Type: application/x-www-form-urlencoded\nContent-Length: 5\n\n" + form);
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(body(r), "hello");
    tuv_web_destroy(r);
}

// Header cut inside its blank line: nothing of the body shows until the rest
// arrives, then the request looks as if it came in one read.
TEST(WebRaw, HeaderSplitOverTwoReads) {
    const std::string whole = "HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\nbody bytes";
    const size_t cut = whole.find("\r\n\r\n") + 3;
    RawServer srv;
    std::promise<void> more;
    srv.serve([&](int c) {
        read_request(c);
        send_all(c, whole.substr(0, cut));
        more.get_future().wait();
        send_all(c, whole.substr(cut));
    });
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/", nullptr, 0, 10);
    auto stop = std::chrono::steady_clock::now() + kGiveUp;
    while (r->response.len < (int)cut && !tuv_web_poll(r) && std::chrono::steady_clock::now() < stop) usleep(500);
    ASSERT_EQ(r->response.len, (int)cut);
    EXPECT_EQ(r->header_len, 0);
    EXPECT_EQ(r->len, 0);
    EXPECT_EQ(r->data, r->response.buf + cut);
    more.set_value();
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(r->header_len, (int)cut + 1);
    EXPECT_EQ(r->data, r->response.buf + cut + 1);
    EXPECT_EQ(body(r), "body bytes");
    tuv_web_destroy(r);
}

TEST(WebRaw, SilentServerTimesOutSlowServerDoesNot) {
    RawServer silent;
    std::promise<void> done;
    silent.serve([&](int c) {
        read_request(c);
        done.get_future().wait();
    });
    WebRequest *r = tuv_web_create("127.0.0.1", silent.port, "/", nullptr, 0, 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(r), "timeout :: state = 3\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(r->error, 1);
    EXPECT_EQ(r->complete, 0);
    EXPECT_EQ(tuv_web_poll(r), 1); // a failed request stays failed, silently
    done.set_value();
    tuv_web_destroy(r);

    // one byte every 80 ms, about 2.5 s in all, with a timeout of 1 s
    const std::string reply = "HTTP/1.0 200 OK\n\nslow but steady";
    RawServer slow;
    slow.serve([&](int c) {
        read_request(c);
        for (char ch : reply) {
            send_all(c, std::string(1, ch));
            std::this_thread::sleep_for(80ms);
        }
    });
    r = tuv_web_create("127.0.0.1", slow.port, "/", nullptr, 0, 1);
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(body(r), "slow but steady");
    tuv_web_destroy(r);
}

// INT_MAX seconds means "no limit": the deadline does not wrap into the past.
TEST(WebRaw, NoLimitTimeoutDoesNotExpire) {
    RawServer silent;
    std::promise<void> done;
    silent.serve([&](int c) {
        read_request(c);
        done.get_future().wait();
    });
    WebRequest *r = tuv_web_create("127.0.0.1", silent.port, "/", nullptr, 0, INT_MAX);
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(tuv_web_poll(r), 0) << "poll " << i;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(r->error, 0);
    EXPECT_GT(r->deadline, tuv_web_get_ticks() + INT_MAX - 5);
    done.set_value();
    tuv_web_destroy(r);
}

TEST(WebRaw, RefusedConnectionFails) {
    int port;
    {
        RawServer gone; // a port that was free a moment ago, now closed
        port = gone.port;
    }
    WebRequest *r = tuv_web_create("127.0.0.1", port, "/", nullptr, 0, 10);
    std::string err = run(r);
    EXPECT_EQ(r->error, 1);
    // refused at once, or while in progress (seen by the first send)
    bool at_once = err == "connect: 111\nconnect: Connection refused\n";
    bool later = err == "send: Connection refused\nsend error!!\n";
    EXPECT_TRUE(at_once || later) << err;
    tuv_web_destroy(r);
}

// The server closes after half a status line: complete, with an empty body.
TEST(WebRaw, EarlyCloseGivesEmptyBody) {
    RawServer srv;
    srv.serve([&](int c) {
        read_request(c);
        send_all(c, "HTTP/1.0 200 OK\r\n");
    });
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/", nullptr, 0, 10);
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(r->state, TUV_WEB_DONE);
    EXPECT_EQ(r->header_len, 0);
    EXPECT_EQ(r->len, 0);
    EXPECT_EQ(std::string(r->response.buf, (size_t)r->response.len), "HTTP/1.0 200 OK\r\n");
    tuv_web_destroy(r);
}

// What the caller learns of each kind of reply: the status line's code, and
// whether the body came whole (Content-Length honoured). None is an error:
// the exchange itself worked.
TEST(WebRaw, StatusAndCompletenessOfEachReply) {
    struct {
        const char *what, *reply;
        int status, complete;
        const char *body;
    } cases[] = {
        {"200 with its length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, 1, "hello"},
        {"404 ended by closing", "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\nno such page", 404, 1,
         "no such page"},
        {"500, length in lower case", "HTTP/1.0 500 Internal Server Error\r\ncontent-length:  3 \r\n\r\nbad", 500, 1,
         "bad"},
        {"reason left out, LF only", "HTTP/1.0 204\n\n", 204, 1, ""},
        {"cut short of its length", "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", 200, 0,
         "0123456789"},
        {"longer than its length", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhello", 200, 0, "hello"},
        {"length not a number", "HTTP/1.0 200 OK\r\nContent-Length: 5x\r\n\r\nhello", 200, 0, "hello"},
        {"header never ended", "HTTP/1.0 200 OK\r\nX-A: 1\r\n", 200, 0, ""},
        {"no status line", "scores: 1 2 3\n\nmore", 0, 0, "more"},
        {"no header at all", "{\"scores\": []}", 0, 0, ""},
        {"status code of two digits", "HTTP/1.0 20 OK\r\n\r\nx", 0, 0, "x"},
        {"nothing at all", "", 0, 0, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        RawServer srv;
        srv.serve([&](int conn) {
            read_request(conn);
            send_all(conn, c.reply);
        });
        WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/", nullptr, 0, 10);
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->complete, 0);
        EXPECT_EQ(run(r), "");
        EXPECT_EQ(r->error, 0);
        EXPECT_EQ(r->state, TUV_WEB_DONE);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->complete, c.complete);
        EXPECT_EQ(body(r), c.body);
        tuv_web_destroy(r);
    }
}

// The status is known as soon as the header has ended, before the body does.
TEST(WebRaw, StatusBeforeTheBodyEnds) {
    RawServer srv;
    std::promise<void> more;
    srv.serve([&](int c) {
        read_request(c);
        send_all(c, "HTTP/1.0 503 Busy\r\n\r\npart");
        more.get_future().wait();
        send_all(c, " two");
    });
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/", nullptr, 0, 10);
    auto stop = std::chrono::steady_clock::now() + kGiveUp;
    while (r->len < 4 && !tuv_web_poll(r) && std::chrono::steady_clock::now() < stop) usleep(500);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->complete, 0);
    more.set_value();
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(r->complete, 1);
    EXPECT_EQ(body(r), "part two");
    tuv_web_destroy(r);
}

TEST(WebRaw, PortOutOfRangeIsRefused) {
    for (int port : {0, -1, 65536, 83897}) {
        SCOPED_TRACE(port);
        WebRequest *r = nullptr;
        std::string err = capture_stderr([&] { r = tuv_web_create("127.0.0.1", port, "/", nullptr, 0, 10); });
        EXPECT_EQ(err, "tuv_web_create: port " + std::to_string(port) + " is out of range (1 to 65535)\n");
        EXPECT_EQ(r->error, 1);
        EXPECT_EQ(r->state, TUV_WEB_CREATED);
        EXPECT_EQ(r->sock, -1);
        EXPECT_EQ(run(r), "");
        tuv_web_destroy(r);
    }
    WebRequest *r = tuv_web_create("127.0.0.1", TUV_WEB_PORT_MAX, "/", nullptr, 0, 10);
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(r->state, TUV_WEB_READY);
    tuv_web_destroy(r);
}

// Sending to a peer that has gone must fail the request, not kill the process.
TEST(WebRaw, PeerClosedDuringSendIsAnErrorNotSigpipe) {
    ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL) << "the test needs SIGPIPE's default action";
    RawServer srv;
    // The server's FIN puts the client in CLOSE_WAIT; closing with unread
    // data then resets the connection, which the kernel reports to the
    // client's next send as EPIPE (and SIGPIPE unless it is suppressed).
    srv.serve([&](int c) {
        shutdown(c, SHUT_WR);
        std::this_thread::sleep_for(200ms);
    });
    std::string big(8 << 20, 'x');
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/", big.data(), (int)big.size(), 10);
    std::string err = run(r);
    EXPECT_EQ(r->error, 1);
    EXPECT_NE(err.find("send error!!\n"), std::string::npos) << err;
    tuv_web_destroy(r);
}

// A descriptor beyond what an fd_set holds still polls correctly.
TEST(WebRaw, DescriptorAboveFdSetSize) {
    const int high_fd = FD_SETSIZE + 100;
    rlimit lim;
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur <= (rlim_t)high_fd) {
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, high_fd + 1);
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur <= (rlim_t)high_fd) GTEST_SKIP() << "descriptor limit too low";
    RawServer srv;
    srv.serve([&](int c) {
        read_request(c);
        send_all(c, kReply);
    });
    WebRequest *r = tuv_web_create("127.0.0.1", srv.port, "/", nullptr, 0, 10);
    int fd = fcntl(r->sock, F_DUPFD_CLOEXEC, high_fd);
    ASSERT_GE(fd, high_fd);
    close(r->sock);
    r->sock = fd;
    EXPECT_EQ(run(r), "");
    EXPECT_EQ(r->error, 0);
    EXPECT_EQ(body(r), "hello");
    tuv_web_destroy(r);
}

// A real HTTP server (tests/support/web_peer.py), started before the suite
// and stopped after it.
class WebHttp : public ::testing::Test {
protected:
    static TempDir *tmp;
    static pid_t pid;
    static int port;

    static void SetUpTestSuite() {
        tmp = new TempDir;
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string script = GLORPS_SOURCE_DIR "/tests/support/web_peer.py";
        const char *argv[] = {"python3", script.c_str(), tmp->path().c_str(), nullptr};
        if (posix_spawnp(&pid, "python3", &fa, nullptr, (char *const *)argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        char line[32] = {};
        FILE *f = fdopen(out[0], "r");
        if (fgets(line, sizeof line, f)) port = atoi(line);
        fclose(f);
    }
    static void TearDownTestSuite() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        delete tmp;
    }
    void SetUp() override { ASSERT_GT(port, 0) << "web_peer.py did not start"; }
};
TempDir *WebHttp::tmp;
pid_t WebHttp::pid = -1;
int WebHttp::port;

TEST_F(WebHttp, GetRoundTripIsByteExact) {
    std::string file(300000, '\0');
    std::mt19937 rng(8);
    for (char &c : file) c = (char)rng();
    ASSERT_TRUE(testsupport::write_file(tmp->file("blob.bin"), file));
    WebRequest *r = tuv_web_create("127.0.0.1", port, "/blob.bin?x=1", nullptr, 0, 10);
    EXPECT_EQ(run(r), "");
    ASSERT_EQ(r->error, 0);
    EXPECT_EQ(r->state, TUV_WEB_DONE);
    EXPECT_EQ(r->len, (int)file.size());
    EXPECT_TRUE(body(r) == file);
    EXPECT_EQ(r->response.max, 1 << 19); // 4096 doubled up to the first size that holds it
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->complete, 1);
    char v[64];
    tuv_web_get_header(r, v, sizeof v, "Content-Type");
    EXPECT_STREQ(v, "application/octet-stream");
    tuv_web_destroy(r);
}

TEST_F(WebHttp, PostRoundTripIsByteExact) {
    std::string raw("name=blob & co\xc3\xa9\n", 18);
    std::vector<char> form((size_t)tuv_web_urlencode_len(raw.data(), (int)raw.size()));
    tuv_web_urlencode(form.data(), (int)form.size(), raw.data(), (int)raw.size());
    std::string sent(form.data());
    WebRequest *r = tuv_web_create("127.0.0.1", port, "/echo", sent.data(), (int)sent.size(), 10);
    EXPECT_EQ(run(r), "");
    ASSERT_EQ(r->error, 0);
    EXPECT_EQ(body(r), sent);
    char v[128];
    tuv_web_get_header(r, v, sizeof v, "X-Got-Type");
    EXPECT_STREQ(v, "application/x-www-form-urlencoded");
    tuv_web_get_header(r, v, sizeof v, "X-Got-Host");
    EXPECT_EQ(std::string(v), "127.0.0.1:" + std::to_string(port));
    tuv_web_destroy(r);
}

// What a real server's error pages look like to the caller: no error (the
// exchange worked), the status code, the body whole.
TEST_F(WebHttp, ErrorStatusesReachTheCaller) {
    struct {
        const char *path;
        int status;
        const char *body;
    } cases[] = {
        {"/no-such-file", 404, "not found\n"},
        {"/status/500", 500, "status 500\n"},
        {"/status/503", 503, "status 503\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.path);
        WebRequest *r = tuv_web_create("127.0.0.1", port, c.path, nullptr, 0, 10);
        EXPECT_EQ(run(r), "");
        EXPECT_EQ(r->error, 0);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->complete, 1);
        EXPECT_EQ(body(r), c.body);
        tuv_web_destroy(r);
    }
}
