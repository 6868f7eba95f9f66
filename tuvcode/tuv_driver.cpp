// tuv_driver: the driver's portable services outside the window. Holds the
// driver record (created by driver_init in tuv_driver-sdl.cpp), the game name
// and caption, finds the data and document folders, reads data files and
// reads and writes documents whole (saves replace the old file atomically).
// The platform's own services (executable path, the folder for documents,
// URL opener, clipboard) live in the platform file beside it. Paths come
// back in four buffers of `_driver_process`; only the decoded catalogue is
// kept between calls, and no file stays open.
//
// Sections (grep -n '\[SECTION\]'): State; Helpers: paths; Helpers: files;
// Names and caption; Files and folders; Textures; Lifetime hooks.
#include "tuv_driver-private.h"

#include "util/tuv_json.h"
#include "util/tuv_var.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// [SECTION] State

_DriverData *_driver = nullptr;

// Outlives each session of the driver (tuv_driver-private.h says what).
_DriverProcess _driver_process;

static const char *const DRIVER_CATALOGUE = "data.json";  // the asset catalogue in the data folder

enum {
    DRIVER_DIR_MODE = 0755,          // folders the driver creates
    DRIVER_LINK_HOPS = 16,           // symbolic links followed from a document at most
    DRIVER_ASIDE_MAX = 1000,         // "<name>.unreadable.N" tried at most
    DRIVER_SUFFIX_SIZE = 32,         // room for ".tmp", ".unreadable.N" after a path
};


// ---------------------------------------------------------------------------
// [SECTION] Helpers: paths

static const char *_driver_gamename() {
    return (_driver && _driver->gamename) ? _driver->gamename : "";
}

// "%s/%s" into buf; an empty directory (one that could not be found) or a
// result that does not fit leaves buf empty, so the open that follows fails
// instead of reaching another file.
static const char *_driver_join(char *buf, const char *dir, const char *name) {
    int n = dir[0] ? snprintf(buf, DRIVER_PATH_SIZE, "%s/%s", dir, name) : -1;
    if (n < 0 || n >= DRIVER_PATH_SIZE) buf[0] = '\0';
    return buf;
}

// Creates every missing folder of path (absolute) with the driver's mode.
static void _driver_mkdirs(const char *path) {
    char tmp[DRIVER_PATH_SIZE];
    snprintf(tmp, sizeof tmp, "%s", path);
    for (char *p = tmp + 1; *p; p++) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(tmp, DRIVER_DIR_MODE);
        *p = '/';
    }
    mkdir(tmp, DRIVER_DIR_MODE);
}

// ---------------------------------------------------------------------------
// [SECTION] Helpers: files

static bool _driver_write_all(int fd, const void *data, size_t len) {
    const char *p = (const char *)data;
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= (size_t)n;
    }
    return true;
}

