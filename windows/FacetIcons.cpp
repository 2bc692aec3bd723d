/*
 * Paints the facet icons and keeps them for reuse. FacetIcon answers a default TFacets with a null
 * icon and looks anything else up in a static map, so that only a combination not seen before
 * reaches Draw. Draw makes either the return arrow alone or the shape for the visibility with at
 * most one letter on top. It paints on a QPixmap, so calls belong on the GUI thread.
 */
#include "windows/FacetIcons.h"

#include <map>
#include <tuple>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 12;

void DrawShape(QPainter& p, TVisibility visibility) {
  // Spans 2.5 to 9.5 and so is centred on 6, half of kSize; the diamond's corners at 1.5 and 10.5
  // share that centre. These coordinates do not follow kSize.
  const QRectF box(2.5, 2.5, 7, 7);
  switch (visibility) {
    case TVisibility::Public:
      p.setBrush(QColor(0x2e, 0x9e, 0x3e));
      p.drawEllipse(box);
      break;
    case TVisibility::Protected: {
      QPainterPath diamond;
      diamond.moveTo(6, 1.5);
      diamond.lineTo(10.5, 6);
      diamond.lineTo(6, 10.5);
      diamond.lineTo(1.5, 6);
      diamond.closeSubpath();
      p.setBrush(QColor(0xe0, 0x9a, 0x10));
      p.drawPath(diamond);
      break;
    }
    case TVisibility::Private:
      p.setBrush(QColor(0xc8, 0x2a, 0x2a));
      p.drawRect(box);
      break;
    case TVisibility::None: break;
  }
}

void DrawLetter(QPainter& p, QChar letter, const QColor& colour) {
  QFont font = p.font();
  font.setPixelSize(8);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRectF(4, 3, 8, 9), Qt::AlignRight | Qt::AlignBottom, QString(letter));
}

void DrawReturnArrow(QPainter& p) {
  QPen pen(QColor(0x30, 0x60, 0xc0), 1.5);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(10, 2);
  path.lineTo(10, 7);
  path.lineTo(3, 7);
  p.drawPath(path);
  p.drawLine(QPointF(3, 7), QPointF(5.5, 4.5));
  p.drawLine(QPointF(3, 7), QPointF(5.5, 9.5));
}

QIcon Draw(const TFacets& f) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (f.return_value) {
    DrawReturnArrow(p);
  } else {
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.8));
    DrawShape(p, f.visibility);
    // Static wins over constant. Without a visibility no shape lies beneath, so the S is black
    // instead of white.
    if (f.is_static) DrawLetter(p, QLatin1Char('S'), f.visibility == TVisibility::None ? Qt::black : Qt::white);
    else if (f.constant) DrawLetter(p, QLatin1Char('C'), QColor(0x30, 0x60, 0xc0));
  }
  p.end();
  return QIcon(pixmap);
}

}  // namespace

QIcon FacetIcon(const TFacets& facets) {
  if (facets == TFacets()) return {};
  // A tree asks for the icon of every row it paints; there are few kinds.
  static std::map<std::tuple<int, bool, bool, bool>, QIcon> made;
  // A field that changes the picture must be in the key, or two kinds would share whichever icon
  // was drawn first.
  const auto key = std::make_tuple(static_cast<int>(facets.visibility), facets.is_static, facets.constant,
                                   facets.return_value);
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, Draw(facets)).first;
  return it->second;
}
