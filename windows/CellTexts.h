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

// Cuts a file path with ":LINE" after it to width, keeping its file name and
// line whole and cutting the directories in their middle; a name too long
// for the width loses its start.
QString ElidePathKeepingName(const QString& text, const QFontMetrics& metrics, int width);

// Cells that hold a path and a line: cut as ElidePathKeepingName cuts them.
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
// Widens one column of view to hold each of texts whole.
void FitColumnTexts(QAbstractItemView& view, QHeaderView& header, int column, const QStringList& texts,
                    bool withIcon);
