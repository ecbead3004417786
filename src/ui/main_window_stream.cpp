// The main window's filter bar and Follow Stream commands. The expression
// language, the combination with the filter dialog and the stream's
// reassembly are the core's (query/display_filter.h, output/filter_bar.h,
// output/follow_stream.h); these handlers run them and show the result.
#include <QAction>
#include <QMenu>
#include <QTableView>

#include "config/environment.h"
#include "decode/protocol_ids.h"
#include "filter_bar.h"
#include "filter_dialog.h"
#include "follow_window.h"
#include "main_window.h"
#include "output/filter_bar.h"
#include "output/follow_stream.h"

namespace kestle::ui {

namespace {

bool StackHolds(const CaptureSession& s, uint32_t frame, uint16_t protocol) {
  if (frame < 1 || frame > s.FrameCount) return false;
  uint32_t path = s.FrameTable[frame].Protocol;
  for (int guard = 0; path != 0 && path < s.Paths.Paths.size() && guard < 256; ++guard) {
    if (s.Paths[path].Protocol == protocol) return true;
    // Each path's parent must be lower than the path itself, so the walk only moves toward the
    // root and always ends; path 0, an index outside Paths or 256 steps also end it.
    if (s.Paths[path].Parent >= path) break;
    path = s.Paths[path].Parent;
  }
  return false;
}

}  // namespace

QWidget* MainWindow::BuildFilterBar() {
  filterBar_ = new FilterBar(env_.Protocols, ini_);
  connect(filterBar_, &FilterBar::applied, this, &MainWindow::ApplyFilterBar);
  return filterBar_;
}

// Nothing changes on a parse error or an empty result: the notifier gets a message and the
// previous filter, bar expression and shown set stay in force.
void MainWindow::ApplyFilterBar(const QString& text) {
  if (Busy("Filtering") || !session_->FileOpen() || !gridReady_) return;
  std::optional<FilterExpression> expression;
  // Blank text leaves the expression empty, so only the filter dialog's choice in force is
  // applied.
  if (!BlankFilterText(text.toStdString())) {
    FilterError error;
    expression = FilterExpression::Parse(text.toStdString(), env_.Protocols, error);
    if (!expression) {
      notifier_.Message(error.Message);
      return;
    }
  }
  const FilterChoice* dialog = filterDialog_->ChoiceInForce();
  const FilterOutcome r =
      ApplyDialogAndExpression(*session_, dialog, expression ? &*expression : nullptr);
  if (!r.Applied) {
    notifier_.Message(kNoFramesSelected);
    return;
  }
  // The bar's expression is replaced only once the combined filter has selected frames.
  barExpression_ = std::move(expression);
  if (barExpression_) filterBar_->Remember(text);
  // The dialog's next OK keeps the bar's expression.
  filterDialog_->Also = {};
  if (barExpression_) {
    // The lambda holds the bound filter through a shared pointer, so the filter lives as long as
    // the dialog's Also does.
    auto bound = std::make_shared<BoundFilter>(*barExpression_, *session_);
    filterDialog_->Also = [bound](uint32_t n) { return bound->Matches(n); };
  }
  // The filter counts as active when the dialog or the bar contributes a choice.
  filterState_.Active = dialog || barExpression_;
  ShownSetChanged(r.Shown);
}

void MainWindow::AddStreamCommands(QMenu* search) {
  search->addSeparator();
  struct Def {
    const char* name;
    const char* caption;
    Qt::Key key;
    bool tcp;
  };
  for (const Def& d : {Def{"FollowTCP", "Follow TCP Stream", Qt::Key_T, true},
                       Def{"FollowUDP", "Follow UDP Stream", Qt::Key_U, false}}) {
    auto* a = new QAction(d.caption, this);
    a->setObjectName(d.name);
    // Ctrl+Alt+Shift with T or U; added to the window with a window-wide context, the key works
    // without the menu being open.
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | d.key));
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    // Registered so that Command("FollowTCP") and Command("FollowUDP") find them.
    commands_.insert(d.name, a);
    const bool tcp = d.tcp;
    connect(a, &QAction::triggered, this, [this, tcp] { FollowStream(tcp); });
    search->addAction(a);
  }
}

void MainWindow::AddStreamMenuItems(QMenu* menu) {
  // Frame 0 makes StackHolds false, so both items are disabled until the grid is ready.
  const uint32_t frame = gridReady_ ? session_->SelectedFrame : 0;
  menu->addSeparator();
  menu->addAction("Follow TCP Stream", this, [this] { FollowStream(true); })
      ->setEnabled(StackHolds(*session_, frame, ProtoTCP));
  menu->addAction("Follow UDP Stream", this, [this] { FollowStream(false); })
      ->setEnabled(StackHolds(*session_, frame, ProtoUDP));
}

void MainWindow::FollowStream(bool tcp) {
  if (Busy("Following") || !session_->FileOpen() || !gridReady_) return;
  const uint32_t frame = session_->SelectedFrame;
  FollowedStream stream;
  std::string error;
  const bool ok = kestle::FollowStream(*session_, tcp ? StreamTransport::Tcp : StreamTransport::Udp,
                                       frame, stream, error);
  if (!ok) {
    notifier_.Message(error);
    return;
  }
  // Each successful follow opens another window; followWindow_ tracks only the newest, and
  // LastFollowWindow gives nullptr once that one is destroyed.
  auto* w = new FollowWindow(std::move(stream), notifier_, this);
  connect(w, &FollowWindow::filterRequested, this, [this](const QString& text) {
    // A filter requested from the window is put in the bar and applied as if typed there.
    filterBar_->SetText(text);
    ApplyFilterBar(text);
  });
  followWindow_ = w;
  w->show();
}

FollowWindow* MainWindow::LastFollowWindow() const { return followWindow_.data(); }

}  // namespace kestle::ui
