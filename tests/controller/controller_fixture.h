// The session controller between fakes: an editor that keeps markers per
// document and moves them with inserted lines, views that record what they
// were shown, and connections over scripted transports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/VireoConfig.h"
#include "protocol/Base64.h"
#include "protocol/DbgpConnection.h"
#include "controller/DebugSession.h"
#include "support/FakeTransport.h"

class FakeEditor : public IEditorPort {
 public:
  struct Marker {
    int handle;
    int marker;
    int line;
  };
  std::vector<std::string> open;
  std::string current;
  int caret = 1;
  std::string word;
  std::map<std::string, std::vector<Marker>> markers;
  // Handles start at 1 and are counted over all documents together, so 0 is never handed out
  // unless a test resets the counter; the marker tests read a `sci_handler` of 0 as "no marker".
  int next_handle = 1;
  int dwell = 0;
  int calltip_cancels = 0;
  // Files that the editor cannot open.
  std::vector<std::string> unopenable;

  void GetFileLine(std::string& filename, int& line) override {
    filename = current;
    line = caret;
  }
  std::vector<std::string> GetOpenFiles() override { return open; }
  std::string GetWord() override { return word; }
  // Set, called whenever another document is shown, as the host tells of it.
  std::function<void()> on_shown;
  bool DoOpen(const std::string& filename) override {
    if (std::find(unopenable.begin(), unopenable.end(), filename) != unopenable.end()) return false;
    if (std::find(open.begin(), open.end(), filename) == open.end()) open.push_back(filename);
    const bool other = current != filename;
    current = filename;
    if (other && on_shown) on_shown();
    return true;
  }
  bool DoOpen(const std::string& filename, int line) override {
    if (!DoOpen(filename)) return false;
    caret = line;
    return true;
  }
  int MarkerAdd(int line, int marker) override {
    markers[current].push_back({next_handle, marker, line});
    return next_handle++;
  }
  void MarkerDelete(int line, int marker) override {
    auto& m = markers[current];
    auto it = std::find_if(m.begin(), m.end(), [&](const Marker& x) { return x.line == line && x.marker == marker; });
    if (it != m.end()) m.erase(it);
  }
  void MarkerDeleteAll(int marker) override {
    std::erase_if(markers[current], [&](const Marker& x) { return x.marker == marker; });
  }
  void MarkerDeleteHandle(int handle) override {
    std::erase_if(markers[current], [&](const Marker& x) { return x.handle == handle; });
  }
  int MarkerLineFromHandle(int handle) override {
    for (const Marker& x : markers[current])
      if (x.handle == handle) return x.line;
    return 0;
  }
  void SetMouseDwellTime(int ms) override { dwell = ms; }
  void CallTipCancel() override { ++calltip_cancels; }

  // A line typed above `line` of a document moves the markers below it.
  void InsertLineAbove(const std::string& file, int line) {
    // The marker on `line` itself moves too. With a line typed above 2, a marker on 5 goes to 6
    // and one on 1 stays.
    for (Marker& x : markers[file])
      if (x.line >= line) ++x.line;
  }
  // Lines of one kind of marker in a document, sorted.
  std::vector<int> Lines(const std::string& file, int marker) {
    // Duplicates are kept, so a breakpoint that was given two markers yields {3, 3} and fails a
    // comparison with {3}.
    std::vector<int> out;
    for (const Marker& x : markers[file])
      if (x.marker == marker) out.push_back(x.line);
    std::sort(out.begin(), out.end());
    return out;
  }
};

class FakeViews : public ISessionViews {
 public:
  TToolbarState toolbar;
  std::string caption = "Turn ON";
  std::vector<std::string> items{"Disconnected..."};
  int selected = 0;
  int attention = 0;
  std::vector<std::string> log;
  std::string output;
  int output_cleared = 0;
  std::string stop_reason;
  TStackList stack;
  bool stack_shown = false;
  std::map<int, std::vector<std::string>> contexts;  // names per context
  std::map<int, int> context_depths;                  // the depth each was asked at
  std::vector<std::vector<std::string>> evals;
  bool watches_exist = false;
  TPropertyItems watch_list;
  std::function<void()> on_announce;
  std::vector<std::string> watches_shown;  // "fullname=data"
  TBreakpoints breakpoints;
  int breakpoint_shows = 0;
  std::string eval_answer;
  bool eval_ok = false;
  std::string eval_offered;

