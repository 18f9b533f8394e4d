// Times one batch feed of the core, without Python: the profile of the C++ side alone, and a
// program to run under callgrind or perf.
//   core_bench FEED FARES_JSON [SETTINGS_TSV] [RUNS]
// FEED is facebook, google, criteo, get_blue or vp_facebook; SETTINGS_TSV (flight feeds) is what
// `python3 bench/generate.py settings` writes. Prints the best and the median time of RUNS runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_map.hpp"
#include "converter.hpp"
#include "converter_criteo.hpp"
#include "converter_get_blue.hpp"
#include "converter_google.hpp"
#include "converter_vp_facebook.hpp"

namespace {

using namespace vesk;

// Reads the whole file in blocks of 64 KiB and appends each block to the text. A file that cannot
// be opened ends the program with status 2, so a caller never gets an empty text back for a
// missing path.
std::string read_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    std::string text;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, got);
    }
    std::fclose(file);
    return text;
}

// The five settings a flight batch takes besides the fares JSON, filled from the TSV by
// read_settings.
struct FlightSettings {
    std::string title;
    std::string domain;
    std::string default_image_url;
    std::string landing_page;
    vesk::base::TextMap image_mapping;
};

// Each line is split at its first tab into a name and a value, so a value may itself hold tabs,
// and lines without a tab are skipped. The four known names set their fields, and a name that
// repeats leaves its last value. Any other name, such as "JFK", becomes a key of image_mapping
// with the rest of its line as the value.
FlightSettings read_settings(const char* path) {
    FlightSettings settings;
    std::istringstream lines(read_file(path));
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string name = line.substr(0, tab);
        std::string value = line.substr(tab + 1);
        if (name == "feed_title") {
            settings.title = value;
        } else if (name == "domain") {
            settings.domain = value;
        } else if (name == "default_image_url") {
            settings.default_image_url = value;
        } else if (name == "landing_page") {
            settings.landing_page = value;
        } else {
            settings.image_mapping.emplace(std::move(name), std::move(value));
        }
    }
    return settings;
}

using FlightBatch = vesk::feed::FeedResult (*)(std::string_view, std::string_view, std::string_view,
                                               const vesk::base::TextMap&, std::string_view,
                                               std::string_view);

// Gives nullptr both for vp_facebook and for an unknown name. main tells these two cases apart
// through its `packages` flag.
FlightBatch flight_batch(std::string_view feed) {
    if (feed == "facebook") return converter::fares_to_facebook_xml;
    if (feed == "google") return converter_google::fares_to_google_xml;
    if (feed == "criteo") return converter_criteo::fares_to_criteo_xml;
    if (feed == "get_blue") return converter_get_blue::fares_to_get_blue_xml;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: core_bench FEED FARES_JSON [SETTINGS_TSV] [RUNS]\n");
        return 2;
    }
    const std::string_view feed = argv[1];
    const std::string input = read_file(argv[2]);
    const bool packages = feed == "vp_facebook";
    const FlightBatch batch = flight_batch(feed);
    // A flight feed needs argv[3] for its settings. vp_facebook needs no settings and takes no
    // function from flight_batch.
    if (!packages && (batch == nullptr || argc < 4)) {
        std::fprintf(stderr, "unknown feed, or a flight feed without settings\n");
        return 2;
    }
    const FlightSettings settings = packages ? FlightSettings{} : read_settings(argv[3]);
    // RUNS follows the settings argument, so it is argv[3] for vp_facebook and argv[4] for flight
    // feeds. atoi gives 0 for text that is not a number, and the check below refuses it. Without
    // the argument, 5 runs are made.
    const int runs_argument = packages ? 3 : 4;
    const int runs = argc > runs_argument ? std::atoi(argv[runs_argument]) : 5;
    if (runs < 1) {
        std::fprintf(stderr, "RUNS must be a whole number of at least 1\n");
        return 2;
    }

    std::vector<double> times;
    std::size_t output_size = 0;
    for (int run = 0; run < runs; ++run) {
        // The clock covers only the batch call. The input was read once, before the loop.
        const auto start = std::chrono::steady_clock::now();
        const vesk::feed::FeedResult result =
            packages ? converter_vp_facebook::fares_to_vp_facebook_xml(input, "T", "D")
                     : batch(input, settings.title, settings.domain, settings.image_mapping,
                             settings.default_image_url, settings.landing_page);
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        // A failing run ends the benchmark with status 1. Its time is never recorded.
        if (!result) {
            std::fprintf(stderr, "feed failed: %s\n", result.error().message.c_str());
            return 1;
        }
        output_size = result->size();
        times.push_back(elapsed.count());
    }
    // Sorted ascending, so front() is the best run and times[size/2] the median. With 4 runs,
    // index 2 picks the upper of the two middle times.
    std::ranges::sort(times);
    // Bytes / 1e3 / ms gives MB/s. For example, 50,000,000 bytes in 100 ms gives 50e6 / 1e3 / 100
    // = 500 MB/s.
    std::printf("%s: %zu bytes in, %zu out; best %.1f ms (%.0f MB/s), median %.1f ms\n", argv[1],
                input.size(), output_size, times.front(),
                static_cast<double>(input.size()) / 1e3 / times.front(), times[times.size() / 2]);
    return 0;
}
