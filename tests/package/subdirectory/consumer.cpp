// Links the driver and the JSON module built as a subdirectory: decodes the
// text given, writes it back and names a document of a nameless game.
#include <tuv_driver.h>
#include <util/tuv_json.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    var v;
    if (argc < 2 || json_decode(v, argv[1], (int)strlen(argv[1])) != 0) return 1;
    printf("%s %s\n", json_encode(v).c_str(), driver_doc_fname("state.dat"));
    return 0;
}
