// tuv_driver-web-image: stb_image's implementation for the browser build.
// The desktop links Debian's prebuilt library; there is none for wasm, so
// the decoder is compiled here, PNG only (every picture is one).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
