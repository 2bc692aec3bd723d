// A connection over a fake transport whose source copies land in a temporary
// directory of its own, for tests of path mapping and of source copies.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapping/SourceCopyDir.h"
#include "mapping/UrlCodec.h"
#include "protocol/DbgpConnection.h"
#include "support/FakeTransport.h"

// Own namespace: other test headers of the same program define fakes of
// the same names.
namespace vireo_files_test {

class RecordingMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Sets an environment variable, or removes it for nullptr, for the lifetime
// of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Points TMPDIR at a fresh directory for the lifetime of the object (and
// hides XDG_RUNTIME_DIR, which would come first), so that the private folder
// of source copies is made inside it and those of one test never meet those
// of another.
class ScopedTempDir {
 public:
  ScopedTempDir() : path(MakeDir()), tmpdir_("TMPDIR", path.c_str()), runtime_("XDG_RUNTIME_DIR", nullptr) {
    SourceCopyDir::RemoveAll();
  }
  ~ScopedTempDir() {
    SourceCopyDir::RemoveAll();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  std::string path;  // without a trailing "/"

 private:
  static std::string MakeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vireo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
  ScopedEnv tmpdir_;
  ScopedEnv runtime_;
};

// Owns the connection under test and remembers the raw transport pointer.
// The temporary directory is declared first so that it outlives the
// connection, whose destruction touches the copies.
class ConnectionFixture : public ::testing::Test {
 protected:
  ConnectionFixture() { sock = Connect(transport); }

  std::unique_ptr<TDbgpConnection> Connect(FakeTransport*& raw) {
    auto t = std::make_unique<FakeTransport>();
    raw = t.get();
    return std::make_unique<TDbgpConnection>(std::move(t), messages);
  }

  // Delivers one packet with the XML declaration and lets the reader run.
  void Feed(const std::string& body) {
    transport->Deliver(Packet(Xml(body)));
    sock->ReadDBGP();
  }

  // Sets the engine's server and IDE key the way an engine does: by its init
  // packet. local_setup is on for that packet only, so the script's own URI
  // maps without a message or a source request and the test starts clean.
  void Announce(const std::string& idekey, const std::string& proxied = {}) {
    const bool saved = sock->local_setup;
    sock->local_setup = true;
    std::string attrs = "fileuri=\"file:///var/www/index.php\" language=\"PHP\" "
                        "protocol_version=\"1.0\" appid=\"4242\" idekey=\"" + idekey + "\"";
    if (!proxied.empty()) attrs += " proxied=\"" + proxied + "\"";
    Feed("<init xmlns=\"urn:debugger_protocol_v1\" " + attrs + "></init>");
    sock->local_setup = saved;
  }

  // The private folder of the copies, inside the test's TMPDIR.
  static std::string CopyDir() { return SourceCopyDir::Path(); }
  // Where the copy of a URI is expected: the copies' folder, "dbgp_" and the
  // URL-encoded URI.
  std::string CopyName(const std::string& uri) const { return CopyDir() + "dbgp_" + UrlEncode(uri); }

  // The URIs of the "source" commands sent so far, by transaction id.
  std::map<std::string, std::string> SourceRequests() const {
    std::map<std::string, std::string> out;
    for (const std::string& line : transport->Lines()) {
      const std::string head = "source -i ";
      if (line.rfind(head, 0) != 0) continue;
      const size_t space = line.find(' ', head.size());
      if (space == std::string::npos || line.compare(space, 4, " -f ") != 0) continue;
      out[line.substr(head.size(), space - head.size())] = line.substr(space + 4);
    }
    return out;
  }

  ScopedTempDir tmp;
  RecordingMessages messages;
  FakeTransport* transport = nullptr;
  std::unique_ptr<TDbgpConnection> sock;
};

}  // namespace vireo_files_test
