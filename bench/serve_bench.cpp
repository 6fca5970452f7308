// POST /api/run of the shipped deck against a zevivad-serve of this build:
// the time of one request from a kept-alive client on the loopback address
// (the median of the repetitions is the server's time plus the loopback's),
// and the runs a second that 16 clients at once sustain, each request
// checked for its 200.
//
//   build-bench/bench/zevivad_serve_bench --benchmark_repetitions=5

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

int port = 0;
std::string body;

void runs(benchmark::State& state) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // the body not held back behind the headers
  std::int64_t errors = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto res = client.Post("/api/run", body, "application/json");
    if (!res || res->status != 200) {
      if (errors++ == 0)
        std::fprintf(stderr, "failed: %s after %.1f ms\n",
                     res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str(),
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  if (errors > 0) {
    std::fprintf(stderr, "%lld of %lld requests failed\n", static_cast<long long>(errors),
                 static_cast<long long>(state.iterations()));
    state.SkipWithError("a request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(runs)->Name("POST /api/run")->UseRealTime()->Unit(benchmark::kMillisecond)->Threads(1)->Threads(16)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  std::ifstream deck(ZEVIVAD_EXAMPLE_DECK, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(deck)), std::istreambuf_iterator<char>());
  body = nlohmann::json{{"deck", text}, {"name", "container_ship.dat"}}.dump();
  int out[2];
  if (pipe(out) != 0) return 1;
  const pid_t server = fork();
  if (server == 0) {
    dup2(out[1], 1);
    execl(ZEVIVAD_SERVE_BINARY, "zevivad-serve", "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char line[256] = {0};
  const ssize_t n = read(out[0], line, sizeof line - 1);
  std::smatch m;
  const std::string printed(line, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!std::regex_search(printed, m, std::regex(":([0-9]+)/"))) return 1;
  port = std::stoi(m[1]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  kill(server, SIGTERM);
  return 0;
}
