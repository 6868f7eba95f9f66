// tuv_driver-web-data: the driver's side of a game's data in two parts in
// the browser. tuv_driver-web-data.js (the page script tuvcode_add_game adds)
// fetches the first screen's part before main and the rest after the first
// frame; here the driver asks it which files are still on their way and how
// far along the rest is, and starts the rest's fetches. A program built
// without that script (no tuvcode_add_game) has all its data from the start.
#include "tuv_driver-private.h"

#include <emscripten.h>

bool _driver_platform_data_pending(const char *path) {
    return EM_ASM_INT({ return Module['driverDataPending'] ? Module['driverDataPending'](UTF8ToString($0)) : 0; },
                      path) != 0;
}

void _driver_platform_data_progress(int *done, int *total) {
    *done = EM_ASM_INT({ return Module['driverDataProgress'] ? Module['driverDataProgress']()[0] : 0; });
    *total = EM_ASM_INT({ return Module['driverDataProgress'] ? Module['driverDataProgress']()[1] : 0; });
}

void _driver_web_data_rest() {
    EM_ASM({ if (Module['driverDataRest']) Module['driverDataRest'](); });
}