  void ShowToolbar(const TToolbarState& t) override { toolbar = t; }
  void ShowListenerCaption(const std::string& c) override { caption = c; }
  void ShowConnections(const std::vector<std::string>& i, int s) override {
    items = i;
    selected = s;
  }
  void DrawAttention() override { ++attention; }
  void AddLog(const std::vector<std::string>& lines) override { log.insert(log.end(), lines.begin(), lines.end()); }
  void AddOutput(const std::string& text) override { output += text; }
  void AddOutputLine(const std::string& text) override { output += "<" + text + ">"; }
  void ShowStopReason(const std::string& text) override { stop_reason = text; }
  void ClearOutput() override {
    output.clear();
    ++output_cleared;
  }
  void SetStack(const TStackList& s) override {
    stack = s;
    stack_shown = true;
  }
  void ClearStack() override { stack.clear(); }
  std::string stack_note;
  void ShowStackNote(const std::string& note) override { stack_note = note; }
  static std::vector<std::string> Names(const TPropertyItems& vars) {
    std::vector<std::string> out;
    for (const auto& v : vars) out.push_back(v.name + "=" + v.data);
    return out;
  }
  void SetContext(int context, int depth, const TPropertyItems& vars) override {
    contexts[context] = Names(vars);
    context_depths[context] = depth;
  }
  std::map<int, TContextState> context_states;
  void ShowContextState(int context, const TContextState& state) override { context_states[context] = state; }
  void ClearContexts() override { contexts.clear(); }
  void ShowContextNames(const TContextNames& names) override { context_names = names; }
  TContextNames context_names;
  void ShowEval(const TPropertyItems& vars) override {
    evals.push_back(Names(vars));
    for (const auto& v : vars) {
      std::string line = v.fullname + "=" + v.data;
      if (v.children)
        for (const auto& c : *v.children) line += " " + c.fullname + "=" + c.data;
      eval_results.push_back(line);
    }
  }
  // "fullname=data" of each result, and of its children after it.
  std::vector<std::string> eval_results;
  bool HasWatches() override { return watches_exist; }
  void AnnounceWatches() override {
    if (on_announce) on_announce();
  }
  void ShowWatches(const TPropertyItems& vars) override {
    watches_shown.clear();
    for (const auto& v : vars) watches_shown.push_back(v.fullname + "=" + v.data);
  }
  // What the window shows: the controller's list, each time it changed.
  void ShowBreakpoints(const TBreakpoints& list) override {
    breakpoints = list;
    ++breakpoint_shows;
  }
  bool AskEval(std::string& expression) override {
    eval_offered = expression;
    expression = eval_answer;
    return eval_ok;
  }
  // The offers made, each with its answer still to give.
  struct Offer {
    std::string text;
    std::string action;
    std::function<void(bool)> answer;
  };
  std::vector<Offer> offers;
  void OfferAction(const std::string& text, const std::string& action, std::function<void(bool)> answer) override {
    offers.push_back({text, action, std::move(answer)});
  }
};

class FakeListenerSwitch : public IListenerSwitch {
 public:
  bool listening = false;
  std::string fail;  // the reason Open fails with, when set
  bool IsListening() const override { return listening; }
  bool Open(std::string& error) override {
    // A failing Open reports the reason and leaves `listening` unchanged.
    if (!fail.empty()) {
      error = fail;
      return false;
    }
    listening = true;
    return true;
  }
  void Close() override { listening = false; }
};

class FakePlugin : public IDebuggerPlugin {
 public:
  TVireoNppPluginConfig config;
  std::vector<TVireoMenuState> menus;
  // The settings as each save found them; a save fails with save_fault
  // when it is set.
  std::vector<TVireoNppPluginConfig> saved;
  std::string save_fault;
  TVireoNppPluginConfig& Config() override { return config; }
  std::string SaveConfig() override {
    saved.push_back(config);
    return save_fault;
  }
  void ChangeMenu(TVireoMenuState s) override { menus.push_back(s); }
  void FuncEval() override {}
  TNppPlugin& Host() override { throw std::logic_error("the controller does not use the host"); }
  TToldCauses told;
  TToldCauses& ToldCauses() override { return told; }
};

class RecordedMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// What an engine answers about notify_ok and xdebug_notify(): Xdebug's
// answers unless told otherwise.
struct TNotifyAnswers {
  const char* supported = "1";
  bool set_taken = true;
  const char* function_exists = "1";
};

// One engine: a connection over a scripted transport.
struct FakeEngine {
  FakeTransport* transport = nullptr;
  std::unique_ptr<TDbgpConnection> sock;

