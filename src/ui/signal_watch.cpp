/*
 * Turns SIGINT, SIGTERM and SIGHUP into Qt events. The signals are blocked, so they stay pending,
 * and a QSocketNotifier watches a signalfd over the same set on the event loop. On readiness the
 * notifier disables itself and emits arrived once; Take then drains the fd, and SetEnabled rearms
 * reporting. Waiting lets code outside the event loop see a pending signal without consuming it.
 */
#include "signal_watch.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace kestle::ui {

namespace {
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}
}  // namespace

void SignalWatch::BlockEndingSignals() {
  const sigset_t set = EndingSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool SignalWatch::Waiting() {
  sigset_t pending;
  // A failed sigpending counts as nothing pending.
  if (::sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}

SignalWatch::SignalWatch(QObject* parent) : QObject(parent) {
  const sigset_t set = EndingSignals();
  fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  // Without a signalfd no notifier is made, so Take returns 0 and SetEnabled does nothing.
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // Reported once: the signal stays pending until it is taken.
    notifier_->setEnabled(false);
    emit arrived();
  });
}

SignalWatch::~SignalWatch() {
  // The notifier goes before the descriptor is closed, so it never watches a closed fd.
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

int SignalWatch::Take() {
  int last = 0;
  signalfd_siginfo info{};
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, &info, sizeof info);
    if (n < 0 && errno == EINTR) continue;
    // On the nonblocking fd an empty queue gives -1 with EAGAIN, which ends the loop here; any
    // short read ends it too.
    if (n != static_cast<ssize_t>(sizeof info)) break;
    last = static_cast<int>(info.ssi_signo);
  }
  return last;
}

void SignalWatch::SetEnabled(bool on) {
  if (notifier_) notifier_->setEnabled(on);
}

}  // namespace kestle::ui
