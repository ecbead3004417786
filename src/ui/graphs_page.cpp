/*
 * A page with a graph selector and a chart view that draws one of the session's graphs. The
 * selector lists kinds 1 to kGraphKindCount in order, so Kind is the combo index plus one. Picking
 * an entry reruns DrawGraph, which computes the series and hands it to ShowLine or ShowBars. A
 * notice label shows while no file is open. SetDark switches the chart theme and redraws if a file
 * is open, and Clear empties the chart.
 */
#include "graphs_page.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "chart_fill.h"
#include "engine/session.h"
#include "stats/graphs.h"

namespace kestle::ui {

GraphsPage::GraphsPage(const CaptureSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  selector_ = new QComboBox;
  selector_->setObjectName("cbGraph");
  for (int kind = 1; kind <= kGraphKindCount; ++kind) {
    const std::string_view name = GraphEntryName(kind);
    selector_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  selector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(selector_, &QComboBox::currentIndexChanged, this, [this] { DrawGraph(); });

  chart_ = new QChart;
  chart_->setObjectName("Chart1");
  chart_->setAnimationOptions(QChart::NoAnimation);
  chart_->legend()->setVisible(false);
  chartView_ = new QChartView(chart_);
  chartView_->setRenderHint(QPainter::Antialiasing);

  auto* top = new QHBoxLayout;
  auto* label = new QLabel("Select Graph:");
  label->setBuddy(selector_);
  top->addWidget(label);
  top->addWidget(selector_);
  top->addStretch(1);
  notice_ = new QLabel("No capture file is open: open one to draw its graphs.");
  notice_->setObjectName("lblNoFile");
  notice_->setMargin(2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(notice_);
  layout->addLayout(top);
  layout->addWidget(chartView_, 1);
}

int GraphsPage::Kind() const { return selector_->currentIndex() + 1; }

void GraphsPage::DrawGraph() {
  notice_->setVisible(!session_.FileOpen());
  const GraphSeries g = ComputeGraph(session_, Kind());
  chart_->setTitle(QString::fromStdString(g.Title));
  const QString bottom = QString::fromStdString(g.BottomTitle);
  const QString left = QString::fromStdString(g.LeftTitle);
  if (g.Line)
    ShowLine(chart_, g.Points, bottom, left);
  else
    ShowBars(chart_, g.Points, bottom, left);
}

void GraphsPage::SetDark(bool dark) {
  // Returns early when the theme already matches, so no redraw happens.
  if (dark == dark_) return;
  dark_ = dark;
  chart_->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  // Redrawn only with a file open; without one, the chart stays empty under the new theme.
  if (session_.FileOpen()) DrawGraph();
}

void GraphsPage::Clear() {
  notice_->setVisible(!session_.FileOpen());
  ClearChart(chart_);
  // The legend is hidden again after clearing, as the constructor leaves it.
  chart_->legend()->setVisible(false);
}

}  // namespace kestle::ui
