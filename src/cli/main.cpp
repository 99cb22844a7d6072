// cli/main.cpp: the program's entry.
#include <pthread.h>
#include <signal.h>

#include <cstddef>

#include "cli/driver.h"

namespace {

// The readers build guards as trees as deep as their flat chains are long,
// the builders of guards and conditions recurse over those trees, and BuDDy
// recurses over the variable order: a chain of a million terms or a layout of
// a few hundred thousand variables goes far below the main thread's stack.
// So the run gets a thread with a stack of its own: the system reserves its
// addresses, and memory is taken only as far as the recursion reaches.
constexpr size_t kRunStackBytes = size_t{8} << 30;
// Below this a thread would gain nothing over the main thread's stack.
constexpr size_t kRunStackLeast = size_t{64} << 20;

struct main_run {
  int argc;
  char** argv;
  int status;
};

void* main_run_thread(void* arg) {
  main_run* run = static_cast<main_run*>(arg);
  run->status = mc_main(run->argc, run->argv);
  return nullptr;
}

/// Starts the run on a thread with the largest stack the system grants,
/// halving from kRunStackBytes; false when not even kRunStackLeast is granted.
bool main_start_thread(main_run* run, pthread_t* thread) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool started = false;
  for (size_t bytes = kRunStackBytes; !started && bytes >= kRunStackLeast; bytes /= 2)
    started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
              pthread_create(thread, &attr, main_run_thread, run) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

}  // namespace

int main(int argc, char* argv[]) {
  main_run run{argc, argv, 0};
  pthread_t thread;
  if (!main_start_thread(&run, &thread)) return mc_main(argc, argv);
  // The waiting thread takes no signal, so the CPU-time limit and every other
  // signal reach the run as they would in a program of one thread; the run
  // and the programs it starts keep the mask they had.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_join(thread, nullptr);
  // A fatal end calls exit() on the run's thread; a normal end comes here.
  return run.status;
}
