// Times two commands in paired, interleaved runs (the order inside each pair alternates so that neither
// always runs on a warmer machine) and prints the median of the per-pair time ratios, for elapsed time
// and for processor time (user + system, the command's children included). On a busy machine the
// processor time is the steadier of the two.
//   paired_timer PAIRS COMMAND_A -- COMMAND_B
// Each command runs in the current directory with its standard output thrown away.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct cost {
  double elapsed;    // seconds
  double processor;  // seconds
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

cost cost_of_run(std::vector<char*>& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawn(&child, command[0], &actions, nullptr, command.data(), environ) != 0) {
    std::perror(command[0]);
    std::exit(1);
  }
  int status;
  rusage usage;
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with status 0\n", command[0]);
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(),
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s PAIRS COMMAND_A -- COMMAND_B\n", argv[0]);
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  std::vector<char*> a, b;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
  for (++i; i < argc; ++i) b.push_back(argv[i]);
  a.push_back(nullptr);
  b.push_back(nullptr);

  std::vector<double> elapsed_a, elapsed_b, elapsed_ratios, processor_a, processor_b, processor_ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    cost cost_a, cost_b;
    if (pair % 2 == 0) {
      cost_a = cost_of_run(a);
      cost_b = cost_of_run(b);
    } else {
      cost_b = cost_of_run(b);
      cost_a = cost_of_run(a);
    }
    elapsed_a.push_back(cost_a.elapsed);
    elapsed_b.push_back(cost_b.elapsed);
    elapsed_ratios.push_back(cost_a.elapsed / cost_b.elapsed);
    processor_a.push_back(cost_a.processor);
    processor_b.push_back(cost_b.processor);
    // Processor time is counted in clock ticks on some kernels: a pair where B shows none has no ratio.
    if (cost_b.processor > 0) processor_ratios.push_back(cost_a.processor / cost_b.processor);
  }
  std::printf("pairs: %d\n", pairs);
  std::printf("elapsed:   median A %.3f ms, median B %.3f ms, median ratio A/B %.3f\n",
              median(elapsed_a) * 1e3, median(elapsed_b) * 1e3, median(elapsed_ratios));
  std::printf("processor: median A %.3f ms, median B %.3f ms, median ratio A/B %.3f, ratio of totals %.3f\n",
              median(processor_a) * 1e3, median(processor_b) * 1e3,
              processor_ratios.empty() ? 0.0 : median(processor_ratios),
              std::accumulate(processor_a.begin(), processor_a.end(), 0.0) /
                  std::accumulate(processor_b.begin(), processor_b.end(), 0.0));
  return 0;
}