  explicit FakeEngine(IUserMessages& messages) {
    auto t = std::make_unique<FakeTransport>();
    transport = t.get();
    sock = std::make_unique<TDbgpConnection>(std::move(t), messages);
  }
  // Command names sent since the last call, with their arguments after
  // the transaction id ("stack_get", "feature_set -n max_depth -v 3").
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    for (const std::string& line : transport->Lines()) {
      std::string cmd = line.substr(0, line.find(' '));
      std::string rest;
      const size_t i = line.find(" -i ");
      if (i != std::string::npos) {
        const size_t after = line.find(' ', i + 4);
        if (after != std::string::npos) rest = line.substr(after);
      }
      out.push_back(cmd + rest);
    }
    transport->sent.clear();
    answered_up_to = 0;
    return out;
  }
  // The engine's packet arrives and is read; then the engine answers what
  // it was asked of its web request, as Xdebug does.
  void Send(const std::string& xml) {
    transport->Deliver(Packet(Xml(xml)));
    sock->ReadDBGP();
    AnswerRequestQuestions();
  }
  // Answers the questions about notify_ok and xdebug_notify() among the
  // commands sent since the last Take.
  void AnswerNotifyQuestions(const TNotifyAnswers& a = {}) {
    for (const std::string& sent : transport->Lines()) {
      const size_t at = sent.find(" -i ") + 4;
      const std::string head = "<response xmlns=\"urn:debugger_protocol_v1\" transaction_id=\"" +
                               sent.substr(at, sent.find(' ', at) - at) + "\" ";
      if (sent.rfind("feature_get ", 0) == 0 && sent.find("notify_ok") != std::string::npos)
        Send(head + "command=\"feature_get\" feature_name=\"notify_ok\" supported=\"" + a.supported + "\"/>");
      else if (sent.rfind("feature_set ", 0) == 0 && sent.find("notify_ok") != std::string::npos)
        Send(head + "command=\"feature_set\"" +
             (a.set_taken ? std::string(" success=\"1\"/>")
                          : "><error code=\"3\"><message><![CDATA[invalid or missing options]]></message></error></response>"));
      else if (sent.rfind("eval ", 0) == 0 && sent.find(Base64Encode("function_exists('xdebug_notify')")) != std::string::npos)
        Send(head + "command=\"eval\"><property type=\"bool\"><![CDATA[" + a.function_exists + "]]></property></response>");
    }
  }
  // The request the engine serves; empty: a script run from a command line,
  // whose $_SERVER has no such keys. answers_request off: the engine leaves
  // those questions unanswered until AnswerRequestQuestions.
  std::string method, uri;
  bool answers_request = true;
  void AnswerRequestQuestions() {
    if (!answers_request) return;
    const std::vector<std::string> lines = transport->Lines();
    if (answered_up_to > lines.size()) answered_up_to = 0;  // the test cleared what was sent
    for (size_t i = answered_up_to; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const bool asks_method = line.find("$_SERVER['REQUEST_METHOD']") != std::string::npos;
      if (line.rfind("property_get ", 0) != 0 || line.find(" -c 1") == std::string::npos ||
          (!asks_method && line.find("$_SERVER['REQUEST_URI']") == std::string::npos))
        continue;
      const std::string id = line.substr(line.find(" -i ") + 4, line.find(' ', line.find(" -i ") + 4) - line.find(" -i ") - 4);
      const std::string& value = asks_method ? method : uri;
      const std::string head = "<response xmlns=\"urn:debugger_protocol_v1\" command=\"property_get\" transaction_id=\"" + id + "\">";
      transport->Deliver(Packet(Xml(
          uri.empty() ? head + "<error code=\"300\"><message><![CDATA[can not get property]]></message></error></response>"
                      : head + "<property name=\"x\" fullname=\"x\" type=\"string\" encoding=\"base64\"><![CDATA[" +
                            Base64Encode(value) + "]]></property></response>")));
    }
    answered_up_to = lines.size();
    if (!transport->pending.empty()) {
      sock->ReadDBGP();
      AnswerRequestQuestions();
    }
  }

 private:
  size_t answered_up_to = 0;
};

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() : session(plugin, editor, views, listener, messages) {}

  FakeEngine& Connect() {
    engines.push_back(std::make_unique<FakeEngine>(messages));
    FakeEngine& e = *engines.back();
    session.ConnectionMade(*e.sock);
    session.EngineAccepted(*e.sock);
    return e;
  }
  static std::string InitXml(const std::string& file, const std::string& idekey = "KEY") {
    return "<init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"file://" + file +
           "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"1\" idekey=\"" + idekey + "\"/>";
  }
  static std::string StatusXml(const std::string& command, int id, const std::string& status) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"" + command + "\" transaction_id=\"" +
           std::to_string(id) + "\" status=\"" + status + "\" reason=\"ok\"/>";
  }
  // The id of the last command sent that starts with cmd.
  static int LastId(FakeEngine& e, const std::string& cmd) {
    int id = 0;
    for (const std::string& line : e.transport->Lines()) {
      if (line.rfind(cmd + " ", 0) != 0) continue;
      const size_t i = line.find(" -i ");
      id = std::stoi(line.substr(i + 4));
    }
    return id;
  }

  FakePlugin plugin;
  FakeEditor editor;
  FakeViews views;
  FakeListenerSwitch listener;
  RecordedMessages messages;
  // Declared after the fakes it is built on, so it is constructed after them and destroyed before
  // them.
  TDebugSession session;
  std::vector<std::unique_ptr<FakeEngine>> engines;
};
