// The user's breakpoints, and beside each what every engine reports of it.
//
// What the user asked for (type, place, enabled, condition, hits, ...)
// changes only through Add, Change and Remove. An engine's list updates that
// engine's part of each entry and nothing else: a breakpoint the engine does
// not know is set again, one it lists that no entry asked for is left alone.
// Every change waits per engine until that engine takes commands (DBGp
// engines read them only while stopped); TakeCommands then gives what brings
// that engine in line with the list, removals first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/DbgpTypes.h"

class TDbgpConnection;
using TEngineKey = const TDbgpConnection*;

// What one engine reports of one entry.
struct TEngineBreakpoint {
  std::string id;  // empty while the engine's answer has not named it
  // Whether the engine found code for it, and the line it chose (Xdebug
  // moves one on a line without code to the next line with code); 0 while
  // it has not said.
  TBreakpointResolved resolved = TBreakpointResolved::Unknown;
  int resolved_line = 0;
  int hit_count = 0;
  bool enabled = false;
  // The engine refused to set it: it is sent again once the user changes it.
  bool refused = false;
  // It was set under a name the engine no longer goes by (a mapping row
  // came while its answer was on the way): once named, it is set anew.
  bool set_again = false;
  // The user's fields as last sent to this engine.
  TBreakpoint sent;
};

struct TBreakpointEntry {
  // Stays with the entry for the list's life; the windows name entries by it.
  int key = 0;
  // What the user asked for. Its id is the key's text; its hit count the
  // active engine's, filled in by Shown.
  TBreakpoint wanted;
  // The editor marker that shows it, 0 for none, its kind, and the line it
  // was drawn on: a marker no longer there was moved by the lines typed
  // above it.
  int marker = 0;
  int drawn_kind = 0;
  int drawn_line = 0;
  std::map<TEngineKey, TEngineBreakpoint> engines;
};

// One command that brings an engine in line with the list.
struct TBreakpointCommand {
  enum class TKind { Set, Update, Remove } kind;
  int key = 0;            // the entry, 0 for a removal of a gone entry
  std::string engine_id;  // Update, Remove
  TBreakpoint bp;         // Set, Update: the user's fields
};

class TBreakpointList {
 public:
  const std::vector<TBreakpointEntry>& Entries() const { return entries_; }
  const TBreakpointEntry* Find(int key) const;

  // Why Add would refuse the breakpoint: the list holds as many as the
  // session file keeps, or the file could not keep it (BreakpointKeepFault);
  // empty when Add takes it.
  std::string AddFault(const TBreakpoint& wanted) const;
  // Returns the new entry's key; 0 when AddFault refuses it.
  int Add(const TBreakpoint& wanted);
  // Replaces what the user asked for; false when nothing saved changed, the
  // session file could not keep it (BreakpointKeepFault) or there is no such
  // entry.
  bool Change(int key, const TBreakpoint& wanted);
  bool Remove(int key);
  void SetMarker(int key, int marker, int drawn_kind, int drawn_line);

  // What the engine listed: its part of each entry it matches, by the id it
  // gave or, for one set and not yet named, by its place.
  void EngineListed(TEngineKey engine, const TBreakpoints& listed);
  // The engine named the breakpoint set for the entry, and may have said
  // whether it is resolved; for an entry removed since, the breakpoint is
  // removed with the next commands.
  void EngineSetAnswered(TEngineKey engine, int key, const std::string& id,
                         TBreakpointResolved resolved = TBreakpointResolved::Unknown);
  // The engine said where the breakpoint of that id is (a notification):
  // kept, for an id no answer has named yet, until one does (Xdebug tells
  // before its answer to the set); the oldest of too many are dropped.
  void EngineResolved(TEngineKey engine, const TBreakpoint& resolved);
  // The engine refused to set the entry's breakpoint.
  void EngineSetRefused(TEngineKey engine, int key);
  // The engine's breakpoint of the entry was removed for a while (run to
  // cursor needs its line): it is set again with the next commands.
  void EngineForgot(TEngineKey engine, int key);
  // The engine now knows the local files under local_prefix by other names
  // (a mapping row came): their breakpoints there are removed and set anew,
  // a breakpoint whose set is on the way once its answer names it.
  void EngineSetAgainUnder(TEngineKey engine, const std::string& local_prefix);
  void ForgetEngine(TEngineKey engine);
  // The commands waiting for the engine, marked sent. Removals come first,
  // so a breakpoint set again on its line never meets the one it replaces.
  std::vector<TBreakpointCommand> TakeCommands(TEngineKey engine);

  // The list as the windows show it: ids are the keys, hit counts and
  // resolved states those of the given engine (none: 0, Unknown).
  TBreakpoints Shown(TEngineKey engine) const;
  // The line the engine's breakpoint of the entry is at: the one it chose
  // once it resolved it, else the user's.
  static int EngineLine(const TBreakpointEntry& entry, TEngineKey engine);
  // What the user asked for, as the session file keeps it.
  TBreakpoints Saved() const;

 private:
  std::vector<TBreakpointEntry>::const_iterator At(int key) const;
  TBreakpointEntry* FindMutable(int key);

  std::vector<TBreakpointEntry> entries_;
  int next_key_ = 1;
  // Per engine: ids of breakpoints to remove there (their entries are gone
  // or are set anew).
  std::map<TEngineKey, std::vector<std::string>> removals_;
  // Per engine: where it said breakpoints are, of ids no answer named yet.
  std::map<TEngineKey, std::vector<TBreakpoint>> early_resolved_;
};
inline constexpr size_t kMaxEarlyResolved = 256;

// Whether two breakpoints are the same to the user (every field the session
// file keeps).
bool SameWanted(const TBreakpoint& a, const TBreakpoint& b);
// Whether an engine breakpoint is at the place of one set from bp: the same
// line (line and conditional breakpoints share it), or the same function,
// class, exception and expression.
bool SamePlace(const TBreakpoint& bp, const TBreakpoint& listed);
