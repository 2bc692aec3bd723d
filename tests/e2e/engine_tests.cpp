// Sessions with a real engine (php with Xdebug 3) from init to the end of
// the connection.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/engine_fixture.h"
#include "mapping/SourceCopyDir.h"

namespace {

// Drives live engine processes through the debugger's connection and checks what comes back at
// each stop. Each test copies a script, starts an engine on it and waits for the init record, then
// sends commands on that record's connection. Replies arrive through the event loop and pile up in
// the EngineRecord, so a test has to wait on its lists and flags before reading them. Line
// numbers, variable names and values expected here are tied to the scripts, so a change in a
// script has to be matched in these tests.
TEST_F(EngineTest, WholeSessionFromInitToTheEngineClosingTheConnection) {
  const std::string script = CopyScript("session.php");
  QProcess& php = StartEngine(script);
  EngineRecord* engine = WaitForInit(0);
  ASSERT_NE(engine, nullptr);
  EngineRecord& e = *engine;
  TDbgpConnection& s = *e.sock;
  EXPECT_EQ(e.inits[0].filename, script);
  EXPECT_EQ(e.inits[0].language, "PHP");
  EXPECT_EQ(e.inits[0].appid, std::to_string(php.processId()));
  EXPECT_EQ(e.inits[0].server, "127.0.0.1");

  // Set before the first run so that the limits hold for the context replies below, where $a is
  // cut to one child.
  s.SetFeature("max_depth", "1");
  s.SetFeature("max_children", "1");
  s.SetFeature("max_data", "1024");
  ASSERT_TRUE(RunToBreakpoint(e, script, 9));
  EXPECT_EQ(s.state, TDbgpState::dsBreak);
  ASSERT_TRUE(FetchStack(e));
  ASSERT_EQ(e.stacks.back().size(), 1u);
  EXPECT_EQ(e.stacks.back()[0].filename, script);
  EXPECT_EQ(e.stacks.back()[0].lineno, 9);

  // Into greet(), then over its first three lines.
  ASSERT_TRUE(Step(e, TRun::StepInto));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(e, TRun::StepOver));
  ASSERT_TRUE(FetchStack(e));
  const TStackList& stack = e.stacks.back();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0].where, "greet");
  EXPECT_EQ(stack[0].filename, script);
  EXPECT_EQ(stack[0].lineno, 6);
  EXPECT_EQ(stack[1].filename, script);
  EXPECT_EQ(stack[1].lineno, 9);

  // Context 0 is read below for the locals of greet and context 1 for the global $g. Both requests
  // go out before the wait, which therefore counts two replies.
  s.GetContext(0);
  s.GetContext(1);
  ASSERT_TRUE(WaitFor([&] { return e.context_replies == 2; }, "both contexts"));
  const std::vector<TVar>& locals = e.contexts[0];
  const TVar* text = Find(locals, "$text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->type, "string");
  EXPECT_EQ(text->data, "héllo");
  ASSERT_NE(Find(locals, "$name"), nullptr);
  EXPECT_EQ(Find(locals, "$name")->data, "wörld");
  ASSERT_NE(Find(locals, "$n"), nullptr);
  EXPECT_EQ(Find(locals, "$n")->type, "int");
  EXPECT_EQ(Find(locals, "$n")->data, "42");
  const TVar* a = Find(locals, "$a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, "array");
  // numchildren is the total the engine reports, child_count what it sent along. Two against one
  // shows that the limit cut the list and that the array is not simply shorter.
  EXPECT_EQ(a->numchildren, "2");
  EXPECT_EQ(a->child_count, 1u) << "max_children 1 was not in effect";
  const TVar* g = Find(e.contexts[1], "$g");
  ASSERT_NE(g, nullptr) << "context 1 lacks the global $g";
  EXPECT_EQ(g->data, "global välue");

  // The key has a space: the expression must reach the engine quoted.
  TPropertyItems element;
  // An empty string means the request succeeded; on failure the error text is returned here.
  EXPECT_EQ(AnsweredProperty(s, "$a[\"my key\"]", element), "");
  ASSERT_EQ(element.size(), 1u);
  EXPECT_EQ(element[0].datatype, "string");
  EXPECT_EQ(element[0].data, "spaced välue");
  FreePropertyChildren(element);

  // The engine joins its own non-ASCII strings with a non-ASCII literal from the command, so the
  // result checks the encoding in both directions.
  s.SendEval("$text . \" \" . $name . \" ✓\"");
  ASSERT_TRUE(WaitFor([&] { return !e.evals.empty(); }, "the eval result"));
  ASSERT_EQ(e.evals[0].size(), 1u);
  EXPECT_EQ(e.evals[0][0].data, "héllo wörld ✓");

  ASSERT_TRUE(Step(e, TRun::StepOver));
  EXPECT_FALSE(e.breaks.back());
  Finish(e, php);
  EXPECT_EQ(php.readAllStandardOutput().toStdString(), "héllo wörld\n");
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(app_errors.empty());
}

TEST_F(EngineTest, EvalCodeIsShownFromASourceCopyThatMapsBackToItsUri) {
  const std::string script = CopyScript("eval.php");
  QProcess& php = StartEngine(script);
  EngineRecord* engine = WaitForInit(0);
  ASSERT_NE(engine, nullptr);
  EngineRecord& e = *engine;
  TDbgpConnection& s = *e.sock;

  ASSERT_TRUE(RunToBreakpoint(e, script, 3));
  ASSERT_TRUE(Step(e, TRun::StepInto));
  ASSERT_TRUE(FetchStack(e));
  ASSERT_EQ(e.stacks.back().size(), 2u);
  // Code run by eval has no file of its own, so its frame names a local copy, while the frame
  // below it still names the script.
  const std::string copy = e.stacks.back()[0].filename;
  EXPECT_EQ(e.stacks.back()[0].lineno, 1);
  EXPECT_EQ(e.stacks.back()[1].filename, script);
  EXPECT_EQ(e.stacks.back()[1].lineno, 3);
  // A backward search from position 0 can match nowhere but at 0, so this tests that the path
  // begins with the copy directory.
  EXPECT_EQ(copy.rfind(SourceCopyDir::Path(), 0), 0u) << copy;

  // The copy is written when the engine's answer to "source" has arrived.
  const std::string code = "$y = $x * 2;\n$z = \"ünïcode $y\";";
  // Comparing the whole text inside the wait means that a half-written copy just keeps the wait
  // going.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(copy) == code; }, "the source copy " + copy))
      << "copy holds: " << ReadFile(copy);
  const auto perms = std::filesystem::status(copy).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none)
      << "the copy is left writable";

  // One piece of eval code has one entry here. Both lookups below take the local path and must
  // give back the dbgp URI, the name by which the engine knows that code.
  ASSERT_EQ(s.source_files.size(), 1u);
  const std::string uri = s.source_files[0];
  EXPECT_EQ(uri.rfind("dbgp://", 0), 0u) << uri;
  EXPECT_EQ(s.FindSourceUri(copy), uri);
  EXPECT_EQ(s.MapLocalFile(copy), uri);

  // A second stack in the same code names the same copy without asking again.
  ASSERT_TRUE(Step(e, TRun::StepOver));
  ASSERT_TRUE(FetchStack(e));
  EXPECT_EQ(e.stacks.back()[0].filename, copy);
  EXPECT_EQ(e.stacks.back()[0].lineno, 2);
  EXPECT_EQ(e.Sent("source"), 1u);

  Finish(e, php);
  EXPECT_EQ(php.readAllStandardOutput().toStdString(), "ünïcode 10\n");
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(EngineTest, UnknownVariableGivesTheEnginesErrorTextAndNoCallback) {
  const std::string script = CopyScript("session.php");
  QProcess& php = StartEngine(script);
  EngineRecord* engine = WaitForInit(0);
  ASSERT_NE(engine, nullptr);
  EngineRecord& e = *engine;
  TDbgpConnection& s = *e.sock;
  ASSERT_TRUE(RunToBreakpoint(e, script, 9));
  // Counted before the request, so that the comparison after the pump shows whether the failure
  // set off a callback.
  const size_t callbacks = e.Callbacks();

  TPropertyItems list;
  const std::string error = AnsweredProperty(s, "$nosuch", list);
  // The comparison stops after the error code and leaves the engine's own wording unchecked.
  EXPECT_EQ(error.rfind("DBGP Error: Response type: response Command: property_get Error code: 300 ", 0),
            0u)
      << error;
  // A failed request still fills the list, with a single item of type Error that carries the same
  // text as the returned string.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].datatype, "Error");
  EXPECT_EQ(list[0].data, error);
  EXPECT_EQ(AnsweredText(s, "$nosuch"), "$nosuch = " + error);

  // A callback that must not come cannot be waited for, so events are processed for a while to
  // give a late one its chance.
  PumpFor(200);
  EXPECT_EQ(e.Callbacks(), callbacks);
  EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
  // The session goes on.
  EXPECT_EQ(AnsweredText(s, "$g"), "$g = string: global välue");
  Finish(e, php);
}

TEST_F(EngineTest, EngineKilledBeforeItAnswersTakesTheRequestWithIt) {
  const std::string script = CopyScript("sleep.php");
  QProcess& php = StartEngine(script);
  EngineRecord* engine = WaitForInit(0);
  ASSERT_NE(engine, nullptr);
  EngineRecord& e = *engine;
  TDbgpConnection& s = *e.sock;
  ASSERT_TRUE(RunToBreakpoint(e, script, 3));

  // Running, the engine sleeps and reads no commands: the answer never comes.
  s.Resume(TRun::Run);
  bool answered = false;
  s.GetPropertyText("$x", [&answered](const std::string&) { answered = true; });
  // The kill fires from the event loop that the wait below runs, while the request is still
  // pending. Tying the timer to php drops the call if the process object is gone by then.
  QTimer::singleShot(300, &php, [&php] { php.kill(); });
  ASSERT_TRUE(WaitFor([&] { return e.disconnected; }, "the connection to end"));
  // Events left over after the disconnect are processed first; the pending callback must be
  // dropped, not called late.
  PumpFor(100);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(listener->Connections().empty());
  // QProcess learns of the end through the event loop, possibly after the socket has closed, hence
  // a wait of its own.
  ASSERT_TRUE(WaitFor([&] { return php.state() == QProcess::NotRunning; }, "php to end"));
  EXPECT_EQ(php.exitStatus(), QProcess::CrashExit);
}

TEST_F(EngineTest, TwoEnginesAtOnceBreakAndEndIndependently) {
  const std::string script = CopyScript("session.php");
  QProcess& first = StartEngine(script);
  QProcess& second = StartEngine(script);
  EngineRecord* a = WaitForInit(0);
  EngineRecord* b = WaitForInit(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Compared as sets because the engines may connect in either order, so record 0 need not belong
  // to the process started first.
  EXPECT_EQ((std::set<std::string>{a->inits[0].appid, b->inits[0].appid}),
            (std::set<std::string>{std::to_string(first.processId()),
                                   std::to_string(second.processId())}));
  EXPECT_EQ(listener->Connections().size(), 2u);

  // Both engines are set running before the first wait, so their runs overlap.
  for (EngineRecord* e : {a, b}) {
    e->sock->SetBreakpoint(script, 6);
    e->sock->Resume(TRun::Run);
  }
  ASSERT_TRUE(WaitFor([&] { return a->breaks.size() == 1 && b->breaks.size() == 1; },
                      "both engines to break"));
  for (EngineRecord* e : {a, b}) {
    ASSERT_TRUE(FetchStack(*e));
    EXPECT_EQ(e->stacks.back()[0].where, "greet");
    EXPECT_EQ(e->stacks.back()[0].lineno, 6);
    EXPECT_EQ(AnsweredText(*e->sock, "$text"), "$text = string: héllo");
  }

  // One ends while the other stays at its break.
  EngineRecord* a_of = a->inits[0].appid == std::to_string(first.processId()) ? a : b;
  // Finish takes a record and its process, which must belong together. The appid from init equals
  // the process id and settles which record is whose.
  EngineRecord* b_of = a_of == a ? b : a;
  Finish(*a_of, first);
  EXPECT_FALSE(b_of->disconnected);
  EXPECT_EQ(b_of->sock->state, TDbgpState::dsBreak);
  EXPECT_EQ(AnsweredText(*b_of->sock, "$n"), "$n = int: 42");
  Finish(*b_of, second);
  EXPECT_TRUE(listener->Connections().empty());
}

}  // namespace
