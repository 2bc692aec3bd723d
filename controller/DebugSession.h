// The debug session controller: chooses the active engine among the
// connected ones, drives the order of commands over a session, keeps the
// user's breakpoints (the list every window and marker shows) and brings
// each engine's breakpoints in line with it, and routes replies to the tool windows. It reaches
// the editor, the windows and the listener only through the ports of
// SessionPorts.h, so it runs without widgets.
//
// Only the active connection drives the shared windows, the toolbar, the
// menu and the editor. Another connection that reports "stopping" or
// "stopped" is still sent "run" so it can end, and its init still configures
// it and gives it its list item.
//
// Engines take turns: a new one is shown only while the one shown is not
// stopped (nor being stepped); otherwise it runs in the background, and if
// it stops it waits in the list with where it stands until the user
// chooses it, or until the one shown has ended. The list tells requests
// apart by process id and web request, read once after init.
#pragma once

#include <map>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "protocol/DbgpPlatform.h"
#include "protocol/DbgpTypes.h"
#include "protocol/ReplyScope.h"
#include "mapping/MappingProposal.h"
#include "controller/BreakpointList.h"
#include "controller/DebuggerPlugin.h"
#include "controller/EngineTurns.h"
#include "controller/Logpoints.h"
#include "controller/SessionPorts.h"
#include "controller/UnhitBreakpoints.h"

class TDbgpConnection;
struct TDbgpReply;

class TDebugSession {
 public:
  TDebugSession(IDebuggerPlugin& plugin, IEditorPort& editor, ISessionViews& views,
                IListenerSwitch& listener, IUserMessages& messages);
  ~TDebugSession();
  TDebugSession(const TDebugSession&) = delete;
  TDebugSession& operator=(const TDebugSession&) = delete;

  TDbgpConnection* sock() const { return sock_; }
  TDbgpState state() const { return state_; }
  // The connections list: item 0 has no connection.
  const std::vector<TDbgpConnection*>& Items() const { return items_; }
  int SelectedItem() const { return selected_; }

  // --- listener and connections ---
  void ConnectionMade(TDbgpConnection& s);
  void EngineAccepted(TDbgpConnection& s);
  void EngineDataArrived(TDbgpConnection& s);
  void EngineDisconnected(TDbgpConnection& s);
  void EngineError(TDbgpConnection& s, int& errorCode);
  void ToggleListener();
  // The listener closed its connections without reporting them: drop the
  // items of those that are gone.
  void ListenerClosed();
  void SetActiveConnection(TDbgpConnection* s);
  void AddConnection(TDbgpConnection& s);
  void RemoveConnection(TDbgpConnection& s);
  void SelectConnection(int index);
  // Closes every listed connection, last item first, then the listener;
  // unbinds every connection so no callback reaches a freed controller.
  void Shutdown(const std::vector<TDbgpConnection*>& all);

  // --- state and stepping ---
  void SetState(TDbgpState s);
  void DoResume(TRun run);
  void HandleInit(TDbgpConnection& s, const TInit& init);
  void HandleBreak(TDbgpConnection& s, bool Stopped);
  void HandleStack(TDbgpConnection& s, const TStackList& stack);

  // --- source navigation and breakpoints ---
  // Opens the file at the line with the current-line arrow there; false
  // when the editor cannot open it.
  bool GotoLine(const std::string& filename, int line);
  void ToggleBreakpoint(const std::string& filename, int line);
  // Sets a logpoint of the message at the line, or makes the breakpoint
  // there one; an empty message does nothing.
  void SetLogpoint(const std::string& filename, int line, const std::string& message);
  // The editor shows another document (or the one it showed when the
  // window was made): each line breakpoint of it gets its marker. The first
  // time, its markers are made anew where they are.
  void DocumentShown();
  void ToggleBreakpointAtCaret();
  // Runs to the caret's line through a one-time breakpoint that the next
  // stop removes again; nothing of it enters the list.
  void RunToCaret();
  void HandleBreakpointList(TDbgpConnection& s, const TBreakpoints& list);
  // The breakpoints window's edits; the entry is named by the id it was
  // shown with.
  void BreakpointAdd(const TBreakpoint& bp);
  void BreakpointEdit(const TBreakpoint& bp);
  void BreakpointDelete(const TBreakpoint& bp);
  // The last session's breakpoints, before any engine came.
  void RestoreBreakpoints(const TBreakpoints& saved);
  const TBreakpointList& Breakpoints() const { return breakpoints_; }
  // The user chose a frame in the stack window: the editor goes to its
  // line and the local context shows that frame's variables.
  void StackSelect(const std::string& filename, int line, int depth);

