// Save As, Print (to a text file and to a PDF file through the printer
// path) and File Information in the main window under the offscreen
// platform, driven through their widgets.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "config/environment.h"
#include "config/ini.h"
#include "fileinfo_dialog.h"
#include "main_window.h"
#include "output/frame_choice.h"
#include "output/print_job.h"
#include "output/save.h"
#include "output/tagging.h"
#include "print_dialog.h"
#include "save_dialog.h"
#include "support/builders.h"
#include "support/packets.h"
#include "window_fixture.h"

using namespace kestle;
using namespace kestle::ui;
using namespace kestle::test;

namespace {

// Five frames of 60 to 100 bytes: UDP, TCP and ARP.
Bytes SmallCapture() {
  std::vector<PcapFrame> frames;
  for (uint32_t i = 0; i < 5; ++i) {
    IPv4Spec ip;
    // Odd indices get protocol 6 (TCP) and even ones 17 (UDP): i = 0, 2, 4 give three UDP frames
    // and i = 1, 3 give two TCP frames.
    ip.protocol = i % 2 ? 6 : 17;
    ip.src = "10.0.0.1";
    ip.dst = "10.0.0.2";
    // Both transports use source port 40000; the TCP frames go to port 80 and the UDP frames to
    // port 53.
    const Bytes l4 = i % 2 ? TCPHeader(40000, 80, 0x10) : UDPHeader(40000, 53, -1, 4);
    // padTo(60 + 10 * i) gives lengths of 60, 70, 80, 90 and 100 bytes. The fourth frame's 90 and
    // the average of 400 / 5 = 80.00 are checked further down.
    frames.push_back({FrameBuilder()
                          .ether("00:00:00:00:00:02", "00:00:00:00:00:01", 0x0800)
                          .raw(IPv4Packet(ip, l4))
                          .padTo(60 + 10 * i)
                          .bytes(),
                      1615713600 + i, 1000 * i, 0});
  }
  // The result is the whole file's bytes, which initTestCase writes to disk once for every test.
  return PcapFile(frames);
}

// Runs `act` inside the modal loop that `open` starts; the dialog is closed
// afterwards should `act` have left it open.
void WhileModal(QDialog* dialog, const std::function<void()>& act,
                const std::function<void()>& open) {
  // If `act` fails a QVERIFY or QCOMPARE, it returns early and `ran` stays false. The check after
  // open() then reports that the test body never finished.
  bool ran = false;
  // A zero-interval timer fires only once an event loop runs, which is the dialog's modal loop
  // started by open(). With `dialog` as the context, the call is dropped if the dialog is
  // destroyed first.
  QTimer::singleShot(0, dialog, [&] {
    act();
    ran = true;
    // Rejecting ends the modal loop so open() can return; without it, a body that leaves the
    // dialog open would hang the test.
    if (dialog->isVisible()) dialog->reject();
  });
  open();
  QVERIFY(ran);
}

// Reads the file's raw bytes; a file that cannot be opened yields an empty string.
std::string ReadText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class OutputDialogsTest : public QObject {
  Q_OBJECT

  using Fixture = WindowFixture;

  // Every file the tests write lives here, and the folder is removed when the test object is
  // destroyed.
  QTemporaryDir dir_;
  // Path of the five-frame capture written in initTestCase and opened by each test.
  QString capture_;

  // Clicks 6 pixels in from the left edge at mid-height, where the round or square indicator is
  // drawn, so the button is toggled as a user would toggle it.
  static void ClickIndicator(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
  }
  // The frame count of a saved file, loaded again.
  static uint32_t FramesIn(const QString& path) {
    // A fresh session, apart from the window's own, reopens the written file; a file that fails to
    // open counts as 0 frames.
    Environment env;
    RecordingNotifier notes;
    CaptureSession s(env, notes);
    return s.OpenSnifferFile(path.toStdString()) ? s.FrameCount : 0;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Written once here and shared read-only by all later tests, except that one check confirms
    // its bytes stay unchanged.
    capture_ = dir_.filePath("small.pcap");
    const Bytes b = SmallCapture();
    std::ofstream(capture_.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  void saveAsChoicesAndChecks() {
    Fixture f;
    MainWindow& w = f.window;
    // With no capture open, Save As is disabled.
    QVERIFY(!w.Command("SaveAs")->isEnabled());
    QVERIFY(w.OpenFile(capture_));
    QVERIFY(w.Command("SaveAs")->isEnabled());
    // The same dialog object is reused for all three openings below, so each hook assignment
    // replaces the previous one.
    SaveDialog* d = w.SaveBox();
    const QString out = dir_.filePath("range.enc");
    // AskFileName replaces the file-name prompt; the lambda captures `out` by reference and is
    // called when Save is clicked.
    d->AskFileName = [&] { return out; };
    WhileModal(
        d,
        [&] {
          QCOMPARE(d->windowTitle(), "Save As");
          // The defaults: the selected frame, no tagged frames to offer, a range preset to 1..5
          // but disabled until the range button is chosen, and an empty progress bar.
          QVERIFY(d->SelectedButton()->isChecked());
          QVERIFY(!d->TaggedButton()->isEnabled());
          QCOMPARE(d->AllButton()->text(), "Save All Frames");
          QCOMPARE(d->RangeFirst()->text(), "1");
          QCOMPARE(d->RangeLast()->text(), "5");
          QVERIFY(!d->RangeFirst()->isEnabled());
          QCOMPARE(d->Progress()->value(), 0);
          ClickIndicator(d->RangeButton());
          QVERIFY(d->RangeFirst()->isEnabled() && d->RangeLast()->isEnabled());
          // First 5 and last 3 is a reversed range. It is refused with a message, and the dialog
          // stays open for another try.
          d->RangeFirst()->setText("5");
          d->RangeLast()->setText("3");
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QCOMPARE(f.LastMessage(), std::string("Invalid frame range"));
          QVERIFY(d->isVisible());
          d->RangeFirst()->setText("a");
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QCOMPARE(f.LastMessage(), std::string("Non numeric print range"));
          // The range 2..4 is inclusive, so three frames are written and the dialog closes by
          // itself.
          d->RangeFirst()->setText("2");
          d->RangeLast()->setText("4");
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("SaveAs")->trigger(); });
    QCOMPARE(FramesIn(out), 3u);

    // Cancel while nothing is written closes the dialog; the file name
    // dialog cancelled leaves it open.
    d->AskFileName = [] { return QString(); };
    WhileModal(
        d,
        [&] {
          // Save with no name only returns to the dialog; Cancel then closes it, because no
          // writing is under way.
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QVERIFY(d->isVisible());
          QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("SaveAs")->trigger(); });

    // The open capture itself is refused (in the format its name asks for).
    d->AskFileName = [&] { return capture_; };
    // Any question the dialog asks is answered with 1.
    d->AskQuestion = [](const QString&) { return 1; };
    // A snapshot of the capture is taken so that the check after the dialog shows the refused save
    // left its bytes untouched.
    const std::string before = ReadText(capture_);
    WhileModal(
        d,
        [&] {
          ClickIndicator(d->AllButton());
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QCOMPARE(f.LastMessage(), std::string(savemsg::kOpenCapture));
          QVERIFY(d->isVisible());
        },
        [&] { w.Command("SaveAs")->trigger(); });
    QCOMPARE(ReadText(capture_), before);
  }

  void saveAsTaggedFilteredAndCancel() {
    Fixture f;
    MainWindow& w = f.window;
    QVERIFY(w.OpenFile(capture_));
    // Two frames are tagged and the view is filtered to them. That changes the All button's text
    // and enables the Tagged choice.
    ToggleFrameTag(w.Session(), 2);
    ToggleFrameTag(w.Session(), 4);
    w.FilterTaggedFrames();
    SaveDialog* d = w.SaveBox();
    const QString tagged = dir_.filePath("tagged.enc");
    d->AskFileName = [&] { return tagged; };
    WhileModal(
        d,
        [&] {
          QCOMPARE(d->AllButton()->text(), "Save All Filtered Frames");
          QVERIFY(d->TaggedButton()->isEnabled());
          ClickIndicator(d->TaggedButton());
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("SaveAs")->trigger(); });
    // Only the two tagged frames reach the file.
    QCOMPARE(FramesIn(tagged), 2u);

    // Cancel during the writing: the file keeps the first frame.
    w.ClearFilter();
    // The filter is cleared above, so All now means all five frames.
    const QString part = dir_.filePath("part.enc");
    d->AskFileName = [&] { return part; };
    WhileModal(
        d,
        [&] {
          ClickIndicator(d->AllButton());
          // Clicked at the first chance the window has: after the first frame.
          QTimer::singleShot(0, d, [d] {
            QVERIFY(d->Writing());
            QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
          });
          // The click returns only once writing has stopped, whether it finished or was cancelled.
          QTest::mouseClick(d->SaveButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("SaveAs")->trigger(); });
    // The cancelled file still holds the one frame written before the cancel.
    QCOMPARE(FramesIn(part), 1u);
  }

  void printToTextFile() {
    Fixture f;
    MainWindow& w = f.window;
    QVERIFY(w.OpenFile(capture_));
    PrintDialog* d = w.PrintBox();
    // An empty printer list makes the dialog behave as if no printer is installed.
    d->PrinterNames = [] { return QStringList(); };
    const QString out = dir_.filePath("print.txt");
    // The hook is told whether a PDF name is wanted. Returning empty for the PDF case keeps this
    // test on the text-file path.
    d->AskFileName = [&](bool pdf) { return pdf ? QString() : out; };
    WhileModal(
        d,
        [&] {
          QCOMPARE(d->windowTitle(), "Print");
          // No printer installed: the text file is chosen; the PDF writer stays listed.
          QVERIFY(d->ToFile()->isChecked());
          QVERIFY(d->PrintTo()->isEnabled());
          QCOMPARE(d->Printers()->count(), 1);
          QCOMPARE(d->Printers()->itemText(0), PrintDialog::kPdfEntry);
          QVERIFY(!d->Printers()->isEnabled());
          QVERIFY(!d->SetupButton()->isEnabled());
          QVERIFY(d->SelectedButton()->isChecked());
          QVERIFY(!d->TaggedButton()->isEnabled());
          QCOMPARE(d->RangeLast()->text(), "5");
          ClickIndicator(d->RangeButton());
          // A first frame of 0 is below the lowest frame number and is refused.
          d->RangeFirst()->setText("0");
          QTest::mouseClick(d->OkButton(), Qt::LeftButton);
          QCOMPARE(f.LastMessage(), std::string("Invalid print range"));
          // The range becomes 4..5, because the last field still reads 5. Detail is switched on
          // and the dump is left off.
          d->RangeFirst()->setText("4");
          ClickIndicator(d->Detail());
          QTest::mouseClick(d->OkButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("Print")->trigger(); });
    const std::string text = ReadText(out);
    // rfind at position 0 checks a prefix. The header starts with a space and the capture's path,
    // and the text after " on " is not checked.
    QVERIFY(text.rfind(" Kestle print from file " + capture_.toStdString() + " on ", 0) == 0);
    // Each summary row starts on a new line with its frame number and spaces. Frames 4 and 5 are
    // present and frame 3 is absent.
    QVERIFY(text.find("\n4     ") != std::string::npos);
    QVERIFY(text.find("\n5     ") != std::string::npos);
    QVERIFY(text.find("\n3     ") == std::string::npos);
    // Frame 4 is index 3 in SmallCapture, so it is 60 + 10 * 3 = 90 bytes.
    QVERIFY(text.find("  Frame 4 (True Size: 90 captured: 90)\n") != std::string::npos);
    // No hex dump lines appear, because Dump was not chosen.
    QVERIFY(text.find("  0x0000  ") == std::string::npos);

    // The choices of "Print To", detail and dump are kept; the frames start
    // from the selected frame again.
    WhileModal(
        d,
        [&] {
          // On the second opening, the earlier choices persist, but the frame choice returns to
          // the selected frame with the range fields disabled.
          QVERIFY(d->ToFile()->isChecked());
          QVERIFY(d->Detail()->isChecked());
          QVERIFY(!d->Dump()->isChecked());
          QVERIFY(d->SelectedButton()->isChecked());
          QVERIFY(!d->RangeFirst()->isEnabled());
        },
        [&] { w.Command("Print")->trigger(); });
  }

  void printToPdfThroughThePrinterPath() {
    Fixture f;
    MainWindow& w = f.window;
    QVERIFY(w.OpenFile(capture_));
    PrintDialog* d = w.PrintBox();
    // One printer named "Office" is installed and is also the default.
    d->PrinterNames = [] { return QStringList{"Office"}; };
    d->DefaultPrinter = [] { return QString("Office"); };
    const QString pdf = dir_.filePath("print.pdf");
    // Only the PDF writer gets a file name, so the printer path is what produces the file.
    d->AskFileName = [&](bool isPdf) { return isPdf ? pdf : QString(); };
    WhileModal(
        d,
        [&] {
          // A printer installed: it is chosen, the PDF writer after it.
          QVERIFY(d->ToPrinter()->isChecked());
          QCOMPARE(d->Printers()->count(), 2);
          QCOMPARE(d->Printers()->currentText(), "Office");
          QVERIFY(d->Printers()->isEnabled());
          // Index 1 is the PDF writer entry listed after the real printer.
          d->Printers()->setCurrentIndex(1);
          ClickIndicator(d->AllButton());
          ClickIndicator(d->Detail());
          ClickIndicator(d->Dump());
          QTest::mouseClick(d->OkButton(), Qt::LeftButton);
          QVERIFY(!d->isVisible());
        },
        [&] { w.Command("Print")->trigger(); });
    const std::string bytes = ReadText(pdf);
    // The file must start with the PDF signature, and its size must exceed 2000 bytes to show
    // pages were actually drawn.
    QVERIFY(bytes.rfind("%PDF", 0) == 0);
    QVERIFY(bytes.size() > 2000);
  }

  // Every page the layout makes reaches the PDF: a whole capture with
  // detail and dump, page by page.
  void printsEveryPageOfACapture() {
    Fixture f;
    MainWindow& w = f.window;
    QVERIFY(w.OpenFile(QString(KESTLE_TEST_DATA) + "/captures/mixed.pcap"));
    const QString pdf = dir_.filePath("mixed.pdf");
    // PrintPages is called directly on a high-resolution PDF printer, bypassing the dialog's
    // widgets. It returns the number of pages it produced.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintChoices choices;
    choices.Detail = choices.Dump = true;
    const int pages =
        w.PrintBox()->PrintPages(printer, ChosenFrames(w.Session(), FrameChoice::All), choices);
    // All of mixed.pcap with detail and dump runs to more than 100 pages.
    QVERIFY(pages > 100);
    const std::string bytes = ReadText(pdf);
    int count = 0;
    // The trailing newline in the pattern keeps the "/Type /Pages" tree node from being counted,
    // so each match is one page object.
    for (size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
         at = bytes.find("/Type /Page\n", at + 1))
      ++count;
    QCOMPARE(count, pages);
  }

  // Rows wider than a portrait page (mixed.pcap's Descriptions after the
  // other columns, on A4) are printed landscape: nothing is cut at the
  // page's edge. Rows of fewer columns stay portrait.
  void wideRowsArePrintedLandscape() {
    // Two cases: a nine-letter column selection must turn the page landscape, and "AH" must keep
    // it portrait.
    for (const auto& [columns, landscape] :
         {std::pair{std::string("ABCDEFGIH"), true}, std::pair{std::string("AH"), false}}) {
      Fixture f;
      MainWindow& w = f.window;
      // ColumnSel is set before the file is opened, so the loaded view uses these columns.
      f.env.settings.ColumnSel = columns;
      const QString file = QString(KESTLE_TEST_DATA) + "/captures/mixed.pcap";
      QVERIFY(w.OpenFile(file));
      const QString pdf = dir_.filePath("orientation.pdf");
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      // A4 is fixed, so the width comparison does not depend on the platform's default paper size.
      printer.setPageSize(QPageSize(QPageSize::A4));
      const std::vector<uint32_t> frames = ChosenFrames(w.Session(), FrameChoice::All);
      QVERIFY(w.PrintBox()->PrintPages(printer, frames, PrintChoices{}) > 0);
      // PrintPages itself changes the printer's orientation, and this reads the layout back
      // afterwards.
      QCOMPARE(printer.pageLayout().orientation() == QPageLayout::Landscape, landscape);
      // The file's pages: wider than high, or higher than wide.
      const std::string bytes = ReadText(pdf);
      const size_t box = bytes.find("/MediaBox [0 0 ");
      QVERIFY(box != std::string::npos);
      // 15 is the length of "/MediaBox [0 0 ", so the stream starts at the page width, followed by
      // the height.
      std::istringstream numbers(bytes.substr(box + 15, 40));
      double width = 0, height = 0;
      numbers >> width >> height;
      // On failure, the message shows the first 40 characters of the MediaBox entry.
      QVERIFY2(landscape ? width > height : width < height, bytes.substr(box, 40).c_str());
    }
  }

  void fileInformation() {
    Fixture f;
    MainWindow& w = f.window;
    // File Information is disabled until a capture is open.
    QVERIFY(!w.Command("Info")->isEnabled());
    QVERIFY(w.OpenFile(capture_));
    bool shown = false;
    // Queued before the trigger, so it runs inside the information dialog's modal loop, where
    // activeModalWidget() returns that dialog.
    QTimer::singleShot(0, &w, [&] {
      auto* d = qobject_cast<FileInfoDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      QCOMPARE(d->windowTitle(), "Kestle - File Information");
      QCOMPARE(d->Value("Name:"), QString("small.pcap"));
      QCOMPARE(d->Value("Type:"), QString("Windump/TCPDUMP Capture"));
      QCOMPARE(d->Value("Frames:"), QString("5"));
      // Both TCP frames use the same addresses and ports, so they form one session.
      QCOMPARE(d->Value("TCP Sessions:"), QString("1"));
      // (60 + 70 + 80 + 90 + 100) / 5 = 80, shown with two decimals.
      QCOMPARE(d->Value("Average Size:"), QString("80.00"));
      // The size shown must equal the capture file's length in bytes.
      QCOMPARE(d->Value("Size:"), QString::number(ReadText(capture_).size()));
      shown = true;
      // Accepting ends the modal loop so that trigger() returns and `shown` can be checked.
      d->accept();
    });
    w.Command("Info")->trigger();
    QVERIFY(shown);
  }
};

// QTEST_MAIN builds the application object and runs every private slot in order.
QTEST_MAIN(OutputDialogsTest)
#include "output_dialogs_test.moc"
