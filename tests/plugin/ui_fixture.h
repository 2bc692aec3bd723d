// Helpers for driving the plugin's dialogs the way a user does, and a fresh
// settings directory per test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

inline void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Answers the next message box to appear (while `action` runs a modal loop
// or not) by its default button, and gives its caption and text.
struct TBoxSeen {
  bool seen = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

inline void AnswerNextBox(TBoxSeen& seen, int attempts = 200) {
  QTimer::singleShot(20, [&seen, attempts] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      seen = {true, box->windowTitle(), box->text(), box->icon()};
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->done(QMessageBox::Ok);
      return;
    }
    if (attempts > 0) AnswerNextBox(seen, attempts - 1);
  });
}

// Runs fn once the next modal dialog of type T is shown (inside its exec).
template <class T>
void WhenModal(std::function<void(T&)> fn, int attempts = 200) {
  QTimer::singleShot(20, [fn, attempts] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      fn(*dialog);
      return;
    }
    if (attempts > 0) WhenModal<T>(fn, attempts - 1);
  });
}
