// Translation between an engine's file URIs and local paths, and the naming
// of source copies fetched from the engine. A connection derives from this
// and supplies the three hooks at the bottom.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "mapping/MapRows.h"

class TPathMapper {
 public:
  TMaps maps;
  bool use_source = false;
  bool local_setup = false;
  // Whether the URI translated last was not a drive-letter URI.
  bool remote_unix = true;
  // URIs whose source copy has been requested, in request order. Added to
  // only by NoteSourceFile.
  std::vector<std::string> source_files;

  // Engine URI -> local file name (a source copy when nothing else applies).
  // Throws EConvertError for a malformed percent escape.
  std::string MapRemoteFile(const std::string& uri);
  // The existing local file that the rows (or the engine's own path) give a
  // file URI, without fetching anything; empty text when there is none, and
  // for a URI that names a source copy or is malformed.
  std::string PlacedLocalFile(const std::string& uri) const;
  // Local file name -> engine URI, or empty text when it cannot be mapped.
  std::string MapLocalFile(const std::string& f);
  // Name of the source copy of a URI; requests the source the first time.
  std::string GetSourceCopyName(const std::string& uri);
  // The URI whose source copy is the file f, or empty text.
  std::string FindSourceUri(const std::string& f);
  // Adds uri to source_files; false when it is there already. An engine
  // names as many files as it likes (a stack of 50,000 frames): each is
  // found by a look-up, never by a scan of the others.
  bool NoteSourceFile(const std::string& uri);

  // A "file:///" URI names the path after "file://"; a drive-letter URI
  // (file:///C:/...) names no local file on this machine and gives "".
  static std::string UriToPath(const std::string& u);
  // Where the copy of a URI is kept: the process's private folder for
  // copies (SourceCopyDir), "dbgp_" and the URL-encoded URI (which leaves no
  // separator in the name). Empty text when that folder cannot be made.
  static std::string SourceCopyName(const std::string& uri);
  // Whether the row is for this engine: its server and IDE key columns are
  // empty or name the engine's.
  bool RowApplies(const TMapRow& row) const;

 protected:
  TPathMapper() = default;
  virtual ~TPathMapper() = default;

  // The engine's address (proxied or peer) and IDE key, which select the
  // rows that apply.
  virtual const std::string& MappingServer() const = 0;
  virtual const std::string& MappingIdeKey() const = 0;
  virtual void ShowMappingMessage(const std::string& text) = 0;
  // Sends the "source" request for a URI.
  virtual void RequestSource(const std::string& uri) = 0;

 private:
  // The first row that applies to the decoded URI u, or null.
  const TMapRow* RowFor(const std::string& u) const;

  // The URI of each copy name in source_files.
  std::unordered_map<std::string, std::string> uri_of_copy_;
};
