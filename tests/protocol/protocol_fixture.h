// Shared pieces of the protocol client tests: a connection on a scripted
// transport, a message box whose behaviour a test scripts, and a recorder of
// every callback the connection makes.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "protocol/DbgpConnection.h"
#include "support/FakeTransport.h"

// Records every message box. The hook runs while the box is "open", the way a
// modal box keeps the event loop (and so the packet reader) running.
class RecordingMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override {
    texts.push_back(text);
    if (onShow) onShow(text);
  }
  std::vector<std::string> texts;
  std::function<void(const std::string&)> onShow;
};

// Frames a response element with the given attributes and content.
inline std::string Response(const std::string& attrs, const std::string& inner = {}) {
  return Packet(Xml("<response " + attrs + ">" + inner + "</response>"));
}

inline std::string ErrorElement(const std::string& code, const std::string& message) {
  return "<error code=\"" + code + "\"><message><![CDATA[" + message + "]]></message></error>";
}

// A captured Xdebug packet in wire form.
inline std::string Capture(const std::string& name) {
  std::ifstream in(std::string(VIREO_XDEBUG_DATA) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing capture " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The XML data of a packet in wire form.
inline std::string XmlOfPacket(const std::string& wire) {
  const size_t nul = wire.find('\0');
  return wire.substr(nul + 1, std::stoul(wire.substr(0, nul)));
}

inline std::unique_ptr<pugi::xml_document> ParseXml(const std::string& text) {
  auto doc = std::make_unique<pugi::xml_document>();
  const auto result = doc->load_buffer(text.data(), text.size(), kDbgpParseOptions, pugi::encoding_utf8);
  if (!result) throw std::runtime_error(std::string("test XML does not parse: ") + result.description());
  return doc;
}

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() { NewConnection(); }

  // Replaces the connection by a fresh one without callbacks.
  void NewConnection() {
    sock.reset();
    auto transport = std::make_unique<FakeTransport>();
    t = transport.get();
    sock = std::make_unique<TDbgpConnection>(std::move(transport), messages);
  }

  void Feed(const std::string& bytes) {
    t->Deliver(bytes);
    sock->ReadDBGP();
  }

  // Delivers bytes and reads until a pass ends without an error; returns the
  // messages of the errors that left the reader on the way.
  std::vector<std::string> FeedAll(const std::string& bytes) {
    t->Deliver(bytes);
    std::vector<std::string> errors;
    for (int pass = 0; pass < 1000; ++pass) {
      try {
        sock->ReadDBGP();
        return errors;
      } catch (const EDbgpError& e) {
        errors.emplace_back(e.what());
      }
    }
    ADD_FAILURE() << "the reader keeps failing on the same data";
    return errors;
  }

  // Asks for the property expression; its answer's list, once it has come,
  // is moved into into (with the storage it holds), and its error into
  // error.
  int AskInto(const std::string& expression, TPropertyItems& into, std::string* error = nullptr) {
    TPropertyRequest request;
    request.fullname = expression;
    return sock->GetProperty(request, [&into, error](const std::string& e, TPropertyItems& list) {
      if (error) *error = e;
      into = std::move(list);
    });
  }

  // Protocol log lines that begin with prefix.
  std::vector<std::string> Log(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : sock->debugdata)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  // Command lines as the engine receives them: the sent byte stream split at
  // its NULs. Every line must end with its NUL, however the writes were cut.
  std::vector<std::string> Sent() const {
    std::string all;
    for (const auto& s : t->sent) all += s;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1)
      lines.push_back(all.substr(start, nul - start));
    EXPECT_EQ(start, all.size()) << "sent bytes do not end with a NUL: " << all.substr(start);
    return lines;
  }

  // Makes every callback append a line to events; value lists are described
  // while they are still valid (the connection releases them afterwards).
  void RecordCallbacks() {
    sock->OnDbgpBreak([this](TDbgpConnection&, bool stopped) {
      events.push_back(std::string("break ") + (stopped ? "stopped" : "paused") + " in " +
                       DbgpStateName(sock->state));
    });
    sock->OnDbgpStream([this](TDbgpConnection&, const std::string& type, const std::string& data) {
      events.push_back("stream " + type + ": " + data);
    });
    sock->OnDbgpStack([this](TDbgpConnection&, const TStackList& s) {
      events.push_back("stack " + std::to_string(s.size()));
    });
    sock->OnDbgpBreakpoints([this](TDbgpConnection&, const TBreakpoints& b) {
      events.push_back("breakpoints " + std::to_string(b.size()));
    });
    auto vars = [this](const char* kind) {
      return [this, kind](TDbgpConnection&, int context, const TPropertyItems& list) {
        std::string line = std::string(kind) + " " + std::to_string(context);
        for (const auto& p : list) line += " [" + p.fullname + "=" + p.data + "]";
        events.push_back(line);
      };
    };
    sock->OnDbgpEval(vars("eval"));
    const auto context = vars("context");
    sock->OnDbgpContext(
        [context](TDbgpConnection& s, int c, int, const TPropertyItems& list) { context(s, c, list); });
  }

  RecordingMessages messages;
  FakeTransport* t = nullptr;
  std::unique_ptr<TDbgpConnection> sock;
  std::vector<std::string> events;
};

// A property list parsed from a context_get answer, and the document its
// texts point into; the list's children go with the test.
class PropertyListTest : public ProtocolTest {
 protected:
  ~PropertyListTest() override { FreePropertyChildren(list); }

  // Loads a response element that holds inner into doc.
  void Load(const std::string& inner) {
    doc = ParseXml(Xml(R"(<response command="context_get" transaction_id="1">)" + inner + "</response>"));
  }
  // Parses the children of such a response into list.
  void Parse(const std::string& inner) {
    Load(inner);
    sock->ParseProperties(doc->document_element(), list);
  }

  std::unique_ptr<pugi::xml_document> doc;
  TPropertyItems list;
};
