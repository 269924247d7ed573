#pragma once
// Work that other threads hand to the main thread, run there in the order it was handed over.
// The work waits in a queue under a lock of ours and an event counter wakes the main thread's
// event loop, so nothing of Qt's is shared between the threads: every hand-over is ordered by a
// lock and a descriptor that tools such as ThreadSanitizer can see (Qt's own locks, in a library
// not built with them, are invisible to them).

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace harlune::core {

class TMainThreadQueue : public QObject {
 public:
  // On the thread that is to run the work.
  explicit TMainThreadQueue(QObject* parent);
  ~TMainThreadQueue() override;
  TMainThreadQueue(const TMainThreadQueue&) = delete;
  TMainThreadQueue& operator=(const TMainThreadQueue&) = delete;

  // Any thread: queues the work.
  void Post(std::function<void()> work);

 private:
  void Drain();

  int Wakeup = -1;  // an eventfd, readable while work waits
  std::unique_ptr<QSocketNotifier> Notifier;
  std::mutex Lock;
  std::deque<std::function<void()>> Work;
};

}  // namespace harlune::core
