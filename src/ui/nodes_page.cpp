/*
 * Shows a capture's stations in a sortable node grid, with a sessions grid and a protocol chart
 * that are rebuilt whenever the selected node row changes. All three read from one shared view
 * object. StatGridModel is a thin Qt model over that view: one instance reads node rows, the other
 * session rows, and neither holds data of its own. After the view changes, the page must either
 * Reset a model (when the row count may change) or Repaint it (when only cell text or order
 * changes). NodesPage feeds header clicks, row selection and menu commands into the view, then
 * refreshes the models and chart. Pane sizes are kept as plain numbers until the first show, when
 * the splitters can take them.
 */
#include "nodes_page.h"

#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "chart_fill.h"
#include "config/settings.h"
#include "engine/session.h"
#include "frame_model.h"
#include "output/grid.h"

namespace kestle::ui {

namespace {
constexpr const char* kNoFileNotice = "No capture file is open: open one to see its stations.";
}  // namespace

// ---------------------------------------------------------------- model

int StatGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Child indexes have no rows, which keeps the model a flat table; the flag given at construction
  // picks which of the view's two lists is counted.
  return static_cast<int>(sessions_ ? view_.SessionRows() : view_.NodeRows());
}

int StatGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kStatColumns;
}

QVariant StatGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const size_t row = static_cast<size_t>(index.row());
  // The view numbers its columns from 1, so grid column 0 is view column 1; headerData and both
  // header-click handlers shift by one the same way.
  const int column = index.column() + 1;
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(sessions_ ? view_.SessionCell(row, column)
                                              : view_.NodeCell(row, column));
    case Qt::TextAlignmentRole:
      return int((StatColumnRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    case Qt::BackgroundRole:
      // Rows alternate palette colours: row 0 takes EvenRow, row 1 OddRow, row 2 EvenRow again.
      return ColourFromRgbValue(row % 2 == 0 ? palette_.EvenRow : palette_.OddRow);
    case Qt::ForegroundRole:
      return ColourFromRgbValue(palette_.Text);
    default:
      return {};
  }
}

QVariant StatGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const std::string_view h =
      sessions_ ? SessionColumnHeader(section + 1) : NodeColumnHeader(section + 1);
  return QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
}

// Nothing changes between the two calls: the view already holds the new rows, and the reset makes
// attached grids drop their cached row count and query everything again. Use this whenever the
// number of rows may have changed.
void StatGridModel::Reset() {
  beginResetModel();
  endResetModel();
}

void StatGridModel::Repaint() {
  // Reports every cell as changed while keeping the row count, which suits changes to text or
  // order only; an empty model has no cell range to report, so nothing is emitted.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kStatColumns - 1));
}

// ---------------------------------------------------------------- page

namespace {

QTableView* MakeGrid(QAbstractItemModel* model, const char* name) {
  auto* grid = new QTableView;
  grid->setObjectName(name);
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->setTextElideMode(Qt::ElideRight);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are a fixed 18 pixels; the vertical header is hidden but still sets row heights.
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setSectionsClickable(true);
  grid->horizontalHeader()->setHighlightSections(false);
  // The header is named after its grid with "dg" swapped for "hc", so "dgNodes" gives "hcNodes".
  grid->horizontalHeader()->setObjectName(QString(name).replace("dg", "hc"));
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Text 4 pixels from the cell's left or right edge, 2 from its top.
  grid->setStyleSheet("QTableView::item { padding: 2px 4px 0px 4px; }");
  return grid;
}

}  // namespace

