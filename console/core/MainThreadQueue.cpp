/*
 * Hands work from any thread to the main thread. Post appends to the deque under the mutex and
 * writes the eventfd only when the queue was empty. The socket notifier, created on the
 * constructing thread, then calls Drain, which resets the counter and runs everything that was
 * queued, in order.
 */
#include "console/core/MainThreadQueue.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace harlune::core {

TMainThreadQueue::TMainThreadQueue(QObject* parent) : QObject(parent) {
  Wakeup = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (Wakeup < 0) {
    throw std::runtime_error(std::string("Cannot create the main thread's wake-up: ") + std::strerror(errno));
  }
  Notifier = std::make_unique<QSocketNotifier>(Wakeup, QSocketNotifier::Read);
  QObject::connect(Notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
}

TMainThreadQueue::~TMainThreadQueue() {
  // The notifier is destroyed before the descriptor it watches is closed.
  Notifier.reset();
  ::close(Wakeup);
}

void TMainThreadQueue::Post(std::function<void()> work) {
  bool first = false;
  {
    const std::lock_guard guard(Lock);
    first = Work.empty();
    Work.push_back(std::move(work));
  }
  // One wake-up for all the work queued until the main thread drains it.
  if (first) {
    const std::uint64_t one = 1;
    while (::write(Wakeup, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
}

void TMainThreadQueue::Drain() {
  std::uint64_t count = 0;
  // Reading the eventfd resets its counter to zero, so the notifier stops firing until the next
  // write. The read is retried on EINTR.
  while (::read(Wakeup, &count, sizeof count) < 0 && errno == EINTR) {
  }
  std::deque<std::function<void()>> ready;
  {
    const std::lock_guard guard(Lock);
    // Swapping the queue out under the lock lets the work run without holding it. Work that posts
    // more finds an empty queue and writes a fresh wake-up.
    ready.swap(Work);
  }
  for (std::function<void()>& work : ready) work();
}

}  // namespace harlune::core
