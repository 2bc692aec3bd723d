/*
 * Measures and cuts the texts of item view cells, and sizes header sections to suit. The delegate
 * rebuilds the style option that a cell is drawn with and compares the text with the room the
 * style leaves, which decides both the shown text and whether a tooltip appears. The path delegate
 * shortens the text while the option is being filled, so drawing and ShownText agree. The free
 * functions at the end widen columns and carry new starting widths into a restored layout.
 */
#include "windows/CellTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>

// The rectangle, font and widget are set before initStyleOption because TPathCellDelegate's
// override measures with them. The call is virtual, so the option holds the text as the subclass
// shows it.
QStyleOptionViewItem TCellTextDelegate::CellOption(const QAbstractItemView& view, const QModelIndex& index) const {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.widget = &view;
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.decorationSize = view.iconSize();
  option.textElideMode = view.textElideMode();
  option.rect = view.visualRect(index);
  initStyleOption(&option, index);
  return option;
}

// Qt's common style insets item text by the focus frame margin plus one pixel on both sides. With
// a text rectangle of 100 and a margin metric of 2, the room is 100 - 2 * 3 = 94.
int TCellTextDelegate::TextRoom(const QAbstractItemView& view, const QStyleOptionViewItem& option) {
  QStyle* style = view.style();
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return text.width() - 2 * margin;
}

QString TCellTextDelegate::ShownText(const QAbstractItemView& view, const QModelIndex& index) const {
  const QStyleOptionViewItem option = CellOption(view, index);
  // The base delegate's displayText turns line feeds into line separators, so this cuts at the
  // value's first line break.
  const QString first = option.text.section(QChar::LineSeparator, 0, 0);
  return option.fontMetrics.elidedText(first, option.textElideMode, TextRoom(view, option));
}

bool TCellTextDelegate::IsCut(const QAbstractItemView& view, const QModelIndex& index) const {
  // Measured on the whole text, whatever a subclass shows of it.
  const QString whole = displayText(index.data(Qt::DisplayRole), view.locale());
  // An empty text has nothing to show in a tooltip, however narrow the cell is.
  if (whole.isEmpty()) return false;
  const QStyleOptionViewItem option = CellOption(view, index);
  // Only the first line of a value with line breaks is drawn.
  return whole.contains(QChar::LineSeparator) || option.fontMetrics.horizontalAdvance(whole) > TextRoom(view, option);
}

// The tail starts at the last slash, and the directories get what it leaves. At 7 pixels a
// character and width 140, "/home/user/project/a.php:12" needs 189; the tail "/a.php:12" takes 63,
// so the head is cut to 77. Without a slash, or with no room for a head, the whole text is cut
// from the left.
QString ElidePathKeepingName(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype slash = text.lastIndexOf(u'/');
  const QString tail = slash >= 0 ? text.mid(slash) : text;
  const int room = width - metrics.horizontalAdvance(tail);
  const QString head = room > 0 ? metrics.elidedText(text.left(slash), Qt::ElideMiddle, room) : QString();
  if (slash < 0 || head.isEmpty()) return metrics.elidedText(text, Qt::ElideLeft, width);
  return head + tail;
}

void TPathCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  TCellTextDelegate::initStyleOption(option, index);
  const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
  // Without a view there is no room to measure, so the text stays whole.
  if (view == nullptr) return;
  option->text = ElidePathKeepingName(option->text, option->fontMetrics, TextRoom(*view, *option));
  // The text already fits; the style must not cut it a second time and lose the file name.
  option->textElideMode = Qt::ElideNone;
}

bool TCellTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  // A tooltip that the model supplies takes precedence over the cell's own text.
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip ||
      index.data(Qt::ToolTipRole).isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  if (!IsCut(*view, index)) {
    // Removes a tooltip still open from a cell visited before.
    QToolTip::hideText();
    event->ignore();
    return false;
  }
  QString text = index.data(Qt::DisplayRole).toString().remove(u'\r');
  // A text of exactly 4000 characters stays whole; a longer one becomes 4000 characters and an
  // ellipsis.
  if (text.size() > MaxCellToolTip) text = text.left(MaxCellToolTip) + QChar(0x2026);
  // As plain text: a value's own angle brackets are no markup.
  QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), view,
                     view->visualRect(index));
  return true;
}

// Asks the style for the size of a made-up cell, so no model index is needed and the style's own
// margins are counted.
int CellWidthFor(const QAbstractItemView& view, const QString& text, bool withIcon) {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.text = text;
  option.features = QStyleOptionViewItem::HasDisplay;
  if (withIcon) {
    option.features |= QStyleOptionViewItem::HasDecoration;
    // A view without an icon size of its own draws icons at the style's
    // small size.
    const int small = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(small, small);
  }
  return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}

void FitHeaderCaptions(QHeaderView& header) {
  for (int i = 0; i < header.count(); ++i)
    if (header.sectionSize(i) < header.sectionSizeHint(i)) header.resizeSection(i, header.sectionSizeHint(i));
}

void FitColumnTexts(QAbstractItemView& view, QHeaderView& header, int column, const QStringList& texts,
                    bool withIcon) {
  // A tree draws its first column's top rows after the room of their
  // expand marks.
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  const int indent = tree != nullptr && tree->rootIsDecorated() && header.visualIndex(column) == 0 ? tree->indentation() : 0;
  // Starting from the present width means the column is never narrowed: at 80 wide, a text needing
  // 75 after an indent of 20 gives 95, and an empty list changes nothing.
  int width = header.sectionSize(column);
  for (const QString& text : texts) width = std::max(width, indent + CellWidthFor(view, text, withIcon));
  header.resizeSection(column, width);
}

QList<int> SectionWidths(const QHeaderView& header) {
  QList<int> widths;
  for (int i = 0; i < header.count(); ++i) widths.push_back(header.sectionSize(i));
  return widths;
}

// With a start of 80 then and 120 now, a section saved at 80 becomes 120, while one saved at 200
// stays at 200.
bool RestoreColumns(QHeaderView& header, const QByteArray& state, const QList<int>& startedWith) {
  // Must be read before restoreState, which overwrites the present widths.
  const QList<int> startsNow = SectionWidths(header);
  if (!header.restoreState(state)) return false;
  // The last section's width follows the view's when it stretches.
  const int stretched = header.stretchLastSection() ? header.logicalIndex(header.count() - 1) : -1;
  // The lists may differ in length when the number of columns has changed, so only sections
  // present in both are compared.
  for (int i = 0; i < header.count() && i < startsNow.size() && i < startedWith.size(); ++i)
    if (i != stretched && header.sectionSize(i) == startedWith[i]) header.resizeSection(i, startsNow[i]);
  return true;
}