// Flushes the entries of the folder holding path (a rename) to disk.
static void _driver_sync_dir_of(const char *path) {
    char dir[DRIVER_PATH_SIZE];
    int n = snprintf(dir, sizeof dir, "%s", path);
    if (n < 0 || (size_t)n >= sizeof dir) return;  // never a cut path's folder
    int fd = open(_driver_dirname(dir), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The file a save of path replaces: path itself, or the end of its chain of
// symbolic links (which need not exist yet). False with errno set when the
// chain cannot be followed.
static bool _driver_link_target(const char *path, char *out, size_t size) {
    snprintf(out, size, "%s", path);
    for (int hop = 0; hop < DRIVER_LINK_HOPS; hop++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[DRIVER_PATH_SIZE];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n <= 0) return false;
        link[n] = '\0';
        char next[DRIVER_PATH_SIZE];
        char dir[DRIVER_PATH_SIZE];
        snprintf(dir, sizeof dir, "%s", out);
        int len = link[0] == '/' ? snprintf(next, sizeof next, "%s", link)
                                 : snprintf(next, sizeof next, "%s/%s", _driver_dirname(dir), link);
        if (len < 0 || (size_t)len >= size || (size_t)len >= sizeof next) {
            errno = ENAMETOOLONG;
            return false;
        }
        snprintf(out, size, "%s", next);
    }
    errno = ELOOP;
    return false;
}

static bool _driver_save_failed(const char *path, const char *why) {
    driver_log(DRIVER_LOG_ERRORS, "cannot save %s: %s\n", path, why);
    return false;
}


// ---------------------------------------------------------------------------
// [SECTION] Names and caption

void driver_set_gamename(const char *name) {
    if (_driver) _driver->gamename = name;
}

void driver_set_caption(const char *text) {
    if (!_driver) return;
    snprintf(_driver->caption, sizeof _driver->caption, "%s", text ? text : "");
}

const char *driver_get_caption() { return _driver ? _driver->caption : ""; }

// ---------------------------------------------------------------------------
// [SECTION] Files and folders

char *_driver_dirname(char *path) {
    for (char *p = path + strlen(path); p > path;) {
        --p;
        if (*p == '/' || *p == '\\') {
            *p = '\0';
            break;
        }
    }
    return path;
}

const char *_driver_get_datadir() {
    char *buf = _driver_process.paths.datadir;
    memset(buf, 0, DRIVER_PATH_SIZE);
    snprintf(buf, DRIVER_PATH_SIZE, "../data");
    if (!_driver_gamename()[0]) return buf;

    char exe[DRIVER_PATH_SIZE];
    if (!_driver_exe_path(exe, sizeof exe)) {
        buf[0] = '\0';  // unknown: no data rather than someone else's
        return buf;
    }
    _driver_dirname(_driver_dirname(exe));
    int len = snprintf(buf, DRIVER_PATH_SIZE, "%s/Resources", exe);
    if (len < 0 || len >= DRIVER_PATH_SIZE) buf[0] = '\0';
    return buf;
}

const char *_driver_get_docdir() {
    char *buf = _driver_process.paths.docdir;
    memset(buf, 0, DRIVER_PATH_SIZE);
    snprintf(buf, DRIVER_PATH_SIZE, ".");
    const char *name = _driver_gamename();
    if (!name[0]) return buf;

    char base[DRIVER_PATH_SIZE];
    int len = -1;
    if (_driver_platform_user_data(base, sizeof base))
        len = snprintf(buf, DRIVER_PATH_SIZE, "%s/%s", base, name);
    if (len < 0 || len >= DRIVER_PATH_SIZE) {
        buf[0] = '\0';  // no home: documents can be neither read nor written
        return buf;
    }
    _driver_mkdirs(buf);
    return buf;
}

const char *driver_doc_dir() { return _driver_get_docdir(); }

int _driver_fsize(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    return st.st_size > INT_MAX ? INT_MAX : (int)st.st_size;
}

const char *driver_data_fname(const char *fname) {
    return _driver_join(_driver_process.paths.datapath, _driver_get_datadir(), fname);
}

std::string driver_data_load(const char *fname) {
    const char *path = driver_data_fname(fname);
    int size = _driver_fsize(path);
    std::string bytes;
    FILE *f = size > 0 ? fopen(path, "rb") : nullptr;
    if (!f) return bytes;
    bytes.resize((size_t)size);
    bytes.resize(fread(&bytes[0], 1, bytes.size(), f));  // never hand back unread bytes
    fclose(f);
    return bytes;
}

bool driver_data_pending(const char *fname) {
    return fname && fname[0] && _driver_platform_data_pending(driver_data_fname(fname));
}

bool driver_data_progress(int *done, int *total) {
    int d = 0, t = 0;
    _driver_platform_data_progress(&d, &t);
    if (done) *done = d;
    if (total) *total = t;
    return d >= t;
}

std::shared_ptr<var> driver_data_catalogue() {
    const char *path = driver_data_fname(DRIVER_CATALOGUE);
    struct stat st;
    int stat_err = stat(path, &st) == 0 ? 0 : errno;
    std::string key = path;
    if (!stat_err)
        key += "|" + std::to_string((long long)st.st_size) + "|" + std::to_string((long long)st.st_ino) + "|" +
               std::to_string((long long)st.st_ctim.tv_sec) + "." + std::to_string((long long)st.st_ctim.tv_nsec);
    if (_driver_process.catalogue && key == _driver_process.catalogue_key) return _driver_process.catalogue;
    std::string where = path;
    auto catalogue = std::make_shared<var>();
    std::string text = driver_data_load(DRIVER_CATALOGUE);
    // Every picture, font and sound is named there: say once (per file) why
    // nothing will show rather than leave a black screen unexplained.
    const char *why = nullptr;
    if (text.empty()) {
        why = stat_err ? strerror(stat_err) : st.st_size == 0 ? "it is empty" : "it cannot be read";
    } else if (json_decode(*catalogue, text.data(), (int)text.size()) != 0) {
        why = "it is not valid JSON";
    } else if (catalogue->type != VAR_DICT) {
        why = "it is not a JSON object";
    }
    if (why) driver_log(DRIVER_LOG_ERRORS, "cannot read the asset catalogue %s: %s\n", where.c_str(), why);
    _driver_process.catalogue = catalogue;
    _driver_process.catalogue_key = key;
    return catalogue;
}

const char *driver_doc_fname(const char *fname) {
    return _driver_join(_driver_process.paths.docpath, _driver_get_docdir(), fname);
}

bool driver_doc_save(const char *fname, const void *data, int len) {
    const char *path = driver_doc_fname(fname);
    if (!path[0]) return _driver_save_failed(fname, "no document folder, or its path is too long");
    if (len < 0) return _driver_save_failed(path, "negative length");
    // Write a sibling and rename it over the old file: a crash, kill or
    // full disk midway leaves the previous save whole. A link is kept: the
    // file it leads to is the one replaced.
    char target[DRIVER_PATH_SIZE], tmp[DRIVER_PATH_SIZE + DRIVER_SUFFIX_SIZE];
    if (!_driver_link_target(path, target, sizeof target)) return _driver_save_failed(path, strerror(errno));
    snprintf(tmp, sizeof tmp, "%s.tmp", target);
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return _driver_save_failed(path, strerror(errno));
    int err = 0;
    errno = 0;
    if (!_driver_write_all(fd, data, (size_t)len) || fsync(fd) != 0) err = errno ? errno : ENOSPC;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(tmp, target) != 0) err = errno;
    if (err) {
        unlink(tmp);
        return _driver_save_failed(path, strerror(err));
    }
    _driver_sync_dir_of(target);
    _driver_platform_doc_saved(target);
    return true;
}

