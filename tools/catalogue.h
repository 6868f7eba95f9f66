// Shared by the asset generators: each one merges its own entries into the
// catalogue data/data.json, leaving every other entry as it is. The file is
// written with sorted keys and two-space indentation so regenerating is
// byte-for-byte repeatable.
#pragma once
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace catalogue {

using json = nlohmann::json;

inline json read(const std::string &data_dir) {
    std::ifstream in(data_dir + "/data.json");
    if (!in) return json::object();
    std::stringstream ss;
    ss << in.rdbuf();
    json j = json::parse(ss.str(), nullptr, false);
    return j.is_object() ? j : json::object();
}

// Replaces the named entries and writes the catalogue back; false on failure.
inline bool merge(const std::string &data_dir, const json &entries) {
    json all = read(data_dir);
    for (auto it = entries.begin(); it != entries.end(); ++it) all[it.key()] = it.value();
    std::ofstream out(data_dir + "/data.json", std::ios::trunc);
    out << all.dump(2) << "\n";
    if (!out) {
        fprintf(stderr, "cannot write %s/data.json\n", data_dir.c_str());
        return false;
    }
    return true;
}

// The rectangle form the catalogue uses everywhere.
inline json rect(int x, int y, int w, int h) { return json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

} // namespace catalogue
