// The HTTP client's text handling: request text, creation refusals, header
// search and values, URL encoding and buffer growth. No traffic.
#include "tuv_web.h"
#include "tuv_web-private.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <arpa/inet.h>
#include <string>

using testsupport::capture_stderr;

// A request record holding `text` as its received response, as poll leaves it.
struct Received {
    WebRequest r{};
    explicit Received(const std::string &text) {
        r.sock = -1;
        tuv_web_extend(&r.response, (int)text.size() + 1);
        text.copy(r.response.buf, text.size());
        r.response.len = (int)text.size();
        tuv_find_header(&r);
    }
    ~Received() { free(r.response.buf); }
    std::string header(const char *name, int n = 64) {
        std::string dest((size_t)n, 'Z');
        tuv_web_get_header(&r, &dest[0], n, name);
        EXPECT_EQ(dest.find('Z'), std::string::npos) << "destination not cleared";
        return dest.c_str();
    }
};

TEST(WebText, RequestTextForGetAndPost) {
    WebRequest *r = tuv_web_create("127.0.0.1", 8080, "/glorps/more.php?x=1", nullptr, 0, 5);
    ASSERT_EQ(r->error, 0);
    EXPECT_EQ(r->state, TUV_WEB_READY);
    EXPECT_GE(r->sock, 0);
    EXPECT_EQ(r->deadline, tuv_web_get_ticks() + 5);
    EXPECT_EQ(std::string(r->request.buf, (size_t)r->request.len),
              "GET /glorps/more.php?x=1 HTTP/1.0\nHost: 127.0.0.1:8080\n\n");
    EXPECT_EQ(r->request.max, TUV_WEB_REQUEST_FIRST);
    EXPECT_EQ(r->len, 0);
    tuv_web_destroy(r);

    r = tuv_web_create("localhost", 80, "/s", "a=1&b", 5, 5);
    ASSERT_EQ(r->error, 0);
    EXPECT_EQ(std::string(r->request.buf, (size_t)r->request.len),
              "POST /s HTTP/1.0\nHost: localhost:80\nContent-Type: application/x-www-form-urlencoded\n"
              "Content-Length: 5\n\na=1&b");
    const sockaddr_in *addr = _web_transport_addr(r);
    ASSERT_NE(addr, nullptr);
    EXPECT_EQ(addr->sin_family, AF_INET);
    EXPECT_EQ(ntohs(addr->sin_port), 80);
    tuv_web_destroy(r);

    // the longest path that fits: the request text grows past its first size
    std::string path = "/" + std::string(TUV_WEB_PATH_SIZE - 2, 'p');
    r = tuv_web_create("127.0.0.1", 1, path.c_str(), nullptr, 0, 5);
    ASSERT_EQ(r->error, 0);
    EXPECT_EQ(std::string(r->request.buf, (size_t)r->request.len),
              "GET " + path + " HTTP/1.0\nHost: 127.0.0.1:1\n\n");
    EXPECT_EQ(r->request.max, 2 * TUV_WEB_REQUEST_FIRST);
    tuv_web_destroy(r);
}

