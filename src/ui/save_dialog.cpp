/*
 * A modal Save As dialog. The user picks which frames to save and a file type; Save then asks for
 * a file name and settles any conflict through AskQuestion. A conflict arises when the name's
 * extension disagrees with the chosen type, or when Pcap would leave frames out. The frames are
 * then written with SaveFrames while the progress bar advances. Run refreshes the frame choice
 * from the session and shows the dialog, and SaveClicked does the writing. The writing_ and
 * cancelRequested_ flags, shared between SaveClicked, the progress callback and reject, turn a
 * Cancel during a write into a request that the callback passes on to stop the write. AskFileName
 * and AskQuestion are replaceable function members, given a file dialog and a message box here.
 */
#include "save_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "capture/notifier.h"
#include "config/environment.h"
#include "engine/session.h"
#include "output/frame_choice.h"
#include "output/save.h"
#include "output/save_formats.h"
#include "signal_watch.h"

namespace kestle::ui {

SaveDialog::SaveDialog(CaptureSession& session, Notifier& notifier, QWidget* parent)
    : QDialog(parent), session_(session), notifier_(notifier) {
  setWindowTitle("Save As");
  setObjectName("frmSave");
  frames_ = new FrameChoiceBox({{"Save Selected Frame", "rbSaveSel"},
                                {"Save Tagged Frames", "rbSaveTagged"},
                                {"Save All Frames", "rbSaveAll"},
                                {"Save Frame Range", "rbSaveRange"},
                                "edRangeFirst",
                                "edRangeLast"});
  format_ = new QComboBox;
  format_->setObjectName("cbSaveFormat");
  // In the order offered; the Sniffer format stays the default.
  for (SaveFormat f : {SaveFormat::Pcapng, SaveFormat::Pcap, SaveFormat::Sniffer})
    format_->addItem(QString::fromUtf8(SaveFormatCaption(f).data(),
                                       static_cast<int>(SaveFormatCaption(f).size())),
                     static_cast<int>(f));
  // Selects by item data, not by position, so the default holds whatever order the items above are
  // added in.
  SetFormat(SaveFormat::Sniffer);
  progress_ = new QProgressBar;
  progress_->setObjectName("pbSave");
  progress_->setTextVisible(false);
  save_ = new QPushButton("Save");
  save_->setObjectName("btnSave");
  // As the default button, Save is pressed by Enter.
  save_->setDefault(true);
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("btnCancel");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frames_);
  auto* type = new QFormLayout;
  type->addRow("File type:", format_);
  layout->addLayout(type);
  layout->addWidget(progress_);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, &SaveDialog::SaveClicked);
  connect(cancel_, &QPushButton::clicked, this, &SaveDialog::reject);
  // These are plain function members, so they can be swapped before SaveClicked runs. SaveClicked
  // tests AskFileName for emptiness but calls AskQuestion directly, so AskQuestion must stay set.
  AskFileName = [this] { return DefaultAskFileName(); };
  AskQuestion = [this](const QString& question) {
    const auto b = QMessageBox::question(this, "Save As", question,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Three-way answer: Yes gives 1, No gives 0, and Cancel or closing the box gives -1.
    // SaveClicked reads negative as abandon, positive as take the other format and zero as keep
    // the current one.
    return b == QMessageBox::Yes ? 1 : b == QMessageBox::No ? 0 : -1;
  };
}

SaveFormat SaveDialog::Format() const {
  // The item data is the SaveFormat value stored as an int when the constructor added the items.
  return static_cast<SaveFormat>(format_->currentData().toInt());
}

void SaveDialog::SetFormat(SaveFormat f) {
  const int i = format_->findData(static_cast<int>(f));
  // findData gives -1 for a format with no item, and the selection is then left as it was.
  if (i >= 0) format_->setCurrentIndex(i);
}

int SaveDialog::Run(bool filterActive) {
  // Clears what a previous run may have left, such as a cancel request.
  writing_ = cancelRequested_ = false;
  // A range of 0..1 at value 0 shows an empty bar until a save sets the real range.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  frames_->All()->setText(filterActive ? "Save All Filtered Frames" : "Save All Frames");
  frames_->Reset(session_);
  // Blocks until accept or QDialog::reject, and returns the dialog's result code.
  return exec();
}

