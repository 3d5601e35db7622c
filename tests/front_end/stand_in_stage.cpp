// A stand-in for the two stage programs in the front-end's end-to-end tests. It is copied into the test's
// working directory as TRUVIK2014 and as molvane; the environment variable STAND_IN_<name>, <name> being
// the file name it was started as, chooses what it does:
//   normal (or unset)   record, write "<name> line 1" and "<name> line 2" to standard output and
//                       "<name> to stderr" to standard error, exit 0
//   silent              record, write nothing, exit 0
//   fail                record, write as normal, exit 3
//   crash               record, die of SIGSEGV
//   wait_for_interrupt  record, write "<name> ready" to standard error, then wait; if nothing ends it
//                       within 20 seconds, write "<name> survived" to standard error and exit 0
//   report_parent       write "from <parent pid>" to standard output (no record)
//   show_run_file       write "<argument 2>: <content of the file argument 2 names>" (no record)
// The record is two files in the working directory: <name>.argv holds the argument vector, each argument
// ended by a NUL byte; <name>.state holds the SigIgn and SigBlk lines of /proc/self/status and a line
// "stdout: <what descriptor 1 refers to>".
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string standard_output_target() {
  char target[4096];
  const ssize_t length = readlink("/proc/self/fd/1", target, sizeof target);
  return length < 0 ? std::string("closed") : std::string(target, static_cast<std::size_t>(length));
}

void record(const std::string& name, int argc, char* argv[]) {
  std::ofstream arguments(name + ".argv", std::ios::binary);
  for (int i = 0; i < argc; ++i) arguments << argv[i] << '\0';

  std::ofstream state(name + ".state");
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0) state << line << '\n';
  }
  state << "stdout: " << standard_output_target() << '\n';
}

void write_normal_output(const std::string& name) {
  std::cout << name << " line 1\n" << name << " line 2\n" << std::flush;
  std::cerr << name << " to stderr\n";
}

[[noreturn]] void crash() {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  std::signal(SIGSEGV, SIG_DFL);  // a sanitizer's handler would turn the crash into an ordinary exit
  std::raise(SIGSEGV);
  std::abort();
}

void wait_for_interrupt(const std::string& name) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would otherwise dump core
  std::cerr << name << " ready\n";
  std::this_thread::sleep_for(std::chrono::seconds(20));
  std::cerr << name << " survived\n";
}

void show_run_file(int argc, char* argv[]) {
  if (argc < 3) return;
  std::ifstream run_file(argv[2]);
  std::stringstream content;
  content << run_file.rdbuf();
  std::cout << argv[2] << ": " << content.str();
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string name = base_name(argc > 0 ? argv[0] : "");
  const char* chosen = std::getenv(("STAND_IN_" + name).c_str());
  const std::string mode = chosen == nullptr ? "normal" : chosen;

  if (mode == "report_parent") {
    std::cout << "from " << getppid() << '\n';
    return 0;
  }
  if (mode == "show_run_file") {
    show_run_file(argc, argv);
    return 0;
  }
  record(name, argc, argv);
  if (mode == "normal") write_normal_output(name);
  if (mode == "fail") {
    write_normal_output(name);
    return 3;
  }
  if (mode == "crash") crash();
  if (mode == "wait_for_interrupt") wait_for_interrupt(name);
  return 0;
}