TEST(WebText, CreationRefusals) {
    const std::string long_host(TUV_WEB_HOST_SIZE, 'h');
    const std::string long_path = "/" + std::string(TUV_WEB_PATH_SIZE - 1, 'p');
    const struct { std::string host, path, err; const char *body; int body_len; } cases[] = {
        {"127.0.0.1\r\nX-Evil: 1", "/", "tuv_web_create: host holds control byte 0x0d\n", nullptr, 0},
        {"127.0.0.1", "/a\nX-Evil: 1", "tuv_web_create: path holds control byte 0x0a\n", nullptr, 0},
        {"127.0.0.1", "/a\tb", "tuv_web_create: path holds control byte 0x09\n", nullptr, 0},
        {"127.0.0.1", "/a\x7f", "tuv_web_create: path holds control byte 0x7f\n", nullptr, 0},
        {long_host, "/", "tuv_web_create: host too long (256 bytes, at most 255)\n", nullptr, 0},
        {"127.0.0.1", long_path, "tuv_web_create: path too long (1024 bytes, at most 1023)\n", nullptr, 0},
        {"127.0.0.1", "/", "tuv_web_create: 4 body bytes but no body\n", nullptr, 4},
        // an invalid name fails in the resolver without any query
        {"a..b", "/", "gethostbyname: Unknown host\ngethostbyname(a..b) == null; h_errno = 1\n", nullptr, 0},
    };
    for (const auto &c : cases) {
        WebRequest *r = nullptr;
        std::string err = capture_stderr(
            [&] { r = tuv_web_create(c.host.c_str(), 80, c.path.c_str(), c.body, c.body_len, 5); });
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(r->error, 1);
        EXPECT_EQ(r->state, TUV_WEB_CREATED);
        EXPECT_EQ(r->sock, -1);
        EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(tuv_web_poll(r), 1); }), ""); // failed stays failed
        tuv_web_destroy(r);
    }
}

TEST(WebText, HeaderEnd) {
    const struct { const char *text; int header_len; } cases[] = {
        {"HTTP/1.0 200 OK\r\nA: 1\r\n\r\nbody", 25},
        {"HTTP/1.0 200 OK\nA: 1\n\nbody", 22},
        {"HTTP/1.0 200 OK\n\r\r\n", 19}, // carriage returns between the line feeds do not count
        {"HTTP/1.0 200 OK\r\nA: 1\r\n", 0},
        {"\nHTTP/1.0", 0}, // a leading line feed alone ends nothing
        {"\n\n", 2},
        {"", 0},
    };
    for (const auto &c : cases) {
        Received rx(c.text);
        EXPECT_EQ(rx.r.header_len, c.header_len) << c.text;
    }
}

// The search goes on from where the previous read left it: the same result
// for any split, also with carriage returns between the line feeds.
TEST(WebText, HeaderEndFoundAcrossReads) {
    const struct { const char *text; int header_len; } cases[] = {
        {"HTTP/1.0 200 OK\r\nA: 1\r\n\r\nbody", 25},
        {"HTTP/1.0 200 OK\n\r\r\r\r\r\r\nX", 23},
        {"A\n\rB\n\r\rC\r\n", 0},
        {"\n\r\n\n", 3},
    };
    for (const auto &c : cases) {
        const std::string text = c.text;
        for (size_t step = 1; step <= text.size(); step++) {
            WebRequest r{};
            tuv_web_extend(&r.response, (int)text.size() + 1);
            for (size_t at = 0; at < text.size(); at += step) {
                size_t n = std::min(step, text.size() - at);
                text.copy(r.response.buf + at, n, at);
                r.response.len = (int)(at + n);
                if (!r.header_len) tuv_find_header(&r);
            }
            EXPECT_EQ(r.header_len, c.header_len) << c.text << " in pieces of " << step;
            free(r.response.buf);
        }
    }
}

TEST(WebText, HeaderValues) {
    Received rx("HTTP/1.0 200 OK\r\nContent-Type:   text/html; charset=utf-8\r\nX-Empty:\r\n"
                "X-Twice: first\r\nX-Twice: second\r\nX-Tab:\tv\r\nContent-Length: 12\r\n\r\n"
                "X-Body: not a header\n");
    const struct { const char *name; int n; const char *value; } cases[] = {
        {"Content-Type", 64, "text/html; charset=utf-8"},
        {"content-type", 64, ""},       // names are case-sensitive
        {"Content-Type", 5, "text"},    // cut to size - 1
        {"Content-Type", 1, ""},
        {"X-Empty", 64, ""},
        {"X-Twice", 64, "first"},       // the first matching line counts
        {"X-Tab", 64, "\tv"},           // only spaces are skipped
        {"Content-Length", 64, "12"},
        {"X-Body", 64, ""},             // the body is not searched
        {"Content", 64, ""},            // a prefix of a name is not the name
    };
    for (const auto &c : cases) EXPECT_EQ(rx.header(c.name, c.n), c.value) << c.name << " " << c.n;

    // header not complete yet: nothing is found
    Received open("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n");
    EXPECT_EQ(open.header("Content-Type"), "");
}

