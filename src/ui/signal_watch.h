// SIGINT, SIGTERM and SIGHUP in the window: blocked in every thread
// (BlockEndingSignals, first thing in main, before any thread starts, so
// that every thread inherits the block), they are read from a signalfd on
// the window thread and reported by `arrived`. Until they are read they
// stay pending, which a save under way sees (OutputFile): it stops and
// removes its temporary file first.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestle::ui {

class SignalWatch : public QObject {
  Q_OBJECT
 public:
  // Blocks the three signals in the calling thread (and the threads it
  // starts from now on).
  static void BlockEndingSignals();
  // Whether one of them waits to be read.
  static bool Waiting();

  explicit SignalWatch(QObject* parent = nullptr);
  ~SignalWatch() override;
  // Reads the signals waiting; the last one read, 0 when none was.
  int Take();
  // Stops or resumes reporting (a signal reported stays unread until Take).
  void SetEnabled(bool on);

 signals:
  // A signal waits to be read.
  void arrived();

 private:
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kestle::ui
