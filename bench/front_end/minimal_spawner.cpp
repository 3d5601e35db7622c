// The least a front-end can cost: it names the run file the same way, then starts the two stages as our
// front-end does (vfork, output file opened on the child's side, execve) and waits for each. It writes
// nothing and touches no signal state.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

extern char** environ;

namespace {

void run(const char* program, char* const argument_vector[], const char* output_path) {
  const pid_t child = vfork();
  if (child == 0) {
    if (output_path != nullptr) {
      const int descriptor = open(output_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (descriptor < 0) _exit(127);
      dup2(descriptor, STDOUT_FILENO);
      close(descriptor);
    }
    execve(program, argument_vector, environ);
    _exit(127);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) return 255;
  char run_file[64];
  std::snprintf(run_file, sizeof run_file, "./truvik_res_%d_%d", static_cast<int>(getpid()),
                static_cast<int>(static_cast<unsigned>(std::time(nullptr))));
  char first[] = "./TRUVIK2014", second[] = "./molvane", one[] = "1", ten[] = "10";
  char* first_arguments[] = {first, argv[1], one, ten, nullptr};
  char* second_arguments[] = {second, argv[1], run_file, nullptr};
  run(first, first_arguments, run_file);
  run(second, second_arguments, nullptr);
  return 0;
}
