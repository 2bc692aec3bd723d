#include "controller/EngineTurns.h"

#include <memory>

#include <pugixml.hpp>

#include "controller/SessionTables.h"
#include "mapping/TextUtil.h"
#include "mapping/UrlCodec.h"
#include "protocol/DbgpConnection.h"

namespace {

// Xdebug's context of the superglobals.
constexpr int kSuperglobalsContext = 1;
// A method is a word; a URI may be long, and the list shows one line.
constexpr size_t kMethodBytes = 16;
constexpr size_t kUriBytes = 200;
constexpr size_t kFileNameBytes = 80;

// The engine's text fit for one line: control characters become "?", and
// a text longer than max_bytes keeps its start and ends in "…".
std::string OneLine(std::string_view text, size_t max_bytes) {
  const std::string_view head = Utf8Head(text, max_bytes);
  std::string line;
  line.reserve(head.size() + 3);
  for (char c : head) line += (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') ? '?' : c;
  if (head.size() < text.size()) line += "\xE2\x80\xA6";
  return line;
}

std::string StringValue(const std::string& error, const TPropertyItems& list, size_t max_bytes) {
  if (!error.empty() || list.empty() || list[0].datatype != "string") return {};
  return OneLine(list[0].data.view(), max_bytes);
}

// The last part of a file URI, as a user reads it.
std::string FileNameOfUri(std::string_view uri) {
  const size_t slash = uri.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? uri : uri.substr(slash + 1);
  std::string decoded;
  try {
    decoded = UrlDecode(name);
  } catch (const std::exception&) {
    decoded = std::string(name);
  }
  return OneLine(decoded, kFileNameBytes);
}

}  // namespace

void AskEngineRequest(TDbgpConnection& sock, std::function<void(TDbgpConnection&, const TEngineRequest&)> done) {
  auto request = std::make_shared<TEngineRequest>();
  const auto ask = [&sock](const char* name, TPropertyDone answered) {
    TPropertyRequest property;
    property.fullname = std::string("$_SERVER['") + name + "']";
    property.context = kSuperglobalsContext;
    sock.GetProperty(property, std::move(answered));
  };
  ask("REQUEST_METHOD", [request](const std::string& error, TPropertyItems& list) {
    request->method = StringValue(error, list, kMethodBytes);
  });
  // The engine answers in order: the method has come when the URI does.
  ask("REQUEST_URI", [&sock, request, done = std::move(done)](const std::string& error, TPropertyItems& list) {
    request->uri = StringValue(error, list, kUriBytes);
    // A request without a URI is none (a script that sets one method only).
    if (request->uri.empty()) request->method.clear();
    done(sock, *request);
  });
}

bool StopPlaceOfAnswer(const TDbgpConnection& sock, std::string& uri, int& line) {
  if (!sock.xml) return false;
  const pugi::xml_node message = sock.xml->document_element().child("xdebug:message");
  uri = message.attribute("filename").value();
  return !uri.empty() && ToInt(message.attribute("lineno").value(), line);
}

std::string EngineActivityText(const TEngineActivity& a) {
  switch (a.state) {
    // Announced and not sent on yet: the engine waits before its first line.
    case TDbgpState::dsStarting: return "waiting at its first line";
    case TDbgpState::dsRunning: return "running";
    case TDbgpState::dsStopping:
    case TDbgpState::dsStopped: return "ending";
    case TDbgpState::dsBreak: break;
  }
  if (a.at_first_line) return "waiting at its first line";
  if (a.stop_uri.empty()) return "stopped";
  return "stopped at " + FileNameOfUri(a.stop_uri) + ":" + std::to_string(a.stop_line);
}

std::string EngineItemText(const TInit& init, const TEngineRequest& request, const std::string& activity) {
  std::string text = ConnectionItemText(init);
  if (!init.appid.empty()) text += " pid " + OneLine(init.appid, kMethodBytes);
  if (!request.uri.empty()) text += " " + request.method + " " + request.uri;
  if (!activity.empty()) text += ": " + activity;
  return text;
}

bool NewEngineTakesTheWindow(const TDbgpConnection* active, TRun last_sent) {
  if (active == nullptr) return true;
  // An engine that has not been sent on yet waits at its first line.
  if (active->state == TDbgpState::dsBreak || active->state == TDbgpState::dsStarting) return false;
  const bool steps = last_sent == TRun::StepInto || last_sent == TRun::StepOver || last_sent == TRun::StepOut;
  return !(active->state == TDbgpState::dsRunning && steps);
}

bool GlobMatches(std::string_view pattern, std::string_view text) {
  // Greedy with one point to return to: the last "*" takes one character
  // more each time the rest fails, which is enough for patterns of "*", "?"
  // and plain characters, in time proportional to their product at worst.
  size_t p = 0, t = 0, star = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_t = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool EngineSkipped(const std::vector<std::string>& patterns, const std::string& file, const std::string& uri) {
  const std::string_view path = std::string_view(uri).substr(0, uri.find('?'));
  for (const std::string& pattern : patterns) {
    if (pattern.empty()) continue;
    if (GlobMatches(pattern, file)) return true;
    if (!path.empty() && GlobMatches(pattern, path)) return true;
  }
  return false;
}

bool BeyondMaxConnections(int max_connections, size_t engines) {
  return max_connections > 0 && engines >= static_cast<size_t>(max_connections);
}

std::string DetachedBeyondMaxText(const TInit& init, int max_connections) {
  const std::string n = std::to_string(max_connections);
  return "Let the engine of " + ConnectionItemText(init) + " run on without debugging: " + n +
         (max_connections == 1 ? " engine is" : " engines are") + " connected already (max_connections " + n +
         "). Raise max_connections in the Config dialog (0: no limit) to debug more at once.\n";
}
