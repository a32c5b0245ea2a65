// Runs a fuzz harness without libFuzzer: every file of the seed corpus, then
// a number of inputs made by mutating the seeds with a fixed random seed.
// This is how `make test` exercises the harnesses on the ordinary build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [RANDOM_RUNS [SEED]]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    seeds.push_back(bytes.str());
  }
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());

  long runs = argc > 2 ? std::atol(argv[2]) : 1000;
  std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1u);
  const char interesting[] = {'\r', '\n', ' ', ',', '"', '0', '9', '-', '.', 'x', '\0', '\xb0', '\xff'};
  for (long i = 0; i < runs; ++i) {
    std::string input = seeds.empty() ? std::string() : seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 5) {
        case 0:  // flip a byte
          if (!input.empty()) input[rng() % input.size()] = static_cast<char>(rng());
          break;
        case 1:  // insert an interesting byte
          input.insert(input.begin() + static_cast<long>(input.empty() ? 0 : rng() % (input.size() + 1)),
                       interesting[rng() % sizeof interesting]);
          break;
        case 2:  // cut
          if (!input.empty()) input.resize(rng() % input.size());
          break;
        case 3:  // duplicate a stretch
          if (!input.empty()) {
            std::size_t at = rng() % input.size();
            input.insert(at, input.substr(at, rng() % 64));
          }
          break;
        default:  // replace a digit run with a large number
          input.insert(input.empty() ? 0 : rng() % input.size(), std::to_string(rng()));
          break;
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  std::printf("%s: %zu seeds and %ld mutated inputs, no failure\n", argv[0], seeds.size(), runs);
  return 0;
}
