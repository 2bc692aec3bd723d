// What tells one engine from another in a list of many (the web request it
// serves, what it is doing now), which engine the user sees, and which
// engines the settings say to leave alone. Shared by every front end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DbgpTypes.h"

class TDbgpConnection;

// The web request an engine serves; both empty for a script started from a
// command line. Each text is the engine's, bounded and without control
// characters, so that it fits one line of a list.
struct TEngineRequest {
  std::string method;  // "GET"
  std::string uri;     // "/visit?name=Ann"
};

// Asks the engine, in its superglobals context, for
// $_SERVER['REQUEST_METHOD'] and $_SERVER['REQUEST_URI']; done runs once
// when both have been answered (a refusal or another type leaves a text
// empty). Sent with reply handlers, so a refusal shows no message; done
// does not run when the connection goes first.
void AskEngineRequest(TDbgpConnection& sock, std::function<void(TDbgpConnection&, const TEngineRequest&)> done);

// Where an engine's status answer says it stopped (Xdebug names the file
// URI and the line in an xdebug:message element); false when the answer
// being handled says nothing of it.
bool StopPlaceOfAnswer(const TDbgpConnection& sock, std::string& uri, int& line);

// What an engine is doing, as the list says it: "running", "waiting at its
// first line" (announced and not sent on yet, or stopped by a first
// step_into), "stopped at index.php:7" (the file's name from the stop's
// URI; "stopped" while that is not known), "ending".
struct TEngineActivity {
  TDbgpState state = TDbgpState::dsStarting;
  bool at_first_line = false;
  std::string stop_uri;
  int stop_line = 0;
};
std::string EngineActivityText(const TEngineActivity& activity);

// The list item of an engine: "FILE (SERVER IDEKEY) pid APPID METHOD URI:
// ACTIVITY"; the pid, request and activity only where known.
std::string EngineItemText(const TInit& init, const TEngineRequest& request, const std::string& activity);

// A new engine is shown (becomes the one the windows follow) only while the
// one shown is not stopped (at a break, or at its first line before it was
// sent on), nor on its way to the next line of a step the user sent it
// (last_sent): the engine the user works with keeps the
// windows, and the newcomer waits in the list. active may be null.
bool NewEngineTakesTheWindow(const TDbgpConnection* active, TRun last_sent);

// Whether one of the patterns matches the engine's first file or the path
// of its request URI (the query left out, so that a path named in a query
// does not count). In a pattern "*" stands for any run of characters, "/"
// included, and "?" for one.
bool EngineSkipped(const std::vector<std::string>& patterns, const std::string& file, const std::string& uri);
bool GlobMatches(std::string_view pattern, std::string_view text);

// Whether one more engine goes beyond max_connections (0: no limit) with
// `engines` engines already taken.
bool BeyondMaxConnections(int max_connections, size_t engines);
// The Output window's line for an engine let go for that reason.
std::string DetachedBeyondMaxText(const TInit& init, int max_connections);
