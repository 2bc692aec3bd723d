// A flat table of value records shown in a QTreeView: one row per record, in
// the order given. The model holds the only copy of the list it shows, and
// every change of the list goes through it, so the views are never out of
// step with the list. The stack and breakpoints windows use it.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QMenu;
class QTreeView;
class QWidget;

template <typename Record>
class TRecordListModel : public QAbstractTableModel {
 public:
  // The value of one cell for a role; an empty QVariant for none.
  using TCellFn = std::function<QVariant(const Record& record, int column, int role)>;

  TRecordListModel(QStringList headers, TCellFn cell, QObject* parent)
      : QAbstractTableModel(parent), headers_(std::move(headers)), cell_(std::move(cell)) {}

  void Reset(const std::vector<Record>& records) {
    beginResetModel();
    rows_ = records;
    endResetModel();
  }
  void SetRow(int row, const Record& record) {
    rows_[static_cast<size_t>(row)] = record;
    emit dataChanged(index(row, 0), index(row, static_cast<int>(headers_.size()) - 1));
  }
  const Record& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  const std::vector<Record>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    return cell_(Row(index.row()), index.column(), role);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headers_.value(section);
  }

 private:
  QStringList headers_;
  TCellFn cell_;
  std::vector<Record> rows_;
};

// A view named "tree" over the model: whole-row selection, no
// sorting, no editing, movable and resizable columns of the given widths
// (the columns after them keep the default width), each at least as wide as
// its caption; a cell whose text is cut shows it whole as its tooltip. The menu opens on a
// right-click, after onPopup has set its items' states.
QTreeView* NewRecordListView(QWidget* parent, QAbstractItemModel* model, const std::vector<int>& widths,
                             QMenu* menu, std::function<void()> onPopup);

// Widens column to the room the view's other columns leave whenever the view
// is resized, never below the width it has now, for as long as the columns
// are as this set them: once the user (or a saved layout) has changed them,
// their widths are left alone.
void FillRoomLeft(QTreeView& view, int column);
