// The debugger window docked in a vireo-host main window inside the test
// program, with its real QScintilla editors behind window handles, and
// engines that connect to the window's listener over 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>

#include "config/IniFile.h"
#include "config/VireoConfig.h"
#include "host/NppMessages.h"
#include "host/nppplugin.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"
#include "debugger/DebuggerWindow.h"
#include "controller/UnhitBreakpoints.h"

// The plugin side that owns the window: the host helpers over the test's
// host, the settings and the menu states it was asked for.
class TestPluginObject : public TNppPlugin, public IDebuggerPlugin {
 public:
  TVireoNppPluginConfig config;
  std::vector<TVireoMenuState> menus;
  std::function<void()> on_eval;
  int saves = 0;
  TVireoNppPluginConfig& Config() override { return config; }
  // Into the host's configuration directory, as the plugin saves.
  std::string SaveConfig() override {
    ++saves;
    try {
      WriteSettings(GetPluginsConfigDir().toStdString(), TVireoNppPluginConfig(config), config);
    } catch (const EConfigError& e) {
      return e.what();
    }
    return {};
  }
  void ChangeMenu(TVireoMenuState s) override { menus.push_back(s); }
  void FuncEval() override {
    if (on_eval) on_eval();
  }
  TNppPlugin& Host() override { return *this; }
  TToldCauses told;
  TToldCauses& ToldCauses() override { return told; }
};

// An engine scripted by the test: it connects, sends packets and reads the
// commands the window sends, with the event loop running meanwhile.
class ScriptedEngine {
 public:
  ScriptedEngine() {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { Pump(); });
  }
  // Set, every command goes here as it arrives, also while the window waits
  // for an answer inside a nested event loop (where the test's own reading
  // cannot run).
  std::function<void(const std::string& line)> on_command;

  bool Connect(uint16_t port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return socket_.waitForConnected(5000);
  }
  void Send(const std::string& body) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + body;
    std::string packet = std::to_string(xml.size());
    packet += '\0';
    packet += xml;
    packet += '\0';
    socket_.write(packet.data(), static_cast<qint64>(packet.size()));
    socket_.flush();
  }
  // The next command line (without its NUL), or "" after 5 s without one.
  std::string Next() {
    QDeadlineTimer deadline(5000);
    while (true) {
      const size_t nul = pending_.find('\0');
      if (nul != std::string::npos) {
        std::string line = pending_.substr(0, nul);
        pending_.erase(0, nul + 1);
        last_id_ = IdOf(line);
        AnswerRequestQuestion(line);
        return line;
      }
      if (deadline.hasExpired() || socket_.state() != QAbstractSocket::ConnectedState) return {};
      QTest::qWait(2);
      pending_ += socket_.readAll().toStdString();
    }
  }
  // The next command name with its arguments after the transaction id.
  std::string NextCommand() {
    const std::string line = Next();
    const size_t i = line.find(" -i ");
    if (i == std::string::npos) return line;
    const size_t after = line.find(' ', i + 4);
    return line.substr(0, i) + (after == std::string::npos ? "" : line.substr(after));
  }
  // Nothing more arrives within ms.
  bool Quiet(int ms = 150) {
    QTest::qWait(ms);
    pending_ += socket_.readAll().toStdString();
    return pending_.empty();
  }
  int LastId() const { return last_id_; }
  // A response to the last command read.
  void Reply(const std::string& command, const std::string& attributes, const std::string& children = {}) {
    Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"" + command + "\" transaction_id=\"" +
         std::to_string(last_id_) + "\" " + attributes + ">" + children + "</response>");
  }
  void Close() { socket_.disconnectFromHost(); }
  QTcpSocket& Socket() { return socket_; }

 private:
  void Pump() {
    pending_ += socket_.readAll().toStdString();
    if (!on_command) return;
    size_t nul;
    while ((nul = pending_.find('\0')) != std::string::npos) {
      const std::string line = pending_.substr(0, nul);
      pending_.erase(0, nul + 1);
      last_id_ = IdOf(line);
      AnswerRequestQuestion(line);
      on_command(line);
    }
  }
  // Asked for the web request it serves, it answers as Xdebug does for a
  // script of a command line: $_SERVER has no such key.
  void AnswerRequestQuestion(const std::string& line) {
    if (line.rfind("property_get ", 0) != 0 || line.find(" -c 1") == std::string::npos ||
        line.find("$_SERVER['REQUEST_") == std::string::npos)
      return;
    Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"property_get\" transaction_id=\"" +
         std::to_string(IdOf(line)) +
         "\"><error code=\"300\"><message><![CDATA[can not get property]]></message></error></response>");
  }
  static int IdOf(const std::string& line) {
    const size_t i = line.find(" -i ");
    return i == std::string::npos ? 0 : std::atoi(line.c_str() + i + 4);
  }
  QTcpSocket socket_;
  std::string pending_;
  int last_id_ = 0;
};

