// Value records and callback types that carry debugger data between a
// connection and the rest of Vireo. Text is UTF-8, in std::string or, in
// property records, TPropertyText.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

// The mapping rows a connection is configured with travel with these records.
#include "mapping/MapRows.h"
#include "protocol/PropertyText.h"

class TDbgpConnection;

enum class TDbgpState { dsStarting, dsStopping, dsStopped, dsRunning, dsBreak };

const char* DbgpStateName(TDbgpState s);

enum class TRun { Run, StepInto, StepOver, StepOut, Stop, Detach };

struct TStackItem {
  int level = 0;
  std::string stacktype;
  std::string filename;  // local file name, already mapped
  int lineno = 0;
  std::string where;
  std::string fileuri;  // the engine's own name of the file
};
using TStackList = std::vector<TStackItem>;

struct TInit {
  std::string filename;  // local file name of the script
  std::string language;
  std::string appid;
  std::string idekey;
  std::string server;  // proxied address, or the peer address
  std::string fileuri;  // the engine's own name of the script
};

// A member's visibility and kind, from the words of the engine's facet
// ("static public", "constant", "readonly return_value virtual").
enum class TVisibility : uint8_t { None, Public, Protected, Private };
struct TFacets {
  TVisibility visibility = TVisibility::None;
  bool is_static = false;
  bool constant = false;
  // The value the function just stepped out of returned (the engine's
  // $__RETURN_VALUE): read-only, no variable of the script.
  bool return_value = false;
  bool operator==(const TFacets&) const = default;
};
TFacets PropertyFacets(std::string_view facet);
// The facet's words a user reads beside the type ("private static"); empty
// for a member without visibility or kind.
std::string PropertyFacetText(const TFacets& facets);

struct TPropertyItem;
class TPropertyItems;
// A child list belongs to the item that points to it and is released only by
// FreePropertyChildren; copying an item copies the link, not the subtree. The
// parser makes its child lists in the tree's arena (TPropertyArena), which
// the top list's storage holds.
using PPropertyItems = TPropertyItems*;

struct TPropertyItem {
  // Provided, so that a new record in a list (emplace_back()) is built from
  // the initializers below only, not zeroed as a whole first: a large answer
  // builds tens of thousands of them.
  TPropertyItem() noexcept {}
  TPropertyText name;
  TPropertyText fullname;
  TPropertyText datatype;
  TPropertyText classname;
  bool constant = false;
  bool haschildren = false;
  // The engine sent children below this property, deeper than a tree is
  // kept (kMaxPropertyDepth); they were not read.
  bool deeper_cut = false;
  // Read from the facet attribute; it fits beside the flags above.
  TFacets facets;
  TPropertyText size;
  TPropertyText page;
  TPropertyText pagesize;
  TPropertyText address;
  TPropertyText key;
  TPropertyText numchildren;
  TPropertyText data;
  PPropertyItems children = nullptr;
};

// A list of property records. A parsed list also holds the bytes its tree's
// texts point into and the arena of its child lists (storage), as long as
// the list or a copy of it lives; a list built by code needs none. A list
// built by code takes its room from the heap; a copy of any list does too.
class TPropertyItems : public std::pmr::vector<TPropertyItem> {
 public:
  using std::pmr::vector<TPropertyItem>::vector;
  std::shared_ptr<const void> storage;
};

// The levels of a property tree read from an engine's answer: the top
// level is 1. An engine nests as deep as it likes (a tree 100,000 levels
// deep is a few megabytes); every walk of a tree may then go this deep and
// no deeper, which is far beyond any max_depth a user sets.
inline constexpr int kMaxPropertyDepth = 256;
// The levels kept of a tree from an engine that was asked for max_depth:
// those, and a margin, as an engine may count its levels from the property
// or from below it; kMaxPropertyDepth for a max_depth that is no positive
// number, and never more.
int KeptTreeDepth(int max_depth);
// Shown on a property whose deeper levels were not read.
inline constexpr const char* kDeeperLevelsNote = "deeper levels not shown";

// The children the engine has (numchildren), or those it sent when it did not
// say; and how many it sends per page (pagesize, 0 when not given).
int PropertyChildTotal(const TPropertyItem& item);
int PropertyPageSize(const TPropertyItem& item);
// The engine's page of children that follows the loaded ones, or -1 when
// all are loaded or the engine pages nothing.
int PropertyNextPage(const TPropertyItem& item, int loaded);

// Whether the engine sent fewer bytes of the value than its size says
// (max_data). Asked of the value when wanted: counting the bytes sent reads
// the whole value, which the read of a large answer leaves to the values
// somebody shows; a value decoded for showing keeps its count.
bool PropertyTruncated(const TPropertyItem& item);

// The type as a user reads it: an array with its count ("array (42)"), an
// object by its class name, anything else by the engine's type.
std::string PropertyTypeText(const TPropertyItem& item);

// The name as a user reads it: an inherited private member, which the
// engine names *Class*name, as "name (Class)"; anything else as it is.
std::string PropertyShownName(std::string_view name);
// The value as a user reads it: a boolean as true or false, anything else
// as the engine sent it.
std::string_view PropertyShownData(const TPropertyItem& item);

// After a value shown in part: "… (cut, SIZE bytes in all)".
std::string PropertyCutNote(const std::string& size);
// The same after a value the engine cut (PropertyTruncated); empty for a
// whole value.
std::string PropertyCutText(const TPropertyItem& item);
// After the children shown, when more are left: "… 10 more".
std::string PropertyMoreText(int more);

