// JSON reading throughput on a generated ~1 MB catalogue-like document:
// json_decode (text to var tree) and the streaming parser alone (validation
// only), side by side with nlohmann::json and RapidJSON on the same bytes.
// After the runs it prints the ratios of our figures to the peers'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <string>
#include <vector>

#include "ext/json/JSON_parser.h"
#include "util/tuv_json.h"

namespace {

const size_t TARGET_BYTES = 1 << 20;

// One object keyed by asset name, as data.json is: images with rectangles,
// fonts with glyph tables, sounds with volumes and flags. Written the way the
// asset generators write the catalogue: sorted keys, two-space indentation.
const std::string &document() {
    // Built on the first call and kept for the life of the program, so every benchmark gets a
    // reference to the same bytes and generation stays out of their timed loops.
    static std::string doc;
    if (!doc.empty()) return doc;
    using json = nlohmann::json;
    // The default json object keeps its keys sorted, so all blob entries come out before the fonts
    // and the sounds although the loop below creates them in turn.
    json all = json::object();
    unsigned seed = 12345;
    // A linear congruential step: unsigned arithmetic wraps without undefined behaviour, and the
    // shift keeps the upper half, 0 to 65535. With the fixed seed, adding or reordering calls
    // changes every later value in the document.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // x and y fall in 0 to range - 1 and w in size to 2 * size - 1, so rect(1024, 16) gives widths
    // from 16 to 31. Both arguments must be nonzero because they are divisors.
    auto rect = [&](unsigned range, unsigned size) {
        return json{{"x", next() % range}, {"y", next() % range}, {"w", size + next() % size}, {"h", size}};
    };
    char name[64];
    for (int i = 0;; i++) {
        // Serialising the whole tree is costly, so the size is tested once per 200 entries and the
        // result may overshoot the target by part of a batch. At i = 0 the text is just an empty
        // object and the loop goes on. This is the loop's only exit; the breaks below leave the
        // switch.
        if (i % 200 == 0) {
            doc = all.dump(2) + "\n";
            if (doc.size() >= TARGET_BYTES) break;
        }
        switch (i % 3) {
        case 0: {
            snprintf(name, sizeof name, "art/blob_%05d.png", i);
            json image = rect(1024, 16);
            image["file"] = name;
            image["scale"] = (next() % 400) / 100.0;
            image["filter"] = "linear";
            image["frames"] = json::array();
            for (int f = 0; f < 4; f++) image["frames"].push_back(rect(512, 32));
            // The json value already holds its own copy of the file name, so the buffer can be
            // reused for the key. The key contains i, which keeps it unique.
            snprintf(name, sizeof name, "blob_%05d", i);
            all[name] = image;
            break;
        }
        case 1: {
            snprintf(name, sizeof name, "fonts/font_%05d.png", i);
            json font = {{"file", name}, {"size", 8 + next() % 24}, {"glyphs", json::object()}};
            for (char c = 'A'; c < 'A' + 8; c++) {
                json glyph = rect(256, 6);
                glyph["advance"] = 5 + next() % 8;
                font["glyphs"][std::string(1, c)] = glyph;
            }
            snprintf(name, sizeof name, "font_%05d", i);
            all[name] = font;
            break;
        }
        default: {
            snprintf(name, sizeof name, "sounds/sound_%05d.ogg", i);
            // Adds what the other two kinds lack: booleans, null and negative fractions. A draw
            // ending in 7 gives a pan of -0.7.
            json sound = {{"file", name}, {"volume", (next() % 100) / 100.0}, {"loop", next() % 2 == 0},
                          {"stream", next() % 2 == 0}, {"pan", -(double)(next() % 10) / 10.0},
                          {"tags", {"sfx", "slime", nullptr}}};
            snprintf(name, sizeof name, "sound_%05d", i);
            all[name] = sound;
            break;
        }
        }
    }
    return doc;
}

void BM_json_decode(benchmark::State &state) {
    const std::string &doc = document();
    for (auto _ : state) {
        // Declared inside the loop, so each iteration also pays for destroying the tree, as the
        // two peer DOM benchmarks do.
        var out;
        if (json_decode(out, doc.data(), (int)doc.size()) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.dict);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

void BM_JSON_parser_validate(benchmark::State &state) {
    const std::string &doc = document();
    JSON_config config;
    init_JSON_config(&config);
    // The generated text nests four levels at most (root, font, glyphs, glyph), well within this
    // limit.
    config.depth = 16;
    config.allow_comments = 1;
    for (auto _ : state) {
        JSON_parser jc = new_JSON_parser(&config);
        // A count below the full size means the parser stopped at a character it rejected. Text
        // that merely ends too early passes that test, so JSON_parser_done must confirm that the
        // document is complete. The parser is deleted on either outcome.
        bool ok = JSON_parser_chars(jc, doc.data(), doc.size()) == doc.size();
        if (!ok || !JSON_parser_done(jc)) state.SkipWithError("validation failed");
        delete_JSON_parser(jc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

void BM_nlohmann_dom(benchmark::State &state) {
    const std::string &doc = document();
    for (auto _ : state) {
        // parse throws on malformed text instead of returning a status, hence no check here.
        nlohmann::json j = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(j.size());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

void BM_nlohmann_accept(benchmark::State &state) {
    const std::string &doc = document();
    for (auto _ : state) {
        // Checks the syntax without building a tree, which makes it the counterpart of
        // BM_JSON_parser_validate.
        bool ok = nlohmann::json::accept(doc);
        if (!ok) state.SkipWithError("accept failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

void BM_rapidjson_dom(benchmark::State &state) {
    const std::string &doc = document();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(doc.c_str(), doc.size());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d.MemberCount());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

void BM_rapidjson_validate(benchmark::State &state) {
    const std::string &doc = document();
    for (auto _ : state) {
        rapidjson::Reader reader;
        // StringStream takes no length and reads up to the terminating zero, which c_str()
        // guarantees. The base handler accepts every event and keeps nothing.
        rapidjson::StringStream in(doc.c_str());
        rapidjson::BaseReaderHandler<> handler;
        if (reader.Parse(in, handler).IsError()) state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)doc.size());
}

// Seven repetitions each: the console shows their median, and the ratios use
// each one's best run, the one least disturbed by whatever else the machine does.
const int REPETITIONS = 7;
BENCHMARK(BM_json_decode)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_JSON_parser_validate)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_nlohmann_dom)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_nlohmann_accept)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_rapidjson_dom)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_rapidjson_validate)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);

// Console output for the medians only; the best MB/s of each benchmark's
// repetitions is kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> best_mb_per_s;
    // Single repetitions feed the map and are not shown; of the aggregates only the median reaches
    // the console, and it never enters the map.
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> shown;
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") shown.push_back(run);
                continue;
            }
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || run.error_occurred) continue;
            // A new entry starts at 0, so the first successful repetition always replaces it. The
            // key is the bare function name, without the repetition suffix, so all repetitions
            // share one entry. 250000000 bytes per second is stored as 250.
            double &best = best_mb_per_s[run.run_name.function_name];
            best = std::max(best, it->second.value / 1e6);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
};

}  // namespace

int main(int argc, char **argv) {
    // Initialize removes the flags it knows from argv, so it must run before the check for
    // leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    printf("document: %zu bytes\n", document().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto &m = reporter.best_mb_per_s;
    // Skips a pair when either side has no result, for instance because a filter left it out.
    // Without the test, m[...] would insert a zero and the division would be meaningless. A
    // misspelt name is skipped just as silently.
    auto ratio = [&](const char *ours, const char *peer) {
        if (!m.count(ours) || !m.count(peer)) return;
        printf("%-24s %8.1f MB/s  vs %-22s %8.1f MB/s  ratio %.2f\n", ours, m[ours], peer, m[peer],
               m[ours] / m[peer]);
    };
    // The goal is only printed; the exit status is 0 whatever the ratios are.
    printf("\nbest of %d runs, ratios ours / peer (goal: BM_json_decode / BM_nlohmann_dom >= 1):\n", REPETITIONS);
    ratio("BM_json_decode", "BM_nlohmann_dom");
    ratio("BM_json_decode", "BM_rapidjson_dom");
    ratio("BM_JSON_parser_validate", "BM_nlohmann_accept");
    ratio("BM_JSON_parser_validate", "BM_rapidjson_validate");
    return 0;
}
