// Fuzzes the HTTP client's receive path with arbitrary server responses.
// The response travels through a socket pair into a request in its receiving
// state, cut into reads whose sizes come from the input, so tuv_web_poll,
// tuv_find_header and tuv_web_get_header run exactly as on the network.
// Input: byte 0 = read size step, byte 1 = destination size, rest = response.
#include "tuv_web.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

static const size_t kReads = 64;

static void check(bool ok) {
    if (!ok) abort();
}

// Header end as described: drop the carriage returns, find two line feeds.
static int reference_header_len(const std::string &s) {
    bool after_lf = false;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\r') continue;
        if (s[i] == '\n' && after_lf) return (int)i + 1;
        after_lf = s[i] == '\n';
    }
    return 0;
}

static std::string reference_header(const std::string &header, const std::string &name, size_t n) {
    std::string key = name + ":";
    for (size_t line = 0; line + key.size() < header.size();) {
        if (header.compare(line, key.size(), key) == 0) {
            size_t i = line + key.size();
            while (i < header.size() && header[i] == ' ') i++;
            size_t end = header.find_first_of("\r\n", i);
            if (end == std::string::npos) end = header.size();
            return header.substr(i, std::min(end - i, n - 1));
        }
        size_t lf = header.find('\n', line);
        if (lf == std::string::npos) break;
        line = lf + 1;
    }
    return "";
}

static void poll_until(WebRequest *r, int len) {
    while (r->response.len < len && !tuv_web_poll(r)) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    std::string reply((const char *)data + 2, size - 2);
    // at most kReads reads keep long inputs fast
    size_t step = std::max((size_t)data[0] + 1, reply.size() / kReads + 1);
    int dest_size = data[1] % 80 + 1;

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    WebRequest *r = tuv_web_create("127.0.0.1", 80, "/", nullptr, 0, 60);
    check(r && !r->error);
    close(r->sock);
    r->sock = pair[0];
    r->state = TUV_WEB_RECEIVING;

    for (size_t at = 0; at < reply.size(); at += step) {
        size_t n = std::min(step, reply.size() - at);
        check(write(pair[1], reply.data() + at, n) == (ssize_t)n);
        poll_until(r, (int)(at + n));
        check(r->response.len == (int)(at + n));
    }
    close(pair[1]);
    while (!tuv_web_poll(r)) {
    }
    check(!r->error && r->state == TUV_WEB_DONE);

    const WebBuffer &b = r->response;
    check(b.len == (int)reply.size() && memcmp(b.buf, reply.data(), reply.size()) == 0);
    check(b.len < b.max && b.buf[b.len] == 0);
    check(r->header_len == reference_header_len(reply));
    int body_at = r->header_len ? r->header_len : b.len;
    check(r->data == b.buf + body_at && r->len == b.len - body_at);

    // every name found before a colon at a line start, plus a fixed one
    std::string header = reply.substr(0, (size_t)r->header_len);
    std::string names[8] = {"Content-Type"};
    int count = 1;
    for (size_t line = 0; line < header.size() && count < 8;) {
        size_t colon = header.find(':', line), lf = header.find('\n', line);
        if (colon != std::string::npos && colon < lf) names[count++] = header.substr(line, colon - line);
        if (lf == std::string::npos) break;
        line = lf + 1;
    }
    for (int i = 0; i < count; i++) {
        if (names[i].find('\0') != std::string::npos) continue; // a C name ends at its NUL
        // the value may hold NUL bytes: compare the whole destination
        std::string dest((size_t)dest_size + 1, 'Z');
        tuv_web_get_header(r, &dest[0], dest_size, names[i].c_str());
        std::string want = reference_header(header, names[i], (size_t)dest_size);
        want.resize((size_t)dest_size, '\0');
        check(dest == want + "Z");
    }
    tuv_web_destroy(r);
    return 0;
}
