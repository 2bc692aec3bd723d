// A number field that takes any number typed into it and brings it to the
// nearer bound of its range, instead of refusing the key that would leave
// the range; text that is not a number counts as 0.
#pragma once

#include <QSpinBox>

class TBoundedSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  TBoundedSpinBox(int minimum, int maximum, QWidget* parent);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
};
