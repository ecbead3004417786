/*
 * A read-only Qt table model over the session's visible frames that holds only a reference to the
 * session. Rows are the visible frame count and columns are the characters of the ColumnSel
 * setting. Cell text and row colours are fetched on demand, so the model stores no rows. Callers
 * use Reset after the frames or the columns change, and Repaint or SetPalette when only the
 * appearance changes. Colours pass between the engine and Qt as packed 32-bit values with red in
 * the low byte.
 */
#include "frame_model.h"

#include <QColor>

#include "config/environment.h"
#include "engine/session.h"
#include "output/grid.h"

namespace kestle::ui {

QColor ColourFromRgbValue(uint32_t bgr) {
  // Red is bits 0 to 7, green bits 8 to 15 and blue bits 16 to 23, and the top byte is ignored;
  // for example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

uint32_t RgbValueFromColour(const QColor& c) {
  // The inverse of ColourFromRgbValue; alpha is dropped and the top byte stays 0.
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

FrameTableModel::FrameTableModel(const CaptureSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

int FrameTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: child indexes have no rows, and neither does the model while no file is open.
  if (parent.isValid() || !session_.FileOpen()) return 0;
  // A view cannot hold more than INT_MAX rows; MaxPackets keeps loads far below.
  return static_cast<int>(std::min<uint32_t>(session_.VisibleCount, INT32_MAX));
}

int FrameTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(session_.Env.settings.ColumnSel.size());
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const std::string& cols = session_.Env.settings.ColumnSel;
  const auto row = static_cast<uint32_t>(index.row());
  const auto col = static_cast<size_t>(index.column());
  // Guards against a column index beyond the current ColumnSel, for example when the column set
  // shrinks before Reset.
  if (col >= cols.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(GetGridCell(session_, row, col));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (ColumnRightAligned(cols[col]) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
      // Background and text colours come from the same GridRowColours call, using the palette set
      // by SetPalette.
      return ColourFromRgbValue(GridRowColours(session_, row, palette_).Background);
    case Qt::ForegroundRole:
      return ColourFromRgbValue(GridRowColours(session_, row, palette_).Text);
    default:
      return {};
  }
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const std::string& cols = session_.Env.settings.ColumnSel;
  if (section < 0 || static_cast<size_t>(section) >= cols.size()) return {};
  return QString::fromUtf8(ColumnHeader(cols[section]).data(),
                           static_cast<qsizetype>(ColumnHeader(cols[section]).size()));
}

void FrameTableModel::Reset() {
  // The empty begin/end pair makes views query the counts and data again after the session
  // changes.
  beginResetModel();
  endResetModel();
}

void FrameTableModel::SetPalette(const ViewPalette& p) {
  palette_ = p;
  Repaint();
}

void FrameTableModel::Repaint() {
  // dataChanged is skipped for an empty table, where index(rowCount() - 1, ...) would be invalid;
  // the header change is still sent.
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

}  // namespace kestle::ui
