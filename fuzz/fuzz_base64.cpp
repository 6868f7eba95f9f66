// Fuzzes base64_decode on arbitrary text against a plain reference decoder,
// and the encode/decode round trip on arbitrary bytes.
#include "tuv_base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// One character at a time, straight from the alphabet.
static std::string reference_decode(const std::string &s) {
    std::string out;
    unsigned v = 0;
    int k = 0;
    for (char c : s) {
        const char *at = c ? strchr(base64_chars, c) : nullptr;
        if (!at) break;
        v = v << 6 | (unsigned)(at - base64_chars);
        if (++k == 4) {
            out += (char)(v >> 16);
            out += (char)(v >> 8);
            out += (char)v;
            v = 0;
            k = 0;
        }
    }
    if (k >= 2) out += (char)(v >> (6 * k - 8));
    if (k == 3) out += (char)(v >> 2);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text((const char *)data, size);
    std::string decoded = base64_decode(text);
    if (decoded != reference_decode(text)) abort();

    std::string code = base64_encode(data, (unsigned)size);
    if (code.size() != (size + 2) / 3 * 4) abort();
    if (base64_decode(code) != text) abort();
    return 0;
}
