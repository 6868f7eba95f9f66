/// @file
/// The framework's log: every module's lines on standard error (and the
/// driver's few on standard output) go through one level. The environment
/// variable TUV_LOG sets the level a program starts with: `quiet` (nothing),
/// `errors` (only real failures), `info` (also what the program chose or
/// fell back to) or `debug` (everything); unset, every line prints, as
/// `debug`. driver_log_level changes it at run time and wins over TUV_LOG.
/// Header-only, so that every module shares the level without linking the
/// driver; safe to call from any thread.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/// Log levels: a line prints when its level is at most the current one.
enum {
    DRIVER_LOG_QUIET = 0,   ///< nothing prints
    DRIVER_LOG_ERRORS = 1,  ///< real failures: a missing or broken file, a refused call, a lost device
    DRIVER_LOG_INFO = 2,    ///< what was chosen or fallen back to: video mode, retries, links opened
    DRIVER_LOG_DEBUG = 3,   ///< step-by-step chatter: each asset tried and loaded, GL sizes, timings
};

/// \cond INTERNAL
// The level's own state, behind the calls below.
namespace tuv_log_detail {

// -1 until TUV_LOG has been read or a level set.
inline std::atomic<int> current{-1};

// The level TUV_LOG names; unset gives debug. An unknown value is said once
// and taken as unset, so a typo never hides a failure.
inline int from_env() {
    const char *v = getenv("TUV_LOG");
    if (!v || !*v) return DRIVER_LOG_DEBUG;
    static const char *const names[] = {"quiet", "errors", "info", "debug"};
    for (int i = 0; i < 4; i++)
        if (strcmp(v, names[i]) == 0) return i;
    fprintf(stderr, "TUV_LOG=%s is not one of quiet, errors, info, debug: logging everything\n", v);
    return DRIVER_LOG_DEBUG;
}

}  // namespace tuv_log_detail
/// \endcond

/// Sets the log level (DRIVER_LOG_*; values outside are clamped).
inline void driver_log_level(int level) {
    tuv_log_detail::current = level < DRIVER_LOG_QUIET ? DRIVER_LOG_QUIET
                          : level > DRIVER_LOG_DEBUG ? DRIVER_LOG_DEBUG
                                                     : level;
}

/// The current log level: the last one set, else TUV_LOG's.
inline int driver_log_get_level() {
    int level = tuv_log_detail::current.load(std::memory_order_relaxed);
    if (level < 0) {
        int expected = -1;
        const int from_env = tuv_log_detail::from_env();
        tuv_log_detail::current.compare_exchange_strong(expected, from_env);
        level = tuv_log_detail::current.load();
    }
    return level;
}

/// True when a line of this level prints (DRIVER_LOG_ERRORS, _INFO or _DEBUG).
inline bool driver_log_on(int level) { return level > DRIVER_LOG_QUIET && level <= driver_log_get_level(); }

/// printf-style line on standard error when its level is on; the format
/// carries its own newline.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
inline void driver_log(int level, const char *fmt, ...) {
    if (!driver_log_on(level)) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}