  // --- evaluation and tool windows ---
  void DoEval();
  void DoEval(const std::string& expression);
  void HandleStream(TDbgpConnection& s, const std::string& stream, const std::string& data);
  void HandleNotify(TDbgpConnection& s, const TNotification& notification);
  // depth: the stack depth the variables were asked at, -1 for the
  // engine's default (the top frame).
  void HandleContext(TDbgpConnection& s, int context, int depth, const TPropertyItems& vars);
  void ContextRefresh(int context);
  // The window of a context beyond the local and global ones was shown or
  // hidden: a shown one is asked for at every stop, and at once when what
  // it shows is not of this stop.
  void ContextShown(int context, bool shown);
  // The contexts the active engine named.
  const TContextNames& ContextNames() const;
  void StackGetContext(int depth);
  // The frame whose local variables the local context shows and asks at:
  // 0 after every break, else the one the user chose since.
  int SelectedFrame() const { return selected_frame_; }
  // What the context window (0 local, 1 global) says about its variables.
  const TContextState& ContextState(int context) const;
  void WatchesChange(const TPropertyItems& watches);
  void UpdateConfig();
  // The value tip for expression: show gets "EXPR = Getting..." at once,
  // then the engine's answer ("EXPR = TYPE: VALUE"; empty text: no tip).
  void ShowValueTip(const std::string& expression, std::function<void(const std::string&)> show);
  // The pointer left: an answer still to come is dropped.
  void EndValueTip();
  // Drops the watch and tip answers still to come: at Stop, on closing the
  // window and when the host goes.
  void DropPendingAnswers();

