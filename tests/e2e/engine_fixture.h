// A listener on 127.0.0.1 and real engines: php with Xdebug, started by the
// test against the listener's port and stopped by their own pids. Every
// callback of every connection is recorded per engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"
#include "transport/qt_test_support.h"

// The top level of a property list, copied: the lists handed to callbacks
// belong to the connection only for the duration of the call.
struct TVar {
  std::string name;
  std::string type;
  std::string data;
  std::string numchildren;
  size_t child_count = 0;  // children the engine sent along
};

inline std::vector<TVar> Vars(const TPropertyItems& list) {
  std::vector<TVar> out;
  for (const TPropertyItem& item : list)
    out.push_back({item.name, item.datatype, item.data, item.numchildren,
                   item.children ? item.children->size() : 0});
  return out;
}

inline const TVar* Find(const std::vector<TVar>& vars, const std::string& name) {
  const auto it = std::find_if(vars.begin(), vars.end(), [&](const TVar& v) { return v.name == name; });
  return it == vars.end() ? nullptr : &*it;
}

struct EngineRecord {
  TDbgpConnection* sock = nullptr;  // valid until disconnected
  std::vector<TInit> inits;
  std::vector<bool> breaks;  // the Stopped flag of each OnDbgpBreak
  std::vector<TStackList> stacks;
  std::map<int, std::vector<TVar>> contexts;
  int context_replies = 0;
  std::vector<std::vector<TVar>> evals;
  std::vector<std::string> log;  // the connection's protocol log
  bool disconnected = false;

