/*
 * Prints the frames chosen in the dialog to an installed printer, to a PDF file (always the last
 * entry of the printer list) or to a text file. Run refreshes the printer list, restores or picks
 * a destination, resets the frame choice and runs the modal loop. OkClicked checks the choices,
 * asks for a file name where one is needed, and runs the job in place. While the job runs,
 * KeepGoing lets a Cancel click reach reject, which only sets cancelRequested_ for the job to
 * read. PrinterNames, DefaultPrinter and AskFileName are replaceable hooks, set in the constructor
 * to the system printer list and a file dialog.
 */
#include "print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <ctime>

#include "capture/notifier.h"
#include "config/environment.h"
#include "engine/session.h"
#include "output/frame_choice.h"
#include "output/output_file.h"
#include "output/print_job.h"
#include "output/print_layout.h"
#include "output/save.h"
#include "output/textexport.h"

namespace kestle::ui {

namespace {
// Shown when PrintPages yields no page on a real printer.
constexpr const char* kPrinterFailed = "The printer could not be started";
}

PrintDialog::PrintDialog(CaptureSession& session, Notifier& notifier, QWidget* parent)
    : QDialog(parent),
      session_(session),
      notifier_(notifier),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setWindowTitle("Print");
  setObjectName("frmPrint");
  printTo_ = new QGroupBox("Print To");
  printTo_->setObjectName("rgPrint");
  toPrinter_ = new QRadioButton("&Printer");
  toFile_ = new QRadioButton("&File");
  auto* to = new QHBoxLayout(printTo_);
  to->addWidget(toPrinter_);
  to->addWidget(toFile_);
  printers_ = new QComboBox;
  printers_->setObjectName("cbPrinter");
  printers_->setMinimumContentsLength(24);
  setup_ = new QPushButton("&Setup");
  setup_->setObjectName("btnSetup");
  frames_ = new FrameChoiceBox({{"Print S&elected Frame", "rbPrintSel"},
                                {"Print &Tagged Frames", "rbPrintTagged"},
                                {"Print &All Frames", "rbPrintAll"},
                                {"Print Frame &Range", "rbPrintRange"},
                                "edPrintFirst",
                                "edPrintLast"});
  detail_ = new QCheckBox("Print Protocol &Detail");
  detail_->setObjectName("cbDetail");
  dump_ = new QCheckBox("Print &Hex/ASCII Dump");
  dump_->setObjectName("cbDump");
  ok_ = new QPushButton("OK");
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("btnCancel");

  auto* printer = new QHBoxLayout;
  printer->addWidget(printers_, 1);
  printer->addWidget(setup_);
  auto* frames = new QGroupBox("Frames");
  auto* choices = new QVBoxLayout(frames);
  choices->addWidget(frames_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(printTo_);
  layout->addLayout(printer);
  layout->addWidget(frames);
  layout->addWidget(detail_);
  layout->addWidget(dump_);
  layout->addLayout(buttons);

  connect(toPrinter_, &QRadioButton::toggled, this, &PrintDialog::DestinationChanged);
  // The last entry is the PDF writer rather than a printer name, so it is never passed on.
  connect(printers_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Choosing a printer makes it the current one.
    if (index >= 0 && index < printers_->count() - 1)
      printer_->setPrinterName(printers_->itemText(index));
  });
  connect(setup_, &QPushButton::clicked, this, &PrintDialog::Setup);
  connect(ok_, &QPushButton::clicked, this, &PrintDialog::OkClicked);
  connect(cancel_, &QPushButton::clicked, this, &PrintDialog::reject);

  PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };
  DefaultPrinter = [] { return QPrinterInfo::defaultPrinterName(); };
  AskFileName = [this](bool pdf) { return DefaultAskFileName(pdf); };
}

PrintDialog::~PrintDialog() = default;

