// Helpers for driving the plugin's dialogs the way a user does, and a fresh
// settings directory per test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// A line breakpoint as the session file keeps it, every key written: the
// section of the list's entry index. Keys given in before are read in place
// of the usual ones, as the first occurrence of a key is the one read.
inline QByteArray SavedLineBreakpoint(int index, const QString& file, int line, const QByteArray& before = {}) {
  return "[Breakpoint" + QByteArray::number(index) + "]\n" + before + "type=line\nfile=" + file.toUtf8() +
         "\nline=" + QByteArray::number(line) +
         "\nenabled=1\ntemporary=0\nfunction=\nclass=\nhit_value=0\nhit_condition=>=\nexception=\nexpression=\n";
}

// Runs the event loop until done() holds or the time is up; false then.
// A test waits through this and asserts on the result, so that a wait that
// never ends fails the test (a QTest wait macro only returns from it).
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

// Types text key by key; a character without a key of its own (ë, €)
// comes as a key event that carries the text, as an input method sends it.
inline void TypeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(w, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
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
  // Ends the watch with the record: a box that never came must not be
  // written into a test that is over.
  std::shared_ptr<int> watched = std::make_shared<int>(0);
};

inline void AnswerNextBox(TBoxSeen& seen, int attempts = 200) {
  QTimer::singleShot(20, [&seen, watched = std::weak_ptr<int>(seen.watched), attempts] {
    if (watched.expired()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      seen.seen = true;
      seen.caption = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->done(QMessageBox::Ok);
      return;
    }
    if (attempts > 0) AnswerNextBox(seen, attempts - 1);
  });
}

// Runs fn once the next modal dialog with that object name is shown (inside
// its exec). By name: a dialog made by a plugin module is of the module's
// own copy of its class.
inline void WhenModalWhere(std::function<bool(QWidget&)> match, std::function<void(QWidget&)> fn, int attempts = 200) {
  QTimer::singleShot(20, [match, fn, attempts] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && match(*dialog)) {
      fn(*dialog);
      return;
    }
    if (attempts > 0) WhenModalWhere(match, fn, attempts - 1);
  });
}
inline void WhenModal(const QString& name, std::function<void(QWidget&)> fn) {
  WhenModalWhere([name](QWidget& w) { return w.objectName() == name; }, fn);
}

template <class T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}