// What a property request asks for and where it looks; a field
// left at its default leaves the engine's own default.
struct TPropertyRequest {
  std::string fullname;
  int page = 0;        // -p: the page of children (0 is the first)
  int depth = -1;      // -d: the stack depth the name is looked up in
  int context = -1;    // -c: the context the name is looked up in
  bool whole = false;  // -m 0: the whole value, whatever max_data says
};

// Releases every child list below the items of list, deepest first: those
// built by code at once, the parser's with their tree's arena when the
// storage that holds it goes. The list itself keeps its items; their
// children links are gone afterwards.
void FreePropertyChildren(TPropertyItems& list);

// Owns a property list and every child list below its items, and releases
// them when it goes, also when its scope is left by an exception.
class TPropertyTree {
 public:
  TPropertyTree() = default;
  ~TPropertyTree() { FreePropertyChildren(list); }
  TPropertyTree(const TPropertyTree&) = delete;
  TPropertyTree& operator=(const TPropertyTree&) = delete;
  TPropertyItems list;
};

enum class TBreakpointType { btLine, btCall, btReturn, btException, btConditional, btWatch };

// Whether the engine found code where a breakpoint is (its "resolved"
// attribute); Unknown for an engine that does not say.
enum class TBreakpointResolved { Unknown, Resolved, Unresolved };

// The DBGp name of a breakpoint type ("line", "call", ...).
const char* BreakpointTypeName(TBreakpointType t);

struct TBreakpoint {
  std::string id;
  int marker = 0;
  TBreakpointType breakpointtype = TBreakpointType::btLine;
  std::string filename;
  int lineno = 0;
  bool enabled = false;
  std::string functionname;
  std::string classname;
  bool temporary = false;
  int hit_count = 0;
  int hit_value = 0;
  std::string hit_condition;
  std::string exception;
  std::string expression;
  // A logpoint's message, with {expression} parts; empty for a breakpoint
  // that stops. Never sent as it is: LogpointSent makes it a condition, or
  // a breakpoint whose stops are not shown, as the engine takes logpoints.
  std::string log_message;
  // What the engine says; never sent to it.
  TBreakpointResolved resolved = TBreakpointResolved::Unknown;
};
using TBreakpoints = std::vector<TBreakpoint>;

// What an engine says without being asked (a "notify" packet). Xdebug sends
// "breakpoint_resolved", "error" (PHP's warnings, notices, ...) and "user"
// (xdebug_notify()); another name comes with whatever of the fields below
// its packet has.
struct TNotification {
  std::string name;
  // Where the script was: the local file, already mapped, and its line; empty
  // and 0 when the engine does not say.
  std::string filename;
  int lineno = 0;
  // Of an error: its kind as the engine names it ("Warning", "Notice",
  // "Deprecated", "Fatal error", ...).
  std::string kind;
  // Of an error: its message. Of a user notification: the value the script
  // passed, as one text (a string as it is, an array or object with its
  // first members). At most kNotificationTextBytes, a longer text cut with
  // the mark of its whole size.
  std::string message;
  // Of a user notification: the value as a property tree.
  TPropertyItems value;
  // Of breakpoint_resolved: the breakpoint as the engine now has it (its
  // id, the line it chose, resolved).
  TBreakpoint breakpoint;
};
inline constexpr size_t kNotificationTextBytes = size_t{64} << 10;

// The notification as one line for the user, its kind first:
// "[Warning] careful now at /srv/t.php:5", "[xdebug_notify] 42 at ...".
std::string NotificationText(const TNotification& n);

// Why the engine stopped, as its answer to a run or a step says: where, and
// for a stop at an exception breakpoint (a PHP error kind too) the
// exception's class or kind, its code and its message.
struct TStopReason {
  std::string filename;  // local, already mapped; empty when not said
  int lineno = 0;
  std::string exception;
  std::string code;
  std::string message;  // at most kNotificationTextBytes, as a notification's
  std::string fileuri;  // the engine's own name of the file
};
// "RuntimeException (code 42): went wrong"; empty for a stop at no exception.
std::string ExceptionText(const TStopReason& stop);
// " at FILE:LINE", or empty text where the engine did not say.
std::string PlaceText(const std::string& filename, int lineno);

// Callbacks. Lists passed by reference belong to the connection for the
// duration of the call; a receiver copies what it keeps.
using TStackCB = std::function<void(TDbgpConnection& Sender, const TStackList& Stack)>;
using TBreakCB = std::function<void(TDbgpConnection& Sender, bool Stopped)>;
using TStreamCB =
    std::function<void(TDbgpConnection& Sender, const std::string& stream, const std::string& data)>;
using TInitCB = std::function<void(TDbgpConnection& Sender, const TInit& init)>;
using TVarsCB =
    std::function<void(TDbgpConnection& Sender, int context, const TPropertyItems& list)>;
using TContextCB = std::function<void(TDbgpConnection& Sender, int context, int depth,
                                      const TPropertyItems& list)>;
// A context the engine lists (context_names): its id for context_get -c and
// its name as the engine gives it ("Locals", "User defined constants").
struct TContextName {
  int id = 0;
  std::string name;
  bool operator==(const TContextName&) const = default;
};
using TContextNames = std::vector<TContextName>;
// How many contexts, and how long a name, are taken from an engine.
inline constexpr size_t kMaxContexts = 16;
inline constexpr size_t kMaxContextNameBytes = 256;
using TContextNamesCB = std::function<void(TDbgpConnection& Sender, const TContextNames& names)>;
using TBreakpointsCB =
    std::function<void(TDbgpConnection& Sender, const TBreakpoints& breakpoints)>;
using TNotifyCB = std::function<void(TDbgpConnection& Sender, const TNotification& notification)>;