// Both models read the same view_, built from the session, so any change made through view_
// reaches both grids after a reset or repaint.
NodesPage::NodesPage(const CaptureSession& session, Settings& settings, QWidget* parent)
    : QWidget(parent), session_(session), settings_(settings), view_(session) {
  nodeModel_ = new StatGridModel(view_, false, this);
  sessionModel_ = new StatGridModel(view_, true, this);

  nodes_ = MakeGrid(nodeModel_, "dgNodes");
  nodes_->setSelectionBehavior(QAbstractItemView::SelectRows);
  nodes_->setSelectionMode(QAbstractItemView::SingleSelection);
  nodes_->horizontalHeader()->setSortIndicatorShown(true);
  connect(nodes_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &NodesPage::NodeHeaderClicked);
  // Moving the current row by mouse or keyboard selects that node in the view; an invalid index,
  // meaning no current row, is ignored.
  connect(nodes_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& cur) {
            if (cur.isValid()) NodeRowSelected(cur.row());
          });

  sessions_ = MakeGrid(sessionModel_, "dgSessions");
  // The sessions grid shows no selection.
  sessions_->setSelectionMode(QAbstractItemView::NoSelection);
  sessions_->setFocusPolicy(Qt::NoFocus);
  connect(sessions_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &NodesPage::SessionHeaderClicked);
  connect(sessions_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { ChooseSession(index.row()); });
  sessions_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sessions_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A right-click below the last row gives row -1, which leaves the menu's action disabled;
    // ChooseSession checks the row again anyway.
    const int row = sessions_->indexAt(pos).row();
    QMenu menu(this);
    menu.setObjectName("pmSessions");
    menu.addAction("Filter Session Frames", this, [this, row] { ChooseSession(row); })
        ->setEnabled(row >= 0);
    menu.exec(sessions_->viewport()->mapToGlobal(pos));
  });

  sessionsPanel_ = new QWidget;
  auto* sessionsLayout = new QVBoxLayout(sessionsPanel_);
  sessionsLayout->setContentsMargins(0, 0, 0, 0);
  sessionsLayout->setSpacing(0);
  auto* caption = new QLabel("Sessions");
  caption->setObjectName("lblSessions");
  caption->setAlignment(Qt::AlignCenter);
  caption->setFrameShape(QFrame::Panel);
  caption->setFrameShadow(QFrame::Raised);
  caption->setMargin(2);
  sessionsLayout->addWidget(caption);
  sessionsLayout->addWidget(sessions_);

  chart_ = new QChart;
  chart_->setObjectName("chProts");
  chart_->setTitle("Protocol Distribution");
  chart_->setAnimationOptions(QChart::NoAnimation);
  chart_->legend()->setVisible(false);
  QFont small = chart_->legend()->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  chart_->legend()->setFont(small);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  chartView_ = new QChartView(chart_);
  chartView_->setRenderHint(QPainter::Antialiasing);
  chartView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(chartView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    menu.setObjectName("pmNodeGraph");
    FillChartMenu(&menu);
    menu.exec(chartView_->mapToGlobal(pos));
  });

  lower_ = new QSplitter(Qt::Horizontal);
  lower_->addWidget(sessionsPanel_);
  lower_->addWidget(chartView_);
  // Extra width goes to the chart rather than the sessions panel, and neither pane can be dragged
  // down to nothing.
  lower_->setStretchFactor(0, 0);
  lower_->setStretchFactor(1, 1);
  lower_->setChildrenCollapsible(false);
  // Dragging the divider changes the sessions grid's width, so column widths are worked out again.
  connect(lower_, &QSplitter::splitterMoved, this, [this] { LayOutColumns(); });

  vertical_ = new QSplitter(Qt::Vertical);
  vertical_->addWidget(nodes_);
  vertical_->addWidget(lower_);
  vertical_->setStretchFactor(0, 1);
  // Extra height goes to the node grid; the lower panel keeps its size.
  vertical_->setStretchFactor(1, 0);
  vertical_->setChildrenCollapsible(false);

  notice_ = new QLabel(kNoFileNotice);
  notice_->setObjectName("lblNoFile");
  notice_->setMargin(6);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(notice_);
  layout->addWidget(vertical_);
  // Sets the sort arrow and draws the chart once so the page is complete before any file is shown.
  UpdateSortMark();
  RebuildChart();
}

