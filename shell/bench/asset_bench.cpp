// Serving the interface script through the asset handler against a bare
// brotli decompression of the same embedded stream.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <regex>
#include <string>
#include <vector>

#include "asset_handler.hpp"
#include "build_settings.hpp"
#include "content_policy.hpp"

namespace {

using namespace kellenglanz;

// Built once on first use and shared by the benchmarks. Each of them calls it before its loop, so
// construction stays out of the timing.
const AssetHandler& handler() {
  static const AssetHandler h(embeddedAssets(), csp::configuredPolicy(build::kBackendOriginPattern),
                              "kellenglanz://app", {}, nullptr);
  return h;
}

std::string scriptPath() {
  // The page is kept in a variable because the match holds iterators into it; the return value
  // copies the path out before the page goes away.
  const std::string index = handler().handle("kellenglanz://app/").body;
  std::smatch m;
  std::regex_search(index, m, std::regex(R"re(<script[^>]* src="([^"]+)")re"));
  return m[1];
}

void ServeScriptThroughHandler(benchmark::State& state) {
  const std::string url = "kellenglanz://app" + scriptPath();
  std::size_t bytes = 0;
  for (auto _ : state) {
    AssetResponse r = handler().handle(url);
    bytes = r.body.size();
    benchmark::DoNotOptimize(r);
  }
  // Throughput counts decompressed bytes in all three benchmarks, so their rates can be compared
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["plain_bytes"] = static_cast<double>(bytes);
}

void BareBrotliDecompression(benchmark::State& state) {
  const EmbeddedFile* file = embeddedAssets().find(scriptPath());
  // The decoder needs a buffer large enough for the whole result, so the size is taken from one
  // untimed run through the handler.
  std::size_t plainSize = handler().handle("kellenglanz://app" + scriptPath()).body.size();
  std::vector<std::uint8_t> out(plainSize);
  for (auto _ : state) {
    // Brotli reads the buffer's capacity from `size` and overwrites it with the bytes produced, so
    // it is set anew in each round.
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(file->compressed.size(), file->compressed.data(), &size, out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != plainSize) {
      // After an error is reported the loop must be left by hand, hence the `break`.
      state.SkipWithError("bare decompression failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plainSize));
  state.counters["compressed_bytes"] = static_cast<double>(file->compressed.size());
}

// The same, into a new buffer each time, as the handler must: shows how
// much of the handler's time is fresh memory rather than its own work.
void BareBrotliIntoNewBuffer(benchmark::State& state) {
  const EmbeddedFile* file = embeddedAssets().find(scriptPath());
  std::size_t plainSize = handler().handle("kellenglanz://app" + scriptPath()).body.size();
  for (auto _ : state) {
    // Allocating and zero-filling the buffer is part of the measured time here.
    std::vector<std::uint8_t> out(plainSize);
    std::size_t size = out.size();
    BrotliDecoderDecompress(file->compressed.size(), file->compressed.data(), &size, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plainSize));
}

BENCHMARK(ServeScriptThroughHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BareBrotliDecompression)->Unit(benchmark::kMillisecond);
BENCHMARK(BareBrotliIntoNewBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