QString SaveDialog::DefaultAskFileName() {
  QFileDialog dialog(this, "Save As");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  struct Type {
    SaveFormat Format;
    const char* Filter;
    const char* Suffix;
  };
  // Each format's filter string is compared verbatim when the user switches filters and again
  // after accept, so the strings here are the only source for those matches.
  const Type types[] = {{SaveFormat::Pcapng, "pcapng (*.pcapng)", "pcapng"},
                        {SaveFormat::Pcap, "pcap (*.pcap)", "pcap"},
                        {SaveFormat::Sniffer, "Network Sniffer (*.enc)", "enc"}};
  QStringList filters;
  for (const Type& t : types) filters << t.Filter;
  dialog.setNameFilters(filters);
  // Preselects the filter and suffix of the combo's format, so a name typed without an extension
  // gets that suffix.
  for (const Type& t : types)
    if (t.Format == Format()) {
      dialog.selectNameFilter(t.Filter);
      dialog.setDefaultSuffix(t.Suffix);
    }
  // The lambda captures types and dialog by reference; it can only fire during dialog.exec()
  // below, while both exist.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    for (const Type& t : types)
      if (filter == t.Filter) dialog.setDefaultSuffix(t.Suffix);
  });
  // The file dialog asks before an existing file is replaced.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // The filter picked in the file dialog becomes the combo's format, so Format() in SaveClicked
  // reads the user's last choice.
  for (const Type& t : types)
    if (dialog.selectedNameFilter() == t.Filter) SetFormat(t.Format);
  return dialog.selectedFiles().front();
}

void SaveDialog::SaveClicked() {
  // processEvents in the progress callback can deliver another Save click while a write runs; this
  // returns at once instead of starting a nested save.
  if (writing_) return;
  const QString name = AskFileName ? AskFileName() : QString();
  // An empty name, from a cancelled file dialog or an unset AskFileName, leaves the dialog open
  // with nothing done.
  if (name.isEmpty()) return;
  std::vector<uint32_t> frames;
  // Chosen gets the message for an invalid range and the notifier. A false return stops the save
  // before any question is asked or any file is touched.
  if (!frames_->Chosen(session_, rangemsg::kInvalidFrameRange, notifier_, frames)) return;
  const std::vector<SaveFrameRef> refs = SaveFrameRefs(session_, frames);
  // A name that asks for another format than the type chosen is asked
  // about, never written in a format it does not name.
  SaveFormat format = Format();
  // Example: "out.pcap" with Sniffer chosen gives byName Pcap, so the question is asked. Yes
  // writes pcap, No keeps Sniffer, and Cancel writes nothing. An empty byName asks nothing.
  const std::optional<SaveFormat> byName = SaveFormatOfName(name.toStdString());
  if (byName && *byName != format) {
    const int answer = AskQuestion(QString::fromStdString(NameDisagreesQuestion(*byName, format)));
    if (answer < 0) return;
    if (answer > 0) format = *byName;
  }
  // This check comes after the name question, so a switch to Pcap made there is checked too. When
  // link.Others is nonzero, Yes switches to pcapng, No keeps pcap and Cancel abandons the save.
  if (format == SaveFormat::Pcap) {
    const PcapLinkChoice link = ChoosePcapLinkType(refs);
    if (link.Others != 0) {
      const int answer = AskQuestion(QString::fromStdString(PcapLeavesOutQuestion(link.Others)));
      if (answer < 0) return;
      if (answer > 0) format = SaveFormat::Pcapng;
    }
  }
  // From here until the write returns, reject only sets cancelRequested_ and a second Save click
  // returns at once.
  writing_ = true;
  cancelRequested_ = false;
  save_->setEnabled(false);
  // Kept at least 1 so an empty frame list still gives a valid range. Example: 250 frames give a
  // range of 0..250, advanced by the written count.
  progress_->setRange(0, std::max<int>(1, static_cast<int>(frames.size())));
  progress_->setValue(0);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Runs on the window thread. The callback receives the written count and a second count it
  // ignores, and returns false to stop the write.
  const SaveOutcome r = SaveFrames(format, session_.Input, refs, name.toStdString(),
                                   [this](uint32_t written, uint32_t) {
                                     progress_->setValue(static_cast<int>(written));
                                     // Cancel can be clicked between frames.
                                     QApplication::processEvents();
                                     return !cancelRequested_;
                                   });
  // Undone before every return below, so the override cursor stack stays balanced.
  QApplication::restoreOverrideCursor();
  writing_ = false;
  save_->setEnabled(true);
  if (!r.Ok) {
    // Stopped by a signal: the window is closing, with nothing left behind.
    if (SignalWatch::Waiting()) {
      QDialog::reject();
      return;
    }
    // Any other failure is reported and the dialog stays open for another try.
    notifier_.Message(r.Message);
    return;
  }
  // Left-out frames are reported, but the save still counts as done and the dialog closes.
  if (r.Skipped != 0) notifier_.Message(SkippedFramesNote(r.Skipped));
  accept();
}

void SaveDialog::reject() {
  // Overrides QDialog::reject, which the Cancel button, Esc and closing the window all reach.
  if (writing_) {
    // Stops after the frame being written; the file keeps what was written.
    cancelRequested_ = true;
    return;
  }
  QDialog::reject();
}

}  // namespace kestle::ui