 private:
  bool IsActive(const TDbgpConnection& s) const { return sock_ == &s; }
  void Bind(TDbgpConnection& s);
  // No callback of s reaches this controller any more.
  void Unbind(TDbgpConnection& s);
  void ShowItems();
  // The engine's request is known: it is skipped, or it is debugged.
  void RequestKnown(TDbgpConnection& s, const TEngineRequest& request);
  // What init used to do at once: the engine's settings, its list item
  // (shown when it is its turn), the breakpoints, then run or step into.
  void StartDebugging(TDbgpConnection& s);
  // Tells the user which mapping row would place the engine's file uri at
  // an open document or a breakpoint's file, once per remote prefix.
  void OfferMapping(const TDbgpConnection& s, const std::string& uri);
  // The user took a proposed row: it joins the settings and is saved, and
  // the engines it is for name their files by it from now on.
  void AddMappingRow(const TMapRow& row);
  // An engine that matches skip_paths runs on unlisted.
  void Skip(TDbgpConnection& s);
  // What the engine has named of the files its script runs; null for an
  // engine without a turn.
  TEngineTrail* Trail(const TDbgpConnection& s);
  // The engine's run has ended: the user hears once why none of the
  // breakpoints stopped it, unless the user ended it.
  void TellUnhitBreakpoints(const TDbgpConnection& s);
  // The user's breakpoints that stop each time, as the engine has them.
  std::vector<TBreakpointOutcome> BreakpointOutcomes(const TDbgpConnection& s) const;
  // Notes from the status answer being handled where the engine stopped.
  void NoteStop(TDbgpConnection& s, bool stopped);
  // The item chosen when the engine shown has gone: the engine that has
  // waited longest at a stop, else the newest.
  int NextInTurn() const;
  void ConfigureConnection(TDbgpConnection& s);
  // The breakpoints of a new engine, then run (or step into its first line).
  void SendBreakpointsThenRun(TDbgpConnection& s);
  // Sends the engine what changed in the list since it last took commands,
  // when it takes them now.
  void SendBreakpointChanges(TDbgpConnection& s);
  // A logpoint goes to an engine the way it takes logpoints: whether the
  // list has one whose way is not known for the engine yet (and is asked).
  bool LogpointWayUnknown(const TDbgpConnection& s) const;
  // The engine's logpoints stop it (no xdebug_notify() there), and the list
  // has an enabled one.
  bool LogpointsStop(const TDbgpConnection& s) const;
  // The user's enabled breakpoints where the engine stands at the place
  // (the run to cursor's among them).
  std::vector<TBreakpoint> BreakpointsAt(const TDbgpConnection& s, const TBreakpoint& place) const;
  // A stop of such an engine: hidden where logpoints alone stopped it, else
  // the stop as any other, each with the logpoints' messages written.
  void AtLogpointStop(TDbgpConnection& s, const TLogpointStop& stop);
  // What a stop the user does not see does: the messages written, what
  // changed in the list sent, and the engine sent on (resume).
  void HiddenStop(TDbgpConnection& s, const std::vector<std::string>& messages, TRun resume);
  void WriteLogpointMessages(TDbgpConnection& s, const std::vector<std::string>& messages);
  // The engine said where one of its breakpoints is (breakpoint_resolved).
  void BreakpointResolved(TDbgpConnection& s, const TBreakpoint& resolved);
  // The active engine's word on where its breakpoints are redraws the
  // current document's markers that no longer show it.
  void RedrawResolvedMarkers();
  // A breakpoint_set's answer: the engine's id for the entry, or its refusal.
  void BreakpointSetAnswered(TDbgpConnection& s, int key, const TBreakpoint& bp, const TDbgpReply& reply);
  void SendBreakpointChangesToAll();
  // Adds the user's breakpoint to the list, or says why the list refuses it.
  bool AddBreakpoint(const TBreakpoint& bp);
  // The user's line breakpoint at the line, as the margin shows it; nullptr
  // for none.
  const TBreakpointEntry* LineBreakpointAt(const std::string& filename, int line);
  // A breakpoint (with a message: a logpoint) at the line, with its marker.
  void AddLineBreakpoint(const std::string& filename, int line, const std::string& message);
  // The list changed: the window shows it (and the session file keeps it).
  void ShowBreakpoints();
  // Entries of the current document take the lines their markers moved to.
  void FollowMarkers();
  // The same in every open document that has such entries, returning to the
  // current one after.
  void FollowMarkersOfOpenFiles();
  // The entry's marker in the current document on its line, of the kind its
  // state asks for.
  void DrawMarker(const TBreakpointEntry& entry);
  void EraseMarker(const TBreakpointEntry& entry);
  // The line the entry shows on in the current document: its marker's, else
  // the active engine's for it.
  int ShownLine(const TBreakpointEntry& entry);
  std::string CurrentFile();
  void ClearCurrentLine();
  // The refresh at a break: stack, breakpoints, contexts and watches.
  void RefreshAtBreak(TDbgpConnection& s);
  // Whether the top frame of the stack answer stands at one of the places
  // and no enabled breakpoint of the user's is there.
  bool StoppedOnlyAtRemoved(TDbgpConnection& s, const TDbgpReply& reply, const std::vector<TBreakpoint>& places);
  // Notes, for every engine that runs now, where the entry's breakpoint
  // stands there: it may stop there before it reads the removal.
  void NoteRemovedWhileRunning(const TBreakpointEntry& entry);
  // Removes what run to cursor left in the engine and forgets it.
  void RemoveRunToBreakpoint(TDbgpConnection& s);
  // The frame's place in the editor with the arrow, or a note beside the
  // stack of why its file cannot be shown (and no arrow left elsewhere).
  void ShowFrame(const TStackItem& frame);
  // Asks the active engine for the local variables of the frame at depth.
  void SelectFrame(int depth);
  // The engine moves on: what the context windows show is older than that.
  void ContextsGoStale();
  void ShowContextState(int context);
  void ForgetContexts();
  // Handlers for what is asked at a stop of the active engine; their
  // answers are dropped once it goes on or another engine is chosen.
  TStackCB StackAtThisStop();
  TContextCB ContextAtThisStop();

