#include "controller/Logpoints.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include <pugixml.hpp>

#include "mapping/DbgpErrors.h"
#include "protocol/DbgpConnection.h"

namespace {

constexpr const char* kTag = "vireo-logpoint";

// A PHP single-quoted string of text.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// A piece of a message: literal text, or the expression of a {part}.
struct TMessagePiece {
  std::string text;
  bool expression = false;
};

// The message in its pieces: "{{" and "}}" a brace each, an unclosed "{"
// text; never two literal pieces in a row.
std::vector<TMessagePiece> MessagePieces(const std::string& message) {
  std::vector<TMessagePiece> pieces;
  std::string literal;
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if ((c == '{' || c == '}') && i + 1 < message.size() && message[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    const size_t close = c == '{' ? message.find('}', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      literal += c;
      continue;
    }
    if (!literal.empty()) pieces.push_back({literal, false});
    literal.clear();
    pieces.push_back({message.substr(i + 1, close - i - 1), true});
    i = close;
  }
  if (!literal.empty()) pieces.push_back({literal, false});
  return pieces;
}

// PHP prints a part as print_r does, the way the notify condition sends it.
std::string PrintedPhp(const std::string& expression) { return "print_r((" + expression + "), true)"; }

bool IsPhp(const TDbgpConnection& sock) {
  std::string language = sock.Init().language;
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  return language == "php";
}

// The text of an eval's value: a scalar's data, a compound's type (and
// class), where the engine's language prints no text of it.
std::string ValueText(const TPropertyItem& item) {
  if (!item.haschildren && !item.children) return item.data.str();
  std::string text = item.datatype.str();
  if (!item.classname.empty()) text += " " + item.classname.str();
  return text;
}

// The engine's own words for a refused command ("error evaluating code"),
// else its code.
std::string ErrorWords(const pugi::xml_node& root) {
  const pugi::xml_node error = root.child("error");
  std::string words = error.child("message").text().get();
  return words.empty() ? "error " + std::string(error.attribute("code").value()) : words;
}

}  // namespace

std::string LogpointCondition(const std::string& message, const std::string& condition) {
  std::string parts;
  for (const TMessagePiece& piece : MessagePieces(message)) {
    if (!parts.empty()) parts += " . ";
    parts += piece.expression ? PrintedPhp(piece.text) : Quoted(piece.text);
  }
  if (parts.empty()) parts = Quoted({});
  const std::string notify = "xdebug_notify([" + Quoted(kTag) + ", " + parts + "]) && false";
  // PHP's && does not evaluate its right side when the left is false: no
  // line is written then, and the engine runs on all the same.
  return condition.empty() ? notify : "(" + condition + ") && " + notify;
}

bool LogpointText(const TNotification& notification, std::string& text) {
  if (notification.name != "user" || notification.value.empty()) return false;
  const TPropertyItem& value = notification.value[0];
  if (value.datatype != "array" || !value.children || value.children->size() != 2) return false;
  const TPropertyItem& tag = (*value.children)[0];
  if (tag.datatype != "string" || tag.data != kTag) return false;
  text = (*value.children)[1].data.str();
  return true;
}

void LearnLogpointWay(TDbgpConnection& sock, std::function<void(TDbgpConnection&, TLogpointWay)> done) {
  if (!IsPhp(sock)) {
    done(sock, TLogpointWay::Stop);
    return;
  }
  // Sent after notify_ok's feature_set, so its answer comes after that one.
  sock.SendEval("function_exists('xdebug_notify')", [&sock, done](const std::string& error, TPropertyItems& list) {
    const bool callable = error.empty() && !list.empty() && list[0].datatype == "bool" && list[0].data == "1";
    done(sock, callable && sock.FeatureOn("notify_ok") ? TLogpointWay::Notify : TLogpointWay::Stop);
  });
}

std::optional<TLogpointWay> TLogpointWays::Way(const TDbgpConnection& sock) const {
  const auto known = ways_.find(&sock);
  return known == ways_.end() ? std::nullopt : known->second.way;
}

void TLogpointWays::WhenKnown(TDbgpConnection& sock, std::function<void(TDbgpConnection&)> then) {
  const auto known = ways_.find(&sock);
  if (known != ways_.end() && known->second.way) {
    then(sock);
    return;
  }
  const bool asked = known != ways_.end();
  ways_[&sock].waiting.push_back(std::move(then));
  if (asked) return;
  LearnLogpointWay(sock, replies_.Guard([this](TDbgpConnection& s, TLogpointWay way) {
    TState& state = ways_[&s];
    state.way = way;
    for (auto& waiting : std::exchange(state.waiting, {})) waiting(s);
  }));
}

TBreakpoint LogpointSent(const TBreakpoint& wanted, TLogpointWay way) {
  if (wanted.log_message.empty()) return wanted;
  TBreakpoint sent = wanted;
  sent.log_message.clear();
  if (way == TLogpointWay::Notify) {
    sent.breakpointtype = TBreakpointType::btConditional;
    sent.expression = LogpointCondition(wanted.log_message, wanted.expression);
  } else {
    // The engine stops only where the user's condition holds, and each of
    // those stops writes the line.
    sent.breakpointtype = wanted.expression.empty() ? TBreakpointType::btLine : TBreakpointType::btConditional;
  }
  return sent;
}

TLogpointStop LogpointStopAt(const std::vector<TBreakpoint>& here, TRun sent_with, const TStopReason& reason,
                             int step_from, int depth) {
  TLogpointStop stop;
  // At an exception the line did not run as the user wrote it: the stop is
  // the exception's.
  if (!reason.exception.empty()) return stop;
  bool users = false;
  for (const TBreakpoint& bp : here) {
    if (bp.log_message.empty())
      users = true;
    else
      stop.messages.push_back(bp.log_message);
  }
  if (stop.messages.empty() || users) return stop;
  if (sent_with == TRun::Run) {
    stop.hidden = true;
    return stop;
  }
  if ((sent_with != TRun::StepOver && sent_with != TRun::StepOut) || step_from <= 0) return stop;
  if (depth <= 0) {
    stop.needs_depth = true;
    return stop;
  }
  // A step over ends at most as deep as it began, a step out above it.
  stop.hidden = sent_with == TRun::StepOver ? depth > step_from : depth >= step_from;
  stop.resume = TRun::StepOut;
  return stop;
}

namespace {

// The place of the engine's stop: from the stop's own answer where the
// engine said it (Xdebug), else from the top frame (stack_get -d 0). done
// gets the local file and the line, or an empty file where the engine says
// neither; it runs at once in the first case.
void StopPlace(TDbgpConnection& sock, std::function<void(TDbgpConnection&, const std::string& file, int line)> done) {
  if (!sock.stop_reason.filename.empty() && sock.stop_reason.lineno > 0) {
    done(sock, sock.stop_reason.filename, sock.stop_reason.lineno);
    return;
  }
  sock.SendCommand("stack_get", "-d 0", {}, [done](TDbgpConnection& s, const TDbgpReply& reply) {
    const pugi::xml_node top = reply.root.child("stack");
    std::string file;
    if (reply.error.empty() && top) {
      try {
        file = s.MapRemoteFile(top.attribute("filename").value());
      } catch (const EConvertError&) {
        file.clear();
      }
    }
    done(s, file, file.empty() ? 0 : top.attribute("lineno").as_int());
  });
}

// The frames of the engine's stack; 0 where it refuses.
void StackDepth(TDbgpConnection& sock, std::function<void(TDbgpConnection&, int depth)> done) {
  sock.SendCommand("stack_get", {}, {}, [done](TDbgpConnection& s, const TDbgpReply& reply) {
    int depth = 0;
    if (reply.error.empty())
      for (pugi::xml_node frame = reply.root.child("stack"); frame; frame = frame.next_sibling("stack")) ++depth;
    done(s, depth);
  });
}

}  // namespace

void JudgeLogpointStop(TDbgpConnection& sock, std::function<std::vector<TBreakpoint>(const TBreakpoint& place)> here_at,
                       TRun sent_with, int step_from, std::function<void(TDbgpConnection&, const TLogpointStop&)> done) {
  const TStopReason reason = sock.stop_reason;
  StopPlace(sock, [here_at, sent_with, step_from, done, reason](TDbgpConnection& s, const std::string& file, int line) {
    TBreakpoint place;
    place.breakpointtype = TBreakpointType::btLine;
    place.filename = file;
    place.lineno = line;
    const std::vector<TBreakpoint> here = file.empty() ? std::vector<TBreakpoint>{} : here_at(place);
    const TLogpointStop stop = LogpointStopAt(here, sent_with, reason, step_from);
    if (!stop.needs_depth) {
      done(s, stop);
      return;
    }
    StackDepth(s, [here, sent_with, step_from, done, reason](TDbgpConnection& c, int depth) {
      done(c, LogpointStopAt(here, sent_with, reason, step_from, depth));
    });
  });
}

void TLogpointWays::Sending(TDbgpConnection& sock, TRun run) {
  step_from_.erase(&sock);
  if (Way(sock) != TLogpointWay::Stop || (run != TRun::StepOver && run != TRun::StepOut)) return;
  StackDepth(sock, replies_.Guard([this](TDbgpConnection& s, int depth) { step_from_[&s] = depth; }));
}

int TLogpointWays::StepFrom(const TDbgpConnection& sock) const {
  const auto from = step_from_.find(&sock);
  return from == step_from_.end() ? 0 : from->second;
}

void EvaluateLogpointMessage(TDbgpConnection& sock, const std::string& message,
                             std::function<void(const std::string& text)> done) {
  const std::vector<TMessagePiece> pieces = MessagePieces(message);
  // The texts of the pieces, filled in as the answers come.
  struct TRound {
    std::vector<std::string> texts;
    size_t waiting = 0;
    std::function<void(const std::string&)> done;
    void Answered() {
      if (--waiting > 0) return;
      std::string whole;
      for (const std::string& t : texts) whole += t;
      done(whole);
    }
  };
  auto round = std::make_shared<TRound>();
  round->done = std::move(done);
  round->waiting = 1;  // until every eval is sent
  round->texts.resize(pieces.size());
  const bool php = IsPhp(sock);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].expression) {
      round->texts[i] = pieces[i].text;
      continue;
    }
    ++round->waiting;
    const std::string asked = php ? PrintedPhp(pieces[i].text) : pieces[i].text;
    const std::string shown = pieces[i].text;
    const int id = sock.SendCommand("eval", {}, asked, [round, i, shown](TDbgpConnection& s, const TDbgpReply& reply) {
      if (!reply.error.empty()) {
        round->texts[i] = "{" + shown + ": " + ErrorWords(reply.root) + "}";
      } else {
        TPropertyItems list;
        s.ParseProperties(reply.root, list, reply.storage, PacketBytes(reply.storage));
        round->texts[i] = list.empty() ? std::string() : ValueText(list[0]);
      }
      round->Answered();
    });
    if (id < 0) {
      round->texts[i] = "{" + shown + ": the engine is gone}";
      round->Answered();
    }
  }
  round->Answered();
}
