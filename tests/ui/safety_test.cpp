// What the window does with a name that is a link, a save that a signal
// interrupts and a load that cannot get the memory it wants, driven
// through its widgets under the offscreen platform.
#include <pthread.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>

#include "capture/input.h"
#include "engine/session.h"
#include "main_window.h"
#include "save_dialog.h"
#include "signal_watch.h"
#include "support/builders.h"
#include "window_fixture.h"

using namespace kestle;
using namespace kestle::ui;
using namespace kestle::test;

namespace {

// `count` Ethernet frames of `size` bytes.
Bytes Capture(uint32_t count, size_t size) {
  std::vector<PcapFrame> frames;
  for (uint32_t i = 0; i < count; ++i) {
    FrameBuilder b;
    b.ether("00:00:00:00:00:02", "00:00:00:00:00:01", 0x0806);
    b.padTo(size);
    frames.push_back({b.bytes(), 1615713600 + i, 0, 0});
  }
  return PcapFile(frames);
}

void WriteFile(const QString& path, const Bytes& b) {
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string ReadText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t FramesIn(const QString& path) {
  Environment env;
  RecordingNotifier notes;
  CaptureSession s(env, notes);
  return s.OpenSnifferFile(path.toStdString()) ? s.FrameCount : 0;
}

// Runs `act` inside the modal loop that `open` starts.
void WhileModal(QDialog* dialog, const std::function<void()>& act,
                const std::function<void()>& open) {
  bool ran = false;
  QTimer::singleShot(0, dialog, [&] {
    act();
    ran = true;
    if (dialog->isVisible()) dialog->reject();
  });
  open();
  QVERIFY(ran);
}

void ClickIndicator(QAbstractButton* b) {
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
}

}  // namespace

class SafetyTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QStringList Entries(const QString& folder) const {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // The link stays; the file it names is replaced in its own folder.
  void saveOntoALinkReplacesTheFileItNames() {
    const QString capture = dir_.filePath("link-source.pcap");
    WriteFile(capture, Capture(5, 80));
    QDir(dir_.path()).mkdir("real");
    const QString real = dir_.filePath("real/saved.pcap");
    std::ofstream(real.toStdString()) << "old";
    const QString link = dir_.filePath("saved-link.pcap");
    QVERIFY(QFile::link("real/saved.pcap", link));

    WindowFixture f;
    MainWindow& w = f.window;
    QVERIFY(w.OpenFile(capture));
    SaveDialog* d = w.SaveBox();
    d->AskFileName = [&] { return link; };
    d->AskQuestion = [](const QString&) { return 1; };
    WhileModal(
        d,
        [&] {
          ClickIndicator(d->AllButton());
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("SaveAs")->trigger(); });
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FramesIn(real), 5u);
    QCOMPARE(Entries(dir_.filePath("real")), QStringList{"saved.pcap"});
    QVERIFY(f.notes.Messages.empty());
  }

  // SIGTERM while Save As writes: the temporary file goes, the file at
  // the name stays as it was, no message box waits, and the window closes.
  void aSignalDuringASaveLeavesNothingAndClosesTheWindow() {
    const sigset_t before = [] {
      sigset_t s;
      pthread_sigmask(SIG_SETMASK, nullptr, &s);
      return s;
    }();
    // As the program's main does before any thread starts.
    SignalWatch::BlockEndingSignals();
    QDir(dir_.path()).mkdir("signal");
    const QString folder = dir_.filePath("signal");
    const QString capture = dir_.filePath("signal-source.pcap");
    // Frames enough for many blocks of output after the signal.
    WriteFile(capture, Capture(3000, 600));
    const QString target = folder + "/out.pcap";
    std::ofstream(target.toStdString()) << "old";

    {
      WindowFixture f;
      MainWindow& w = f.window;
      w.show();
      QVERIFY(w.OpenFile(capture));
      SaveDialog* d = w.SaveBox();
      d->AskFileName = [&] { return target; };
      d->AskQuestion = [](const QString&) { return 1; };
      bool raised = false;
      WhileModal(
          d,
          [&] {
            ClickIndicator(d->AllButton());
            // After the first frame written.
            QTimer::singleShot(0, d, [&] {
              QVERIFY(d->Writing());
              raised = ::raise(SIGTERM) == 0;
            });
            QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
            QVERIFY(!d->Writing());
            QVERIFY(!d->isVisible());
          },
          [&] { w.Command("SaveAs")->trigger(); });
      QVERIFY(raised);
      QTRY_VERIFY(!w.isVisible());
      QVERIFY(!SignalWatch::Waiting());
      QVERIFY(f.notes.Messages.empty());
    }
    QCOMPARE(Entries(folder), QStringList{"out.pcap"});
    QCOMPARE(ReadText(target), std::string("old"));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  // A small bound stands for a machine without memory to spare.
  void aLoadThatRunsOutOfMemoryShowsTheFramesItKept() {
    const QString capture = dir_.filePath("large.pcap");
    WriteFile(capture, Capture(20000, 60));
    WindowFixture f;
    f.env.settings.MaxLoadMemory = 1;
    MainWindow& w = f.window;
    QVERIFY(w.OpenFile(capture));
    const uint32_t kept = w.Session().FrameCount;
    QVERIFY(kept > 10000 && kept < 20000);
    QCOMPARE(w.Model()->rowCount(), static_cast<int>(kept));
    QCOMPARE(f.LastMessage(), msg::MemoryShortText(kept));
    QVERIFY(w.StatusText().contains("not enough memory"));

    // Without the bound, every frame.
    f.env.settings.MaxLoadMemory = 0;
    QVERIFY(w.OpenFile(capture));
    QCOMPARE(w.Session().FrameCount, 20000u);
  }
};

QTEST_MAIN(SafetyTest)
#include "safety_test.moc"