TEST(WebText, UrlEncode) {
    const struct { std::string in; int n; const char *out; } cases[] = {
        {"a b", 64, "a%20b"},
        {"\xc3\xa9", 64, "%c3%a9"},
        {"Az09-._~", 64, "Az09%2d%2e%5f%7e"},
        {std::string("x\0y", 3), 64, "x%00y"},
        {"abc", 4, "abc"},    // exactly fits
        {"abc", 3, "ab"},     // input that does not fit is dropped
        {"a b", 4, "a"},      // the escape needs 3 bytes plus the terminator
        {"a b", 5, "a%20"},
        {" ab", 3, ""},       // an escape that does not fit stops everything after it
        {"ab", 1, ""},
    };
    for (const auto &c : cases) {
        std::string dest((size_t)c.n + 4, 'Z');
        tuv_web_urlencode(&dest[0], c.n, c.in.data(), (int)c.in.size());
        EXPECT_STREQ(dest.c_str(), c.out) << c.in << " " << c.n;
        EXPECT_EQ(dest.substr((size_t)c.n), "ZZZZ") << "wrote past the size";
    }
    EXPECT_EQ(tuv_web_urlencode_len("a b", 3), 6);
    EXPECT_EQ(tuv_web_urlencode_len("\xc3\xa9", 2), 7);
    EXPECT_EQ(tuv_web_urlencode_len("", 0), 1);
}

TEST(WebText, BufferGrowthDoublesAndZeroes) {
    WebBuffer b{};
    tuv_web_extend(&b, TUV_WEB_RECV_CHUNK);
    EXPECT_EQ(b.max, TUV_WEB_RECV_CHUNK);
    memset(b.buf, 'x', 100);
    b.len = 100;
    tuv_web_extend(&b, TUV_WEB_RECV_CHUNK - 100); // fits: unchanged
    EXPECT_EQ(b.max, TUV_WEB_RECV_CHUNK);
    tuv_web_extend(&b, TUV_WEB_RECV_CHUNK * 3);
    EXPECT_EQ(b.max, TUV_WEB_RECV_CHUNK * 4);
    EXPECT_EQ(std::string(b.buf, 100), std::string(100, 'x'));
    EXPECT_EQ(std::string(b.buf + 100, (size_t)b.max - 100), std::string((size_t)b.max - 100, '\0'));
    tuv_web_extend(&b, 1 << 30); // beyond what an int capacity can double to: unchanged
    EXPECT_EQ(b.max, TUV_WEB_RECV_CHUNK * 4);
    free(b.buf);

    WebBuffer one{};
    tuv_web_extend(&one, 3); // from an empty buffer the capacity starts at 1
    EXPECT_EQ(one.max, 4);
    free(one.buf);
}

TEST(WebText, TimeAndLifetime) {
    EXPECT_EQ(tuv_web_init(), 0);
    WebRequest *r = tuv_web_create("127.0.0.1", 9, "/", nullptr, 0, 7);
    r->deadline = 0;
    // seconds since the epoch, also past 2038 (CTest runs this under
    // faketime in 2040 as well)
    int64_t now = tuv_web_get_ticks();
    EXPECT_GE(now, (int64_t)time(nullptr) - 1);
    EXPECT_LE(now, (int64_t)time(nullptr));
    int64_t d = tuv_web_reset_timeout(r);
    EXPECT_GE(d, now + 7);
    EXPECT_LE(d, tuv_web_get_ticks() + 7);
    EXPECT_EQ(r->deadline, d);
    tuv_web_delay();
    tuv_web_destroy(r);
    tuv_web_destroy(nullptr);
    tuv_web_deinit();
}