inline std::string InitPacket(const std::string& file, const std::string& idekey = "TESTKEY") {
  return "<init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"file://" + file +
         "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"42\" idekey=\"" + idekey + "\"/>";
}

class DebuggerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    script_ = Write("script.php", ScriptText().c_str());
    other_ = Write("other.php", "<?php\necho 'other';\n");
    THostOptions options;
    options.Files = {QString::fromStdString(script_), QString::fromStdString(other_)};
    options.ConfigDir = dir_.filePath("config");
    host_ = std::make_unique<MainWindow>(options);
    host_->Start();
    host_->resize(1100, 700);
    host_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    plugin_.SetInfo({host_->Handle(), host_->Views().Primary().Handle(), host_->Views().Second().Handle()});
    ASSERT_TRUE(plugin_.DoOpen(QString::fromStdString(script_)));
    form_ = new TDebuggerWindow(&plugin_, plugin_);
    form_->RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);
    form_->SetListenPort(0);
  }
  void TearDown() override {
    delete form_.data();
    host_->Shutdown();
    // The host goes after the plugin object, which lets go of its windows.
  }

  // The first document of the host, which the tests debug.
  virtual std::string ScriptText() { return "<?php\n$a = 1;\n$b = 2;\n$c = $a + $b;\necho $c;\n"; }

  std::string Write(const char* name, const char* text) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path.toStdString();
  }
  void Click(QAbstractButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void TurnOn() {
    Click(form_->ListenerButton);
    ASSERT_TRUE(form_->IsListening());
  }
  // An engine that has connected and sent init, with the window's answer up
  // to its run or step_into consumed; returns the commands it got.
  std::vector<std::string> Start(ScriptedEngine& engine, const std::string& file, const std::string& key = "TESTKEY") {
    EXPECT_TRUE(engine.Connect(form_->ListenPort()));
    engine.Send(InitPacket(file, key));
    std::vector<std::string> got;
    while (true) {
      std::string c = engine.NextCommand();
      if (c.empty()) break;
      got.push_back(c);
      if (c == "run" || c == "step_into") break;
    }
    return got;
  }
  // Waits, with the event loop running, until done() or 5 s have passed.
  static bool WaitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QTest::qWait(2);
    }
    return true;
  }
  QsciScintilla* Editor() { return host_->Views().Primary().Editor(); }
  // Lines (from 1) of the primary editor's current document that carry the marker.
  std::vector<int> MarkerLines(int marker) {
    std::vector<int> out;
    const long lines = Editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (long l = 0; l < lines; ++l)
      if (Editor()->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(l)) & (1 << marker))
        out.push_back(static_cast<int>(l) + 1);
    return out;
  }
  std::string CurrentFile() {
    QString f;
    int line = 0;
    plugin_.GetFileLine(f, line);
    return f.toStdString();
  }
  void MoveCaret(int line) {
    Editor()->setCursorPosition(line - 1, 0);
  }
  // Answers the next modal message box (closing it) and keeps its text.
  void AnswerNextMessageBox(std::string& text) {
    QTimer* t = new QTimer(form_);
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, &text] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text().toStdString();
        t->stop();
        t->deleteLater();
        box->accept();
      }
    });
    t->start();
  }

  QTemporaryDir dir_;
  std::string script_;
  std::string other_;
  std::unique_ptr<MainWindow> host_;
  TestPluginObject plugin_;
  QPointer<TDebuggerWindow> form_;
};
