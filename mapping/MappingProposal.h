// A mapping row to propose when an engine names a file that no row places:
// a local file with the same path tail (the last directories and the file
// name) tells which remote prefix stands for which local one.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

struct TMappingProposal {
  // The start of the engine's decoded file URI that the row replaces
  // ("file:///var/www/app/"), as a row's remote column keeps it.
  std::string remote;
  // The local folder that takes its place ("/home/me/shop/").
  std::string local;
  // How many path parts (directories and the file name) the two files share
  // at their end.
  size_t shared_parts = 0;

  bool operator==(const TMappingProposal&) const = default;
};

// The row that sends uri to the local file of candidates sharing the longest
// path tail with it. The file name alone is not enough: the tail must hold
// at least the file's folder too, since names like index.php are in every
// project. Two different rows with the same longest tail are ambiguous and
// give none; so do a malformed URI and one that is not a file URI. A
// drive-letter URI (file:///C:/app/x.php) is compared
// without ASCII case, as its file system does.
std::optional<TMappingProposal> ProposeMapping(const std::string& uri,
                                               const std::vector<std::string>& candidates);

// What a session proposes, each remote prefix once.
class TMappingHelp {
 public:
  // The proposal for the engine's uri, which the mapping placed at the
  // existing local file placed (empty when it placed it nowhere). A file not
  // placed is matched against the open documents and the breakpoints' files;
  // one placed at a file without breakpoints is matched against the
  // breakpoints' files only, since breakpoints set in another copy of the
  // script never hit. Nothing for a remote prefix proposed before.
  std::optional<TMappingProposal> Consider(const std::string& uri, const std::string& placed,
                                           const std::vector<std::string>& open_files,
                                           const std::vector<std::string>& breakpoint_files);
  // A new session proposes again.
  void Forget() { proposed_.clear(); }

 private:
  std::set<std::string> proposed_;
};
