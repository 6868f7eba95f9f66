// The HTTP client against hostile peers on loopback: one that never
// answers, one that drips its answer a byte at a time, one that closes in
// the middle of the header, one that resets the connection, responses at and
// beyond the size limit (up to 100 MB), and one whose 100 MB header never
// ends. Every request must end (done or failed, never a crash), never hold
// more than the limit, and each poll must return without waiting.
// The time each poll takes is measured and printed (not asserted: speed is
// shown by figures, not by tests).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tuv_web.h"

namespace {

using Clock = std::chrono::steady_clock;

const size_t kBig = 100u << 20;  // 100 MiB
const char kHead[] = "HTTP/1.0 200 OK\nContent-Type: application/octet-stream\n\n";

// A peer on 127.0.0.1 that accepts one connection and runs `talk` on it.
class Peer {
public:
    explicit Peer(std::function<void(int)> talk) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener_, (sockaddr *)&a, sizeof a) == 0 && listen(listener_, 1) == 0 &&
            getsockname(listener_, (sockaddr *)&a, &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, talk] {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            talk(fd);
            close(fd);
        });
    }
    ~Peer() {
        shutdown(listener_, SHUT_RDWR);  // wakes an accept that never came
        close(listener_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    int listener_ = -1, port_ = 0;
    std::thread thread_;
};

// Reads the request up to its blank line.
void read_request(int fd) {
    std::string got;
    char buf[512];
    while (got.find("\n\n") == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        got.append(buf, (size_t)n);
    }
}

bool send_all(int fd, const char *p, size_t n) {
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

struct Outcome {
    int error = 0, state = 0, header_len = 0;
    long long body = 0, polls = 0, received = 0;
    double worst_ms = 0, p99_ms = 0, total_s = 0;
    double worst_steady_ms = 0;  // the worst poll that did not grow the buffer
    std::vector<std::pair<int, double>> growth;  // capacity after a growing poll, its ms
    std::string head;  // first body bytes
};

// Polls until the request ends (or a generous guard against a hang), timing
// every call.
Outcome fetch(int port, int timeout_s, double guard_s = 120) {
    Outcome o;
    WebRequest *r = tuv_web_create("127.0.0.1", port, "/glorps/more.php", nullptr, 0, timeout_s);
    if (!r) {
        ADD_FAILURE() << "no request";
        return o;
    }
    std::vector<double> ms;
    auto start = Clock::now();
    for (;;) {
        const int max = r->response.max;
        auto t0 = Clock::now();
        int done = tuv_web_poll(r);
        double d = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ms.push_back(d);
        if (r->response.max != max) o.growth.push_back({r->response.max, d});
        else o.worst_steady_ms = std::max(o.worst_steady_ms, d);
        if (done) break;
        if (std::chrono::duration<double>(Clock::now() - start).count() > guard_s) {
            ADD_FAILURE() << "request still running after " << guard_s << " s";
            break;
        }
        if (d < 0.05 && r->state != TUV_WEB_RECEIVING) usleep(100);  // nothing to do yet
    }
    o.total_s = std::chrono::duration<double>(Clock::now() - start).count();
    o.error = r->error;
    o.state = r->state;
    o.header_len = r->header_len;
    o.body = r->len;
    o.received = r->response.len;
    o.head.assign(r->data ? r->data : "", r->data ? (size_t)std::min(r->len, 16) : 0);
    o.polls = (long long)ms.size();
    std::sort(ms.begin(), ms.end());
    o.worst_ms = ms.back();
    o.p99_ms = ms[ms.size() * 99 / 100];
    EXPECT_EQ(tuv_web_poll(r), 1);  // a finished request stays finished
    tuv_web_destroy(r);
    return o;
}

void report(const char *peer, const Outcome &o) {
    printf("web peer %-22s error %d state %d body %10lld B  %8lld polls  worst %7.3f ms"
           " (%7.3f without growth)  p99 %6.3f ms  %6.2f s\n",
           peer, o.error, o.state, o.body, o.polls, o.worst_ms, o.worst_steady_ms, o.p99_ms,
           o.total_s);
    for (auto &g : o.growth)
        if (g.first >= (1 << 20)) printf("    poll growing the response to %4d MiB: %8.3f ms\n", g.first >> 20, g.second);
    fflush(stdout);
}

} // namespace

TEST(WebFaults, PeerThatNeverAnswersTimesOut) {
    std::atomic<bool> over{false};
    Peer peer([&](int fd) {
        read_request(fd);
        while (!over) usleep(10000);  // holds the connection, says nothing
    });
    Outcome o = fetch(peer.port(), 1);
    over = true;
    report("never answers", o);
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.state, TUV_WEB_RECEIVING);
}

