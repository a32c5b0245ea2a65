// A thread that takes none of the process's signals: a handler of the
// program (the save on SIGTERM, the tool's Ctrl-C) runs on the thread that
// set it up, never on a helper hashing bytes or reading images.
#pragma once

#include <signal.h>

#include <thread>
#include <utility>

namespace korv {

template <typename Body>
std::thread SignalFreeThread(Body&& body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    std::thread thread(std::forward<Body>(body));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
}

}  // namespace korv
