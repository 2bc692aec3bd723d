/*
 * Paints the toolbar pictures as vector shapes on a 16x16 pixmap, so no image files are needed.
 * ToolbarIcon picks the colours and has the same shape painted twice, once in colour and once in
 * grey, for the two modes of one icon.
 */
#include "debugger/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

struct TInk {
  QColor arrow;  // the movement
  QColor mark;   // the line or point it moves to
};

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
  p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  // Runs from the tip back to the tail, so both barbs start at the tip. For an arrow from (8, 1.5)
  // to (8, 10.5) the angle is 90, and the barbs leave (8, 10.5) at 125 and 55 degrees.
  const QLineF l(to, from);
  QLineF a = l;
  a.setLength(4.5);
  a.setAngle(l.angle() + 35);
  QLineF b = l;
  b.setLength(4.5);
  b.setAngle(l.angle() - 35);
  p.drawLine(a);
  p.drawLine(b);
}

void Draw(QPainter& p, TToolbarPicture picture, const TInk& ink) {
  p.setRenderHint(QPainter::Antialiasing);
  const QPen bar(ink.mark, 2.0, Qt::SolidLine, Qt::FlatCap);
  // There is no default: a picture without a case here comes out fully transparent.
  switch (picture) {
    case TToolbarPicture::StepInto:
      Arrow(p, {8, 1.5}, {8, 10.5}, ink.arrow);
      // Set after Arrow, which leaves its own pen on the painter.
      p.setPen(bar);
      p.drawLine(QPointF(3, 14), QPointF(13, 14));
      break;
    case TToolbarPicture::StepOver: {
      p.setPen(QPen(ink.arrow, 2.0, Qt::SolidLine, Qt::RoundCap));
      QPainterPath arc;
      arc.moveTo(2.5, 9);
      arc.cubicTo(3, 1.5, 13, 1.5, 13, 8);
      p.drawPath(arc);
      // Overlaps the end of the arc at (13, 8), to give the curve its head.
      Arrow(p, {13, 6}, {13, 9.5}, ink.arrow);
      p.setPen(bar);
      p.drawLine(QPointF(2, 14), QPointF(14, 14));
      break;
    }
    case TToolbarPicture::StepOut:
      Arrow(p, {8, 12.5}, {8, 2.5}, ink.arrow);
      p.setPen(bar);
      p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
      break;
    case TToolbarPicture::RunTo:
      Arrow(p, {1.5, 8}, {10.5, 8}, ink.arrow);
      p.setPen(bar);
      p.drawLine(QPointF(13.5, 2), QPointF(13.5, 14));
      break;
    case TToolbarPicture::Run: {
      QPainterPath t;
      t.moveTo(4, 2);
      t.lineTo(14, 8);
      t.lineTo(4, 14);
      t.closeSubpath();
      p.fillPath(t, ink.arrow);
      break;
    }
    case TToolbarPicture::Stop:
      p.fillRect(QRectF(3, 3, 10, 10), ink.mark);
      break;
    case TToolbarPicture::Breakpoint:
      p.setPen(Qt::NoPen);
      p.setBrush(ink.mark);
      p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
      break;
    case TToolbarPicture::Eval: {
      p.setPen(QPen(ink.arrow, 2.0));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
      p.setPen(QPen(ink.arrow, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10, 10), QPointF(14, 14));
      break;
    }
  }
}

QPixmap Picture(TToolbarPicture picture, const TInk& ink) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined contents, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  Draw(p, picture, ink);
  return pixmap;
}

}  // namespace

QIcon ToolbarIcon(TToolbarPicture picture) {
  // Stop and Breakpoint are painted with the mark colour alone, Run and Eval with the arrow colour
  // alone; the others use both.
  const bool red = picture == TToolbarPicture::Stop || picture == TToolbarPicture::Breakpoint;
  const TInk normal{red ? QColor(200, 30, 30) : QColor(20, 120, 40), red ? QColor(200, 30, 30) : QColor(30, 60, 160)};
  const TInk greyed{QColor(170, 170, 170), QColor(170, 170, 170)};
  QIcon icon;
  icon.addPixmap(Picture(picture, normal), QIcon::Normal);
  icon.addPixmap(Picture(picture, greyed), QIcon::Disabled);
  return icon;
}