  IDebuggerPlugin& plugin_;
  IEditorPort& editor_;
  ISessionViews& views_;
  IListenerSwitch& listener_;
  IUserMessages& messages_;

  TDbgpConnection* sock_ = nullptr;
  TDbgpState state_ = TDbgpState::dsStopped;
  std::vector<TDbgpConnection*> items_{nullptr};
  int selected_ = 0;
  TReplyScope watch_replies_;
  TReplyScope tip_replies_;
  // The stack and contexts asked at the active engine's current stop: an
  // engine may answer out of order, after it was sent on.
  TReplyScope stop_replies_;
  // Every connection whose callbacks are bound here.
  std::vector<TDbgpConnection*> bound_;

  TBreakpointList breakpoints_;
  TMappingHelp mapping_help_;
  // Rows the user added whose save failed: they apply for this session
  // whatever the settings file says when it is read again.
  TMaps unsaved_rows_;
  // The one-time breakpoint of run to cursor, per engine, until the next
  // stop removes it; its id comes with the answer to its set.
  std::map<TEngineKey, TBreakpoint> run_to_;
  // Per engine: where breakpoints were removed or disabled while it ran.
  std::map<TEngineKey, std::vector<TBreakpoint>> removed_while_running_;
  // Per engine: how it was last sent on.
  std::map<TEngineKey, TRun> last_resume_;
  // Per engine asked: how it takes logpoints.
  TLogpointWays logpoint_ways_;
  // Per engine that has sent its init (and was not let go at once): its
  // request and what the list says of it.
  struct TEngineTurn {
    bool request_known = false;
    bool skipped = false;
    TEngineRequest request;
    // Init sent step_into: its first stop is at its first line.
    bool stepped_in = false;
    bool stopped_before = false;
    TEngineActivity activity;
    // The files it named as it ran, and whether its end was looked at.
    TEngineTrail trail;
    bool end_looked_at = false;
  };
  std::map<TEngineKey, TEngineTurn> turns_;
  // The breakpoint answers and the user's answers to offers that this
  // controller waits for; dropped with it.
  TReplyScope replies_;
  // The current-line arrow: its document, the engine's line it stands for
  // and its marker.
  struct TArrow {
    std::string filename;
    int engine_line = 0;
    int marker = 0;
  };
  TArrow arrow_;
  // Per document, how many lines the user typed (or took away) above the
  // engine's lines while this engine ran it.
  std::map<std::string, int> line_shifts_;
  // Documents whose markers this controller has made anew once.
  std::set<std::string> marked_files_;

  // The last stack of the active engine, which names the frames.
  TStackList stack_;
  int selected_frame_ = 0;
  struct TContextView {
    bool filled = false;  // shows an engine's answer
    int frame = 0;        // the frame of the variables shown (local context)
    bool stale = false;   // the engine has moved on since the answer
    TContextState shown;  // what the window was told last
  };
  // By context id: 0 and 1 always, the others the engine named.
  std::map<int, TContextView> contexts_{{0, {}}, {1, {}}};
  // The contexts beyond 0 and 1 whose windows show.
  std::set<int> shown_contexts_;
  // Per engine: the contexts it named.
  std::map<TEngineKey, TContextNames> context_names_;
  void ContextNamesArrived(TDbgpConnection& s, const TContextNames& names);
  // Whether the active engine named the context (0 and 1 always count).
  bool KnownContext(int context) const;
};