TEST(WebFaults, OneByteDripCompletes) {
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nslime ahead";
    Peer peer([&](int fd) {
        read_request(fd);
        for (char c : reply) {
            if (!send_all(fd, &c, 1)) return;
            usleep(2000);
        }
    });
    Outcome o = fetch(peer.port(), 5);
    report("1-byte drip", o);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.state, TUV_WEB_DONE);
    EXPECT_EQ(o.header_len, (int)reply.find("slime"));
    EXPECT_EQ(o.head, "slime ahead");
}

TEST(WebFaults, CloseInTheMiddleOfTheHeader) {
    Peer peer([](int fd) {
        read_request(fd);
        send_all(fd, "HTTP/1.0 200 OK\r\nContent-Le", 27);
    });
    Outcome o = fetch(peer.port(), 5);
    report("closes mid-header", o);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.state, TUV_WEB_DONE);
    EXPECT_EQ(o.header_len, 0);
    EXPECT_EQ(o.body, 0);  // no blank line: no body
}

TEST(WebFaults, ResetInTheMiddleOfTheBody) {
    Peer peer([](int fd) {
        read_request(fd);
        send_all(fd, "HTTP/1.0 200 OK\n\npart of a bo", 29);
        usleep(50000);
        linger l = {1, 0};  // close with a reset
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    });
    Outcome o = fetch(peer.port(), 5);
    report("resets mid-body", o);
    EXPECT_EQ(o.error, 1);
}

// Sends a header and then body bytes until `total` bytes are out (or the
// client hangs up), then closes.
void send_response(int fd, size_t total) {
    read_request(fd);
    size_t sent = strlen(kHead);
    if (!send_all(fd, kHead, sent)) return;
    std::string chunk(1 << 16, '\0');
    for (size_t i = 0; i < chunk.size(); i++) chunk[i] = (char)('a' + i % 26);
    while (sent < total) {
        size_t n = std::min(chunk.size(), total - sent);
        if (!send_all(fd, chunk.data(), n)) return;
        sent += n;
    }
}

TEST(WebFaults, ResponsesUpToTheLimitArriveWholeAndLongerOnesFail) {
    const size_t limit = TUV_WEB_RESPONSE_LIMIT;
    const size_t head = strlen(kHead);
    const struct {
        const char *name;
        size_t total;
        int error;
    } cases[] = {
        {"exactly the limit", limit, 0},
        {"one byte over", limit + 1, 1},
        {"sends 100 MB", kBig, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer([&](int fd) { send_response(fd, c.total); });
        Outcome o = fetch(peer.port(), 5);
        report(c.name, o);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.state, c.error ? TUV_WEB_RECEIVING : TUV_WEB_DONE);
        EXPECT_EQ(o.received, (long long)limit);  // never more held than the limit
        EXPECT_EQ(o.body, (long long)(limit - head));
        EXPECT_EQ(o.head, "abcdefghijklmnop");
    }
}

TEST(WebFaults, HundredMegabyteHeaderThatNeverEndsFailsAtTheLimit) {
    Peer peer([](int fd) {
        read_request(fd);
        std::string chunk;
        while (chunk.size() < (1u << 16)) chunk += "X-Slime: more\r\n\r";  // CRs, never a blank line
        chunk.resize(1 << 16);
        for (size_t sent = 0; sent < kBig; sent += chunk.size())
            if (!send_all(fd, chunk.data(), chunk.size())) return;
    });
    Outcome o = fetch(peer.port(), 5);
    report("100 MB endless header", o);
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.received, (long long)TUV_WEB_RESPONSE_LIMIT);
    EXPECT_EQ(o.header_len, 0);
    EXPECT_EQ(o.body, 0);
}
