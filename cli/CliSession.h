// vireo-dbgp's session: the listener, the active engine, what is printed for
// each event, and the lines read from standard input.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>

#include "cli/CliBreakpoints.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "mapping/MappingProposal.h"
#include "protocol/DbgpPlatform.h"
#include "protocol/DbgpConnection.h"
#include "controller/EngineTurns.h"
#include "controller/UnhitBreakpoints.h"
#include "controller/Logpoints.h"
#include "transport/DbgpListener.h"
#include "transport/ProxyRegistration.h"
#include "transport/ScriptRun.h"

class TCliSession final : public QObject, private IUserMessages {
 public:
  TCliSession(const TCliOptions& options, std::ostream& out, std::ostream& err,
              QObject* parent = nullptr);
  ~TCliSession() override;

  // Opens the listener and prints "Listening on ADDR:PORT"; registers with
  // the proxy of --proxy, if any (and prints how that went, later); then
  // starts the script of --run, if any, whose end ends the session with
  // its status.
  bool Start(std::string* error);
  quint16 Port() const { return listener_.Port(); }

  // Reads lines from fd without blocking the event loop.
  void WatchInput(int fd);
  // Appends input; every complete line is handled in order: a line after a
  // command that waits for its answer runs once the answer is printed.
  void Feed(std::string_view bytes);
  // No more input: the session ends now, or when the last engine has gone.
  void InputClosed();

  TDbgpConnection* Active() const { return active_; }
  using TFinishedEvent = std::function<void(int status)>;
  // Called once with the exit status when the session has ended.
  const TFinishedEvent& OnFinished() const { return FOnFinished; }
  void OnFinished(TFinishedEvent cb) { FOnFinished = std::move(cb); }

 private:
  void ShowMessage(const std::string& text) override;

  void SockGetSocket(TDbgpConnection& sock);
  void SockAccept(TDbgpConnection& sock);
  void SockRead(TDbgpConnection& sock);
  void SockDisconnect(TDbgpConnection& sock);
  void BindTrace(TDbgpConnection& sock);

  // The engine's init came: it is let go (max_connections), skipped
  // (skip_paths) or asked for its request, then debugged.
  void EngineAnnounced(TDbgpConnection& sock);
  void RequestKnown(TDbgpConnection& sock, const TEngineRequest& request);
  void EngineReady(TDbgpConnection& sock);
  // "N ITEM" of a listed engine, N counted from 1 in the order they came.
  std::string NumberedItem(size_t index) const;
  void PrintEngines();
  void SwitchTo(int number);
  void SendBreakpoint(TDbgpConnection& sock, const TKeptBreakpoint& bp);
  // Runs send once the engine's way of taking logpoints is known, at once
  // where it is; the input waits until then.
  void WithLogpointWay(TDbgpConnection& sock, std::function<void(TDbgpConnection&)> send);
  // What is printed and done at a stop the user sees.
  void BreakSeen(TDbgpConnection& sock, bool stopped);
  // The kept breakpoints at the place, where the engine keeps them.
  std::vector<TBreakpoint> BreakpointsAt(const TBreakpoint& place) const;
  // A stop of an engine whose logpoints stop it: the logpoints' messages
  // printed, and the engine sent on where they alone stopped it; else the
  // stop as any other.
  void AtLogpointStop(TDbgpConnection& sock, const TLogpointStop& stop);
  void PrintBreak(TDbgpConnection& sock, bool stopped);
  void PrintProperty(const std::string& record, const std::string& expression,
                     const std::string& error, const TPropertyItems& list);
  void PrintPage(const std::string& expression, int page, const std::string& error,
                 const TPropertyItems& list);
  void HandleLine(const std::string& line);
  // Handles the complete lines of the input in order, up to one that waits
  // for an engine's answer.
  void RunPendingLines();
  // The receiver for the answer the input waits for: it prints, then the
  // lines after it run.
  TPropertyDone AwaitAnswer(TDbgpConnection& sock, TPropertyDone print);
  void AnswerCame();
  void Execute(TDbgpConnection& sock, const TCliCommand& command);
  void ReadInput();
  // A complete ".quit" line waits in the input.
  bool QuitPending() const;
  void Print(const std::vector<std::string>& lines);
  void Print(const std::string& line) { Print(std::vector<std::string>{line}); }
  void Finish(int status);
  void StartScript();
  void ScriptEnded(int status);
  // Lets every engine run on by itself.
  void DetachAll();
  // Prints the mapping row that would place the engine's uri beside the
  // breakpoints' files, when the mapping places it nowhere they are.
  void OfferMapping(const TDbgpConnection& sock, const std::string& uri);
  // What the engine said of one of its breakpoints (a list's entry or a
  // breakpoint_resolved notice); a resolved one names a file its script ran.
  void NoteBreakpoint(const TDbgpConnection& sock, const TBreakpoint& bp);
  // The engine's run has ended: an "unhit:" record says once why none of
  // the breakpoints stopped it, unless the user ended it.
  void TellUnhitBreakpoints(const TDbgpConnection& sock);

  TCliOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  TDbgpListener listener_;
  // Stopped as the session ends, with the program.
  TProxyRegistration registration_;
  TDbgpConnection* active_ = nullptr;
  // The engines debugged, in the order they came, and what tells them apart.
  std::vector<TDbgpConnection*> listed_;
  struct TEngineTurn {
    bool skipped = false;
    TEngineRequest request;
    TEngineActivity activity;
    // Debugged (not skipped nor let go), the files it named as it ran, what
    // it said of each of its breakpoints by id, and which of the user's
    // each id stands for.
    bool debugged = false;
    TEngineTrail trail;
    std::map<std::string, TBreakpoint> said;
    std::map<std::string, TKeptBreakpoint> ids;
    bool end_looked_at = false;
  };
  // How many of an engine's breakpoint ids are kept in said and ids.
  static constexpr size_t kMaxEngineBreakpoints = 4096;
  std::map<const TDbgpConnection*, TEngineTurn> turns_;
  // How each engine was last sent on.
  std::map<const TDbgpConnection*, TRun> last_sent_;
  TKeptBreakpoints breakpoints_;
  TLogpointWays logpoint_ways_;
  // The engines whose way of taking logpoints the input waits for.
  std::set<const TDbgpConnection*> awaiting_way_;
  TMappingHelp mapping_help_;
  TToldCauses told_causes_;

  std::unique_ptr<QSocketNotifier> input_;
  int input_fd_ = -1;
  std::string pending_input_;
  bool handling_input_ = false;
  // The engine whose answer the input waits for, or null.
  TDbgpConnection* answer_from_ = nullptr;
  bool input_closed_ = false;
  bool finished_ = false;
  TFinishedEvent FOnFinished;
  // The script of --run; while it runs, the session's end waits for it.
  std::unique_ptr<TScriptRun> script_;
  bool script_ended_ = false;
  int script_status_ = 0;
  bool waiting_for_script_ = false;
};

// The whole program: options, listener, event loop. Returns the exit status.
int RunVireoDbgp(int argc, char** argv, std::ostream& out, std::ostream& err);
