// Cell texts that are never lost to a narrow column: a cell whose text does
// not fit shows the whole text as its tooltip, and columns start wide enough
// for their header and for the texts they are known to hold.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QHeaderView;

class TCellTextDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The text the cell shows at its place in view, cut as it is drawn.
  QString ShownText(const QAbstractItemView& view, const QModelIndex& index) const;

  // Whether the cell's text is cut at its place in view: wider than the
  // room the style leaves it beside its icon.
  bool IsCut(const QAbstractItemView& view, const QModelIndex& index) const;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 protected:
  // The option a cell of view is drawn with.
  QStyleOptionViewItem CellOption(const QAbstractItemView& view, const QModelIndex& index) const;
  // The room the style leaves a cell's text.
  static int TextRoom(const QAbstractItemView& view, const QStyleOptionViewItem& option);
};

// Cuts a file path (with or without ":LINE" after it) to width, keeping its file name and
// line whole and cutting the directories in their middle; a name too long
// for the width loses its start.
QString ElidePathKeepingName(const QString& text, const QFontMetrics& metrics, int width);

// Cells that hold a path, with or without a line: cut as
// ElidePathKeepingName cuts them.
class TPathCellDelegate : public TCellTextDelegate {
  Q_OBJECT

 public:
  using TCellTextDelegate::TCellTextDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Longer tooltips are cut here: a value may be megabytes long, and the
// inspector shows it whole.
inline constexpr int MaxCellToolTip = 4000;

// The width a cell of view needs to show text whole, with an icon before it
// when withIcon.
int CellWidthFor(const QAbstractItemView& view, const QString& text, bool withIcon);

// Widens every section of header that is narrower than its caption needs.
void FitHeaderCaptions(QHeaderView& header);
// Widens one column of view to hold each of texts whole (in a tree's first
// column, on a top row after its expand mark).
void FitColumnTexts(QAbstractItemView& view, QHeaderView& header, int column, const QStringList& texts,
                    bool withIcon);

// The widths of header's sections, by their column.
QList<int> SectionWidths(const QHeaderView& header);
// Puts back state, saved from header when its sections had started with the
// widths startedWith: a section still at the width it started with then
// takes the width it starts with now, so that a start widened since reaches
// a layout saved before; a width the user set stays as saved. False when
// state is not one of header's.
bool RestoreColumns(QHeaderView& header, const QByteArray& state, const QList<int>& startedWith);
