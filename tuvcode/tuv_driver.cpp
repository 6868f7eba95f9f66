// tuv_driver: the driver's portable services outside the window. Holds the
// driver record (created by driver_init in tuv_driver-sdl.cpp), the game name
// and caption, finds the data and document folders, reads data files and
// reads and writes documents whole (saves replace the old file atomically).
// The platform's own services (executable path, URL opener, clipboard) live
// in the platform file beside it. Paths come back in four static buffers;
// nothing is cached between calls and no file stays open.
//
// Sections: state, helpers (paths, files), names and caption, files and
// folders, textures.
#include "tuv_driver-private.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// State

_DriverData *_driver = nullptr;

// Static path buffers: a returned pointer stays valid until the next call
// that fills the same buffer.
static char _driver_datadir_buf[DRIVER_PATH_SIZE];   // the data directory
static char _driver_datapath_buf[DRIVER_PATH_SIZE];  // data directory + "/" + name
static char _driver_docdir_buf[DRIVER_PATH_SIZE];    // the document directory
static char _driver_docpath_buf[DRIVER_PATH_SIZE];   // document directory + "/" + name

enum {
    DRIVER_DIR_MODE = 0755,          // folders the driver creates
};


// ---------------------------------------------------------------------------
// Helpers: paths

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

// Base of per-user data: $XDG_DATA_HOME when absolute, else ~/.local/share.
static bool _driver_user_data_home(char *buf, size_t size) {
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        int n = snprintf(buf, size, "%s", xdg);
        return n > 0 && (size_t)n < size;
    }
    const char *home = getenv("HOME");
    if (!home || !home[0]) {
        const struct passwd *pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !home[0]) return false;
    int n = snprintf(buf, size, "%s/.local/share", home);
    return n > 0 && (size_t)n < size;
}

// ---------------------------------------------------------------------------
// Helpers: files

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

// Flushes a folder's entries (the rename) to disk.
static void _driver_sync_dir(const char *dir) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}


// ---------------------------------------------------------------------------
// Names and caption

void driver_set_gamename(const char *name) {
    if (_driver) _driver->gamename = name;
}

void driver_set_caption(const char *text) {
    if (!_driver) return;
    snprintf(_driver->caption, sizeof _driver->caption, "%s", text ? text : "");
}

const char *driver_get_caption() { return _driver ? _driver->caption : ""; }

// ---------------------------------------------------------------------------
// Files and folders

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
    char *buf = _driver_datadir_buf;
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
    char *buf = _driver_docdir_buf;
    memset(buf, 0, DRIVER_PATH_SIZE);
    snprintf(buf, DRIVER_PATH_SIZE, ".");
    const char *name = _driver_gamename();
    if (!name[0]) return buf;

    char base[DRIVER_PATH_SIZE];
    int len = -1;
    if (_driver_user_data_home(base, sizeof base))
        len = snprintf(buf, DRIVER_PATH_SIZE, "%s/%s", base, name);
    if (len < 0 || len >= DRIVER_PATH_SIZE) {
        buf[0] = '\0';  // no home: documents can be neither read nor written
        return buf;
    }
    _driver_mkdirs(buf);
    return buf;
}

int _driver_fsize(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    return st.st_size > INT_MAX ? INT_MAX : (int)st.st_size;
}

const char *driver_data_fname(const char *fname) {
    return _driver_join(_driver_datapath_buf, _driver_get_datadir(), fname);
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

const char *driver_doc_fname(const char *fname) {
    return _driver_join(_driver_docpath_buf, _driver_get_docdir(), fname);
}

void driver_doc_save(const char *fname, const void *data, int len) {
    const char *path = driver_doc_fname(fname);
    if (!path[0] || len < 0) return;
    // Write a sibling and rename it over the old file: a crash, kill or
    // full disk midway leaves the previous save whole.
    char tmp[DRIVER_PATH_SIZE];
    int n = snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (n < 0 || n >= (int)sizeof tmp) return;
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    bool ok = _driver_write_all(fd, data, (size_t)len) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp, path) != 0) {
        unlink(tmp);
        return;
    }
    char dir[DRIVER_PATH_SIZE];
    snprintf(dir, sizeof dir, "%s", path);
    _driver_sync_dir(_driver_dirname(dir));
    _driver_platform_doc_saved();
}

int driver_doc_load(const char *fname, void *buf, int len) {
    const char *path = driver_doc_fname(fname);
    int size = _driver_fsize(path);
    if (size > len) {
        fprintf(stderr, "%s is too large\n", fname);
        return 0;
    }
    FILE *f = path[0] ? fopen(path, "rb") : nullptr;
    if (!f) {
        fprintf(stderr, "file not found: %s\n", path);
        return 0;
    }
    size_t got = size > 0 ? fread(buf, 1, (size_t)size, f) : 0;
    fclose(f);
    return (int)got;  // what was read, should the file have shrunk meanwhile
}

// ---------------------------------------------------------------------------
// Textures

unsigned driver_tex_load(const char *fname) {
    const char *path = driver_data_fname(fname);
    fprintf(stderr, "driver_tex_load %s\n", path);
    return _driver_tex_load_sdl(path);
}