void NodesPage::SetPalette(const ViewPalette& p) {
  nodeModel_->SetPalette(p);
  sessionModel_->SetPalette(p);
  // Grid colours follow every palette, but the chart theme changes only when darkness flips,
  // because a new theme recolours every series and needs a rebuild.
  if (p.Dark == dark_) return;
  dark_ = p.Dark;
  // A theme gives every series its colours again: draw the chart anew.
  chart_->setTheme(p.Dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  RebuildChart();
}

void NodesPage::ShowNodes() {
  notice_->setVisible(!session_.FileOpen());
  // The view takes the new data first, because the model resets make the grids read their rows
  // from it.
  view_.Show();
  nodeModel_->Reset();
  sessionModel_->Reset();
  UpdateSortMark();
  LayOutColumns();
  SelectGridRow(0);
  RebuildChart();
}

void NodesPage::Clear() {
  notice_->setVisible(!session_.FileOpen());
  view_.Clear();
  nodeModel_->Reset();
  sessionModel_->Reset();
  UpdateSortMark();
  // The chart is emptied outright instead of being rebuilt from the cleared view.
  ClearChart(chart_);
}

// New names change cell text only, never the rows, so a repaint is enough.
void NodesPage::RefreshNames() { nodeModel_->Repaint(); }

void NodesPage::ChooseSession(int row) {
  if (row < 0 || static_cast<size_t>(row) >= view_.SessionRows()) return;
  // The station is the node row the view has selected; the partner comes from the clicked session
  // row.
  const uint32_t station = view_.PairAt(static_cast<size_t>(view_.SelectedRow()));
  emit SessionChosen(station, view_.SessionAt(static_cast<size_t>(row)).Partner);
}

void NodesPage::SelectGridRow(int row) {
  if (row < 0 || row >= nodeModel_->rowCount()) return;
  // Signals are blocked so this programmatic selection does not reach NodeRowSelected, leaving the
  // view's own selected row untouched. An out-of-range row, such as 0 on an empty grid, does
  // nothing.
  QSignalBlocker block(nodes_->selectionModel());
  nodes_->selectionModel()->setCurrentIndex(
      nodeModel_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  nodes_->viewport()->update();
}

void NodesPage::NodeHeaderClicked(int section) {
  view_.ClickNodeHeader(section + 1);
  UpdateSortMark();
  // Sorting reorders node rows without changing their count, so a repaint suffices; then the
  // sessions grid and chart are rebuilt for the view's selected row.
  nodeModel_->Repaint();
  SessionsChanged();
}

void NodesPage::SessionHeaderClicked(int section) {
  view_.ClickSessionHeader(section + 1);
  // Sorting sessions only affects that grid, so the chart is left as it is.
  sessionModel_->Reset();
}

void NodesPage::NodeRowSelected(int row) {
  view_.SelectRow(row);
  SessionsChanged();
}

void NodesPage::SessionsChanged() {
  sessionModel_->Reset();
  RebuildChart();
}

void NodesPage::UpdateSortMark() {
  const int mode = view_.NodeSortMode();
  // The sort mode packs column and direction together; the column it gives is 1-based like the
  // view's, hence the -1 for the header section.
  nodes_->horizontalHeader()->setSortIndicator(StatSortColumn(mode) - 1, StatSortDescending(mode)
                                                                             ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder);
}

void NodesPage::RebuildChart() {
  // Series type 1 draws a pie, and any other value draws bars, which matches how FillChartMenu
  // checks its entries.
  if (settings_.NodeSeriesType == 1)
    ShowPie(chart_, view_.ProtocolPoints());
  else
    // The legend names the bars of this small chart.
    ShowBars(chart_, view_.ProtocolPoints(), QString(), QString(), /*marks=*/false);
}

void NodesPage::SetSeriesType(int type) {
  settings_.NodeSeriesType = static_cast<uint16_t>(type);
  // view_ is rebuilt before SessionsChanged resets the sessions grid and redraws the chart from
  // it.
  view_.Rebuild();
  SessionsChanged();
}

void NodesPage::FillChartMenu(QMenu* menu) {
  QAction* pie = menu->addAction("Pie Chart", this, [this] { SetSeriesType(1); });
  QAction* bar = menu->addAction("Bar Graph", this, [this] { SetSeriesType(2); });
  pie->setCheckable(true);
  bar->setCheckable(true);
  pie->setChecked(settings_.NodeSeriesType == 1);
  bar->setChecked(settings_.NodeSeriesType != 1);
}

void NodesPage::LayOutColumns() {
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (QTableView* grid : {nodes_, sessions_}) {
    // The texts with the cells' padding (4 pixels each side) and a margin.
    const QFontMetrics fm(grid->font());
    // Each address column's least width is its sample text plus 8 pixels of padding and a 6-pixel
    // margin, so a 100-pixel sample needs 114.
    auto need = [&](const char* sample) { return fm.horizontalAdvance(sample) + 8 + 6; };
    const StatAddressWidths least{need(kMacSample), need("255.255.255.255"), need(kIPv6Sample)};
    // Widths are shared out from the grid's own width, leaving room for a scrollbar and for grid
    // lines (1 pixel when shown, 0 otherwise).
    const auto widths = StatColumnWidths(grid->width(), scrollBar, grid->showGrid() ? 1 : 0, least);
    for (int c = 0; c < kStatColumns; ++c) grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
  }
}

int NodesPage::LowerPanelHeight() const {
  // Before the first show the splitters have no real sizes, so the stored values are returned;
  // after it, the live ones.
  return laidOut_ && vertical_->sizes().size() == 2 ? vertical_->sizes()[1] : lowerHeight_;
}

int NodesPage::SessionsWidth() const {
  return laidOut_ && lower_->sizes().size() == 2 ? lower_->sizes()[0] : sessionsWidth_;
}

void NodesPage::SetPaneSizes(int lowerHeight, int sessionsWidth) {
  lowerHeight_ = lowerHeight;
  sessionsWidth_ = sessionsWidth;
  // Before the first show the values are only stored; showEvent applies them then.
  if (laidOut_) ApplyPaneSizes();
}

void NodesPage::ApplyPaneSizes() {
  // Sizes from another screen setup stay inside the page.
  const int total = std::max(vertical_->height(), 100);
  // Each pane keeps at least 60 pixels: with a height of 500 and a stored 900, the lower panel
  // gets 440 and the nodes 60. At the 100-pixel floor, the lower panel gets 60 and the nodes 40.
  const int lower = std::clamp(lowerHeight_, 60, std::max(60, total - 60));
  vertical_->setSizes({total - lower, lower});
  const int width = std::max(lower_->width(), 100);
  // Widths follow the same rule: the sessions panel and the chart each keep at least 60 pixels.
  const int sessions = std::clamp(sessionsWidth_, 60, std::max(60, width - 60));
  lower_->setSizes({sessions, width - sessions});
}

void NodesPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show applies the stored sizes, so later shows keep dividers the user has
  // dragged.
  if (!laidOut_) {
    laidOut_ = true;
    ApplyPaneSizes();
  }
  // Deferred to the next event-loop pass so that the grids already have their laid-out widths.
  QTimer::singleShot(0, this, [this] { LayOutColumns(); });
}

void NodesPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A window narrower than the sessions panel leaves it two thirds of its width.
  if (laidOut_ && lower_->sizes().size() == 2 && window()->width() < lower_->sizes()[0]) {
    // For example, with the window 600 wide and the sessions panel 700, the panel gets 400 and the
    // chart gets the rest, never less than 0.
    const int w = window()->width() / 3 * 2;
    lower_->setSizes({w, std::max(0, lower_->width() - w)});
  }
  QTimer::singleShot(0, this, [this] { LayOutColumns(); });
}

}  // namespace kestle::ui