// What a document that is not a regular file is, for the reason it cannot
// be read; null for a regular file.
static const char *_driver_not_a_file(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISFIFO(mode)) return "not a file but a named pipe";
    if (S_ISSOCK(mode)) return "not a file but a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a file but a device";
    if (S_ISDIR(mode)) return strerror(EISDIR);
    return "not a regular file";
}

// Records why path (a document that is there) cannot be read, and says so.
static int _driver_doc_unreadable(const char *path, const char *why) {
    snprintf(_driver_process.unreadable, sizeof _driver_process.unreadable, "%s", why);
    driver_log(DRIVER_LOG_ERRORS, "cannot read %s: %s\n", path, why);
    return 0;
}

int driver_doc_load(const char *fname, void *buf, int len) {
    _driver_process.unreadable[0] = '\0';
    const char *path = driver_doc_fname(fname);
    int size = _driver_fsize(path);
    if (size > len) {
        driver_log(DRIVER_LOG_ERRORS, "%s is too large\n", fname);
        snprintf(_driver_process.unreadable, sizeof _driver_process.unreadable, "too large");
        return 0;
    }
    // Never blocking: a named pipe in the document's place would hold the
    // open (and a read) until some writer came.
    int fd = path[0] ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    struct stat st;
    if (fd < 0) {
        int err = errno;
        if (!path[0] || err == ENOENT || err == ENOTDIR) {
            driver_log(DRIVER_LOG_DEBUG, "file not found: %s\n", path);
            return 0;
        }
        // say why, never "not found"; a file that is there is unreadable
        if (lstat(path, &st) != 0) {
            driver_log(DRIVER_LOG_ERRORS, "cannot read %s: %s\n", path, strerror(err));
            return 0;
        }
        const char *kind = stat(path, &st) == 0 ? _driver_not_a_file(st.st_mode) : nullptr;  // a socket
        return _driver_doc_unreadable(path, kind && !S_ISDIR(st.st_mode) ? kind : strerror(err));
    }
    const char *kind = fstat(fd, &st) == 0 ? _driver_not_a_file(st.st_mode) : strerror(errno);
    if (kind) {
        close(fd);
        return _driver_doc_unreadable(path, kind);
    }
    size_t got = 0;
    while (got < (size_t)size) {  // the file's bytes, should it have shrunk meanwhile
        ssize_t n = read(fd, (char *)buf + got, (size_t)size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {  // a failing disk
            int err = errno;
            close(fd);
            return _driver_doc_unreadable(path, strerror(err));
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    close(fd);
    return (int)got;
}

const char *driver_doc_unreadable() {
    return _driver_process.unreadable[0] ? _driver_process.unreadable : nullptr;
}

bool driver_doc_set_aside(const char *fname, const char *why) {
    char from[DRIVER_PATH_SIZE];
    snprintf(from, sizeof from, "%s", driver_doc_fname(fname));
    struct stat st;
    if (!from[0] || lstat(from, &st) != 0) return true;  // nothing there to keep
    char to[DRIVER_PATH_SIZE + DRIVER_SUFFIX_SIZE];
    int err = EEXIST;
    _driver_process.kept_as[0] = '\0';
    for (int i = 1; i <= DRIVER_ASIDE_MAX; i++) {
        if (i == 1) snprintf(to, sizeof to, "%s.unreadable", from);
        else snprintf(to, sizeof to, "%s.unreadable.%d", from, i);
        if (lstat(to, &st) == 0) continue;  // an earlier one: never replaced
        if (rename(from, to) == 0) {
            _driver_sync_dir_of(to);
            _driver_platform_doc_saved(to);
            driver_log(DRIVER_LOG_ERRORS, "%s cannot be used (%s): kept as %s\n", fname, why, to);
            const char *slash = strrchr(to, '/');
            snprintf(_driver_process.kept_as, sizeof _driver_process.kept_as, "%.*s",
                     (int)sizeof _driver_process.kept_as - 1, slash ? slash + 1 : to);
            return true;
        }
        err = errno;
        break;
    }
    driver_log(DRIVER_LOG_ERRORS, "%s cannot be used (%s) and cannot be moved aside: %s\n", from, why, strerror(err));
    return false;
}

const char *driver_doc_kept_as() {
    return _driver_process.kept_as[0] ? _driver_process.kept_as : nullptr;
}

const char *driver_doc_unwritable(const char *fname) {
    const char *path = driver_doc_fname(fname);
    if (!path[0]) return "no document folder";
    char target[DRIVER_PATH_SIZE], probe[DRIVER_PATH_SIZE + DRIVER_SUFFIX_SIZE];
    if (!_driver_link_target(path, target, sizeof target)) return strerror(errno);
    snprintf(probe, sizeof probe, "%s.tmp", target);  // the save's own scratch file
    int fd = open(probe, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return strerror(errno);
    close(fd);
    unlink(probe);
    return nullptr;
}

bool driver_doc_lock() {
    const char *dir = _driver_get_docdir();
    return !dir[0] || _driver_platform_lock(dir) != 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Textures

unsigned driver_tex_load(const char *fname) {
    const char *path = driver_data_fname(fname);
    driver_log(DRIVER_LOG_DEBUG, "driver_tex_load %s\n", path);
    return _driver_tex_load_sdl(path);
}

void driver_tex_prefetch(const char *fname) { _driver_tex_prefetch_path(driver_data_fname(fname)); }

// ---------------------------------------------------------------------------
// [SECTION] Lifetime hooks

void driver_set_exit_hook(void (*hook)()) { _driver_process.exit_hook = hook; }
