/*
 * Accepts every keystroke and leaves parsing and clamping to valueFromText, which fixup reuses to
 * rewrite the text.
 */
#include "plugin/BoundedSpinBox.h"

#include <algorithm>

TBoundedSpinBox::TBoundedSpinBox(int minimum, int maximum, QWidget* parent) : QSpinBox(parent) {
  setRange(minimum, maximum);
}

QValidator::State TBoundedSpinBox::validate(QString&, int&) const {
  // Whatever is typed stands until the field is read; valueFromText bounds it.
  return QValidator::Acceptable;
}

int TBoundedSpinBox::valueFromText(const QString& text) const {
  bool ok = false;
  // Parsing in 64 bits lets 5000000000 reach the clamp instead of failing; with 0 to 1000 it
  // becomes 1000.
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return std::clamp(0, minimum(), maximum());
  return static_cast<int>(std::clamp<qlonglong>(n, minimum(), maximum()));
}

void TBoundedSpinBox::fixup(QString& input) const { input = QString::number(valueFromText(input)); }
