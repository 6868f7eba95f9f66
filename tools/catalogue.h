// Shared by the asset generators and tuvcode-font: each one merges its own
// entries into a catalogue (data/data.json), leaving every other entry as it
// is. Files are written with sorted keys and two-space indentation so
// regenerating is byte-for-byte repeatable.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace catalogue {

using json = nlohmann::json;

// The catalogue in file path: an empty object when there is no such file;
// false after a message when the file is there but holds no JSON object
// (it is never overwritten then).
inline bool read_file(const std::string &path, json *out) {
    std::ifstream in(path);
    if (!in) {
        if (errno == ENOENT) {
            *out = json::object();
            return true;
        }
        fprintf(stderr, "cannot read %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    *out = json::parse(ss.str(), nullptr, false);
    if (!out->is_object()) {
        fprintf(stderr, "%s holds no JSON object: left as it is\n", path.c_str());
        return false;
    }
    return true;
}

// Writes j to path as the catalogue's form; false after a message on failure.
inline bool write_file(const std::string &path, const json &j) {
    std::ofstream out(path, std::ios::trunc);
    out << j.dump(2) << "\n";
    out.close();
    if (!out) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Replaces the named entries in the catalogue file; false on failure.
inline bool merge_file(const std::string &path, const json &entries) {
    json all;
    if (!read_file(path, &all)) return false;
    for (auto it = entries.begin(); it != entries.end(); ++it) all[it.key()] = it.value();
    return write_file(path, all);
}

// merge_file on the data folder's data.json.
inline bool merge(const std::string &data_dir, const json &entries) {
    return merge_file(data_dir + "/data.json", entries);
}

// The rectangle form the catalogue uses everywhere.
inline json rect(int x, int y, int w, int h) { return json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

} // namespace catalogue
