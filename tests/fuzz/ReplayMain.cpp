// Replays a fuzz target's inputs through its entry point in the ordinary
// build: its seed corpus, so every reader runs on real files of its format in
// every test run, and its saved findings, so every input that once crashed a
// reader stays a regression test.
//   fuzz-replay-<reader> <seed folder> [finding folder or file]...
// The seed folder must hold at least one input: a replay of nothing passes
// without reading anything. A findings folder that does not exist holds no
// findings yet. Names starting with a dot (.gitkeep) are not inputs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The inputs under `arg`, in name order so that a run is the same each time.
std::vector<fs::path> inputs(const fs::path& arg)
{
    std::vector<fs::path> found;
    std::error_code error;
    if (fs::is_directory(arg, error)) {
        for (const auto& entry : fs::directory_iterator(arg, error))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                found.push_back(entry.path());
    } else if (fs::is_regular_file(arg, error)) {
        found.push_back(arg);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void replay(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);   // the name stays on record when the input crashes
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder> [finding folder or file]...\n", argv[0]);
        return 2;
    }
    const std::vector<fs::path> seeds = inputs(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in %s: this target's seed corpus is empty (make them in tests/fuzz/make-seeds.py or SeedMaker.cpp)\n",
                     argv[1]);
        return 1;
    }
    for (const fs::path& seed : seeds)
        replay(seed);
    std::size_t findings = 0;
    for (int i = 2; i < argc; ++i) {
        for (const fs::path& finding : inputs(argv[i])) {
            replay(finding);
            ++findings;
        }
    }
    std::printf("%zu seed(s) and %zu finding(s) replayed\n", seeds.size(), findings);
    return 0;
}