int PrintDialog::Run() {
  // Clears state left by an earlier run.
  printing_ = cancelRequested_ = false;
  const QStringList names = PrinterNames ? PrinterNames() : QStringList();
  {
    // Blocked so that filling the list does not fire the selection handler on passing indexes; the
    // printer name is set explicitly below instead.
    QSignalBlocker block(printers_);
    printers_->clear();
    printers_->addItems(names);
    printers_->addItem(kPdfEntry);
    QString current = printer_->printerName();
    // A remembered printer that is no longer installed gives way to the system default.
    if (!names.contains(current) && DefaultPrinter) current = DefaultPrinter();
    const int at = names.indexOf(current);
    // With names {"A","B"} and current "B", index 1 is chosen; an unknown current gives 0; with no
    // names, the list holds only the PDF entry, at index 0.
    printers_->setCurrentIndex(at >= 0 ? at : names.isEmpty() ? printers_->count() - 1 : 0);
  }
  if (printers_->currentIndex() < printers_->count() - 1)
    printer_->setPrinterName(printers_->currentText());
  // The PDF writer is always there, so "Print To" stays enabled; without
  // an installed printer the first choice is the text file.
  printTo_->setEnabled(true);
  // Only the first run picks a destination; later runs keep the user's last choice.
  if (!chosenBefore_) {
    (names.isEmpty() ? toFile_ : toPrinter_)->setChecked(true);
    chosenBefore_ = true;
  }
  frames_->Reset(session_);
  // Called directly because setChecked emits no toggled signal when the state does not change.
  DestinationChanged();
  return exec();
}

void PrintDialog::DestinationChanged() {
  const bool printer = toPrinter_->isChecked();
  printers_->setEnabled(printer);
  setup_->setEnabled(printer);
}

void PrintDialog::Setup() {
  QPrintDialog dialog(printer_.get(), this);
  // A cancelled setup leaves the list as it was.
  if (dialog.exec() != QDialog::Accepted) return;
  // The list shows the printer chosen there.
  if (printer_->outputFormat() == QPrinter::PdfFormat) {
    printers_->setCurrentIndex(printers_->count() - 1);
    return;
  }
  const int at = printers_->findText(printer_->printerName());
  // Only a match among the real printers is taken, never the PDF entry.
  if (at >= 0 && at < printers_->count() - 1) printers_->setCurrentIndex(at);
}