  size_t Callbacks() const {
    return inits.size() + breaks.size() + stacks.size() + static_cast<size_t>(context_replies) +
           evals.size();
  }
  size_t Sent(const std::string& command) const {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.rfind("Send: " + command + " ", 0) == 0;
    }));
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RequirePhpWithXdebug();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(scripts_dir.isValid());

    listener = std::make_unique<TDbgpListener>(messages);
    listener->OnConnectionMade([this](TDbgpConnection& s) {
      records.push_back(std::make_unique<EngineRecord>());
      EngineRecord* r = records.back().get();
      r->sock = &s;
      // The engine runs on this machine: its file URIs are local paths.
      s.local_setup = true;
      s.use_source = false;
      s.maps.clear();
      s.OnDbgpInit([r](TDbgpConnection&, const TInit& init) { r->inits.push_back(init); });
      s.OnDbgpBreak([r](TDbgpConnection&, bool stopped) { r->breaks.push_back(stopped); });
      s.OnDbgpStack([r](TDbgpConnection&, const TStackList& stack) { r->stacks.push_back(stack); });
      s.OnDbgpContext([r](TDbgpConnection&, int context, int, const TPropertyItems& list) {
        r->contexts[context] = Vars(list);
        ++r->context_replies;
      });
      s.OnDbgpEval([r](TDbgpConnection&, int, const TPropertyItems& list) {
        r->evals.push_back(Vars(list));
      });
    });
    listener->OnDataArrived([this](TDbgpConnection& s) {
      s.ReadDBGP();
      if (EngineRecord* r = Record(s)) r->log.insert(r->log.end(), s.debugdata.begin(), s.debugdata.end());
      s.debugdata.clear();
    });
    listener->OnDisconnected([this](TDbgpConnection& s) {
      if (EngineRecord* r = Record(s)) r->disconnected = true;
    });
    // As the debugger window does: a socket error is only an end.
    listener->OnSocketError([](TDbgpConnection&, int& code) { code = 0; });
    listener->OnApplicationError([this](const std::string& text) { app_errors.push_back(text); });
    std::string error;
    ASSERT_TRUE(listener->Listen(QHostAddress(QHostAddress::LocalHost), 0, &error)) << error;

    // An answer may never come; killing the engines ends every wait for
    // one, so a stuck test fails instead of hanging.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the test did not finish in time; killing its engines";
      for (auto& p : processes) p->kill();
    });
    watchdog.start(120000);
  }

  void TearDown() override {
    watchdog.stop();
    for (auto& p : processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    }
    if (HasFailure()) PrintLogs();
    listener.reset();
  }

  static void RequirePhpWithXdebug() {
    QProcess php;
    php.start("php", {"-v"});
    ASSERT_TRUE(php.waitForStarted(30000))
        << "php cannot be started (" << php.errorString().toStdString()
        << "); the end-to-end tests need php-cli and php-xdebug (scripts/setup.sh installs them)";
    ASSERT_TRUE(php.waitForFinished(30000)) << "php -v does not finish";
    const std::string version = php.readAllStandardOutput().toStdString();
    ASSERT_NE(version.find("with Xdebug v3"), std::string::npos)
        << "php runs without Xdebug 3 (php-xdebug is missing or not enabled):\n"
        << version;
  }

  // Copies a script of tests/e2e/scripts into a directory whose name has a
  // space and a non-ASCII character; returns its path (UTF-8).
  std::string CopyScript(const std::string& name) {
    const QString dir = scripts_dir.path() + QString::fromUtf8("/my dir/é");
    EXPECT_TRUE(QDir().mkpath(dir));
    const QString target = dir + "/" + QString::fromStdString(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(VIREO_E2E_SCRIPTS "/") + QString::fromStdString(name),
                            target))
        << "cannot copy " << name;
    return target.toStdString();
  }

  QProcess& StartEngine(const std::string& script) {
    processes.push_back(std::make_unique<QProcess>());
    QProcess& php = *processes.back();
    php.setWorkingDirectory(QFileInfo(QString::fromStdString(script)).path());
    php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes",
                      "-dxdebug.client_host=127.0.0.1",
                      "-dxdebug.client_port=" + QString::number(listener->Port()),
                      QString::fromStdString(script)});
    EXPECT_TRUE(php.waitForStarted(30000)) << php.errorString().toStdString();
    return php;
  }

  bool WaitFor(const std::function<bool()>& done, const std::string& what) {
    const bool ok = PumpUntil(done, 60000);
    if (!ok) ADD_FAILURE() << "timed out waiting for " << what;
    return ok;
  }

  // The record of the index-th accepted engine once its init has arrived.
  EngineRecord* WaitForInit(size_t index) {
    if (!WaitFor([&] { return records.size() > index && !records[index]->inits.empty(); },
                 "engine " + std::to_string(index) + " to connect and send init"))
      return nullptr;
    return records[index].get();
  }

  // Sets a line breakpoint, runs, and waits for the break there.
  bool RunToBreakpoint(EngineRecord& e, const std::string& file, int line) {
    TDbgpConnection& s = *e.sock;
    const size_t before = e.breaks.size();
    s.SetBreakpoint(file, line);
    s.Resume(TRun::Run);
    return WaitFor([&] { return e.breaks.size() > before; }, "the break at line " + std::to_string(line)) &&
           !e.breaks.back();
  }

  // Resumes with runtype and waits for the engine's answer.
  bool Step(EngineRecord& e, TRun runtype) {
    const size_t before = e.breaks.size();
    e.sock->Resume(runtype);
    return WaitFor([&] { return e.breaks.size() > before; }, "the answer to a continuation command");
  }

  // A property request whose answer the test waits for, running the event
  // loop: the answer's list is moved into list, and its error returned
  // ("no answer" when none came).
  std::string AnsweredProperty(TDbgpConnection& s, const TPropertyRequest& request, TPropertyItems& list) {
    return Await([&](TPropertyDone done) { return s.GetProperty(request, done); }, list);
  }
  std::string AnsweredProperty(TDbgpConnection& s, const std::string& name, TPropertyItems& list) {
    TPropertyRequest request;
    request.fullname = name;
    return AnsweredProperty(s, request, list);
  }
  std::string AnsweredSet(TDbgpConnection& s, const TPropertyRequest& where, const std::string& value,
                          TPropertyItems& list) {
    return Await([&](TPropertyDone done) { return s.SetProperty(where, value, done); }, list);
  }
  // The tip's text for name, once answered.
  std::string AnsweredText(TDbgpConnection& s, const std::string& name) {
    std::string text = "no answer";
    bool came = false;
    s.GetPropertyText(name, [&](const std::string& t) {
      text = t;
      came = true;
    });
    WaitFor([&] { return came; }, "the answer for " + name);
    return text;
  }
  std::string Await(const std::function<int(TPropertyDone)>& send, TPropertyItems& list) {
    auto answer = std::make_shared<std::pair<bool, std::string>>(false, "no answer");
    auto got = std::make_shared<TPropertyItems>();
    send([answer, got](const std::string& error, TPropertyItems& l) {
      *answer = {true, error};
      *got = std::move(l);
    });
    WaitFor([&] { return answer->first; }, "a property answer");
    list = std::move(*got);
    return answer->second;
  }

  bool FetchStack(EngineRecord& e) {
    const size_t before = e.stacks.size();
    e.sock->GetStack();
    return WaitFor([&] { return e.stacks.size() > before; }, "the stack");
  }

  // From a break: run to the end, then let the engine finish and close.
  void Finish(EngineRecord& e, QProcess& php) {
    ASSERT_TRUE(Step(e, TRun::Run));
    EXPECT_TRUE(e.breaks.back()) << "the end of the script is reported as stopping";
    EXPECT_EQ(e.sock->state, TDbgpState::dsStopping);
    e.sock->Resume(TRun::Run);
    ASSERT_TRUE(WaitFor([&] { return e.disconnected; }, "the engine to close the connection"));
    ASSERT_TRUE(WaitFor([&] { return php.state() == QProcess::NotRunning; }, "php to exit"));
    EXPECT_EQ(php.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(php.exitCode(), 0) << php.readAllStandardError().toStdString();
  }

  EngineRecord* Record(const TDbgpConnection& s) {
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      if ((*it)->sock == &s && !(*it)->disconnected) return it->get();
    }
    return nullptr;
  }

  void PrintLogs() const {
    for (size_t i = 0; i < records.size(); ++i) {
      std::fprintf(stderr, "--- protocol log of engine %zu\n", i);
      for (const std::string& line : records[i]->log)
        std::fprintf(stderr, "%s\n", line.substr(0, 400).c_str());
    }
    for (const std::string& m : messages.texts) std::fprintf(stderr, "message: %s\n", m.c_str());
    for (const std::string& m : app_errors) std::fprintf(stderr, "error: %s\n", m.c_str());
  }

  RecordingMessages messages;
  std::vector<std::string> app_errors;
  QTemporaryDir scripts_dir;
  std::vector<std::unique_ptr<EngineRecord>> records;
  std::vector<std::unique_ptr<QProcess>> processes;
  std::unique_ptr<TDbgpListener> listener;
  QTimer watchdog;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