// Returns an empty string on cancel, which OkClicked treats as giving up.
QString PrintDialog::DefaultAskFileName(bool pdf) {
  QFileDialog dialog(this, pdf ? "Select PDF File" : "Select Print File");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(pdf ? QStringList{"PDF File (*.pdf)", "All Files (*)"}
                            : QStringList{"Text File (*.txt)", "All Files (*)"});
  dialog.setDefaultSuffix(pdf ? "pdf" : "txt");
  // The file dialog asks before an existing file is replaced.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

bool PrintDialog::KeepGoing() {
  // Cancel can be clicked between frames.
  QApplication::processEvents();
  return !cancelRequested_;
}

int PrintDialog::PrintPages(QPrinter& printer, const std::vector<uint32_t>& frames,
                            const PrintChoices& choices) {
  // A 7-point Courier New with a typewriter fallback; the bold copy serves bold items.
  QFont font("Courier New", 7);
  font.setStyleHint(QFont::TypeWriter);
  QFont bold = font;
  bold.setBold(true);
  auto metricsOf = [&](const QFontMetrics& fm, const QFontMetrics& bm) {
    PrintMetrics m;
    // Sizes are read when metricsOf is called, so after a switch to landscape the width and height
    // are the new ones.
    m.PageWidth = printer.width();
    m.PageHeight = printer.height();
    m.DpiY = printer.logicalDpiY();
    m.FontHeight = fm.height();
    m.TextWidth = [&fm](std::string_view t) {
      return fm.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
    };
    m.BoldTextWidth = [&bm](std::string_view t) {
      return bm.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
    };
    return m;
  };
  const std::string dateLine = PrintDateLine(session_.Env.Locale, std::time(nullptr));
  if (printer.pageLayout().orientation() == QPageLayout::Portrait) {
    // Rows wider than a portrait page are printed landscape, so that no
    // text is cut at the page's edge.
    const QFontMetrics fm(font, &printer);
    const QFontMetrics bm(bold, &printer);
    // A trial layout whose page callback does nothing, used only to measure whether the rows fit.
    const PrintLayout portrait(metricsOf(fm, bm), session_.Env.settings.ColumnSel, dateLine,
                               [](const PrintPage&) {});
    if (!RowsFit(session_, frames, portrait)) printer.setPageOrientation(QPageLayout::Landscape);
  }
  QPainter painter;
  // Returning 0 pages makes the caller report a failure.
  if (!painter.begin(&printer)) return 0;
  // Measured again because the orientation may have just changed.
  const QFontMetrics fm(font, &printer);
  const QFontMetrics bm(bold, &printer);
  const PrintMetrics m = metricsOf(fm, bm);
  bool firstPage = true;
  auto draw = [&](const PrintPage& page) {
    // A new page comes before every page except the first, so the output never starts with a blank
    // sheet.
    if (!firstPage) printer.newPage();
    firstPage = false;
    for (const PrintItem& i : page.Items) {
      if (i.What == PrintItem::Kind::Rule) {
        painter.setPen(QPen(Qt::black, i.Thickness));
        painter.drawLine(i.X, i.Y, i.X2, i.Y);
        continue;
      }
      painter.setPen(Qt::black);
      painter.setFont(i.Bold ? bold : font);
      // An item's Y is the top of its text, while drawText takes a baseline, hence the added
      // ascent.
      painter.drawText(QPoint(i.X, i.Y + (i.Bold ? bm : fm).ascent()),
                       QString::fromStdString(i.Text));
    }
  };
  PrintLayout layout(m, session_.Env.settings.ColumnSel, dateLine, draw);
  // Begin, then every frame through PrintToLayout, then End, which flushes the last page.
  layout.Begin();
  PrintToLayout(session_, frames, layout, choices, [this] { return KeepGoing(); });
  layout.End();
  painter.end();
  return layout.PagesDone();
}

void PrintDialog::OkClicked() {
  // Refuses a second OK while a job runs, since events are processed during the job.
  if (printing_) return;
  std::vector<uint32_t> frames;
  // An invalid frame choice shows a message and keeps the dialog open.
  if (!frames_->Chosen(session_, rangemsg::kInvalidPrintRange, notifier_, frames)) return;
  PrintChoices choices;
  choices.Detail = detail_->isChecked();
  choices.Dump = dump_->isChecked();
  const bool toFile = toFile_->isChecked();
  // PDF is chosen when the destination is a printer and the last list entry is selected.
  const bool pdf = !toFile && printers_->currentIndex() == printers_->count() - 1;
  QString name;
  if (toFile || pdf) {
    name = AskFileName ? AskFileName(pdf) : QString();
    if (name.isEmpty()) return;
    // A file name equal to the open capture file is refused with a message.
    if (SameFile(name.toStdString(), session_.FileName())) {
      notifier_.Message(FileMessage(savemsg::kOpenCapture, name.toStdString()));
      return;
    }
  }
  printing_ = true;
  cancelRequested_ = false;
  ok_->setEnabled(false);
  // The wait cursor is restored before any message is shown.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string failure;
  if (toFile) {
    // The text file is written without the QPrinter.
    const PrintOutcome r = PrintToTextFile(session_, frames, name.toStdString(), choices,
                                           PrintDateLine(session_.Env.Locale, std::time(nullptr)),
                                           [this] { return KeepGoing(); });
    if (!r.Ok) failure = r.Message;
  } else {
    if (pdf) {
      printer_->setOutputFormat(QPrinter::PdfFormat);
      printer_->setOutputFileName(name);
    } else {
      // The file name and format are reset so that an earlier PDF run cannot redirect this job.
      printer_->setOutputFileName(QString());
      printer_->setOutputFormat(QPrinter::NativeFormat);
      printer_->setPrinterName(printers_->currentText());
    }
    printer_->setDocName("Kestle Print");
    // Zero pages means failure; for a PDF the message names the file.
    if (PrintPages(*printer_, frames, choices) == 0)
      failure = pdf ? FileMessage(printmsg::kCannotCreate, name.toStdString()) : kPrinterFailed;
  }
  QApplication::restoreOverrideCursor();
  printing_ = false;
  ok_->setEnabled(true);
  if (!failure.empty()) {
    notifier_.Message(failure);
    return;
  }
  // Only a successful job closes the dialog; after a failure the dialog stays open with its
  // choices intact.
  accept();
}

void PrintDialog::reject() {
  // While a job runs the dialog stays open, and KeepGoing reads the flag at its next check.
  if (printing_) {
    // The job ends after the frame being printed.
    cancelRequested_ = true;
    return;
  }
  QDialog::reject();
}

}  // namespace kestle::ui
