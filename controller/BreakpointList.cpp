#include "controller/BreakpointList.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <unordered_map>

#include "config/SessionFile.h"
#include "mapping/TextUtil.h"
#include "controller/SessionTables.h"

namespace {

auto WantedFields(const TBreakpoint& b) {
  return std::tie(b.breakpointtype, b.filename, b.lineno, b.enabled, b.functionname, b.classname, b.temporary,
                  b.hit_value, b.hit_condition, b.exception, b.expression, b.log_message);
}

// The fields breakpoint_update can change; any other change means removing
// the engine's breakpoint and setting it again.
bool OnlyUpdatableDiffer(const TBreakpoint& a, const TBreakpoint& b) {
  TBreakpoint x = a;
  x.enabled = b.enabled;
  x.hit_value = b.hit_value;
  x.hit_condition = b.hit_condition;
  return SameWanted(x, b);
}

bool HasPlace(TBreakpointType type) {
  return type == TBreakpointType::btLine || type == TBreakpointType::btConditional;
}

// Equal for breakpoints at one place (SamePlace), so that a place finds its
// candidates at once: the line and the file without case for those with a
// place, the type for the others, which SamePlace then tells apart.
std::string PlaceKey(const TBreakpoint& bp) {
  if (!HasPlace(bp.breakpointtype)) return "type " + std::to_string(static_cast<int>(bp.breakpointtype));
  std::string key = std::to_string(bp.lineno) + " ";
  for (const char c : bp.filename) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return key;
}

}  // namespace

bool SameWanted(const TBreakpoint& a, const TBreakpoint& b) { return WantedFields(a) == WantedFields(b); }

bool SamePlace(const TBreakpoint& bp, const TBreakpoint& listed) {
  // The engine keeps one breakpoint per line, of either kind.
  if (HasPlace(bp.breakpointtype) || HasPlace(listed.breakpointtype))
    return HasPlace(bp.breakpointtype) && HasPlace(listed.breakpointtype) && bp.lineno == listed.lineno &&
           SameFileNoCase(bp.filename, listed.filename);
  return bp.breakpointtype == listed.breakpointtype && bp.functionname == listed.functionname && bp.classname == listed.classname &&
         bp.exception == listed.exception && bp.expression == listed.expression;
}

std::vector<TBreakpointEntry>::const_iterator TBreakpointList::At(int key) const {
  // Keys grow with each entry added and removals keep the order, so the
  // list is sorted by key: an engine's thousands of answers, each naming
  // its entry, and a restore of thousands cost a search each instead of a
  // scan.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const TBreakpointEntry& e, int k) { return e.key < k; });
  return it != entries_.end() && it->key == key ? it : entries_.end();
}

const TBreakpointEntry* TBreakpointList::Find(int key) const {
  auto it = At(key);
  return it == entries_.end() ? nullptr : &*it;
}

std::string TBreakpointList::AddFault(const TBreakpoint& wanted) const {
  if (entries_.size() >= kMaxSessionEntries)
    return "there are " + std::to_string(entries_.size()) + " breakpoints already, the most that are kept; remove some first";
  return BreakpointKeepFault(wanted);
}

TBreakpointEntry* TBreakpointList::FindMutable(int key) { return const_cast<TBreakpointEntry*>(Find(key)); }

int TBreakpointList::Add(const TBreakpoint& wanted) {
  if (!AddFault(wanted).empty()) return 0;
  TBreakpointEntry entry;
  entry.key = next_key_++;
  entry.wanted = wanted;
  entry.wanted.id = std::to_string(entry.key);
  entry.wanted.hit_count = 0;
  entry.wanted.marker = 0;
  entries_.push_back(std::move(entry));
  return entries_.back().key;
}

bool TBreakpointList::Change(int key, const TBreakpoint& wanted) {
  TBreakpointEntry* entry = FindMutable(key);
  if (!entry || SameWanted(entry->wanted, wanted) || !BreakpointKeepFault(wanted).empty()) return false;
  const std::string id = entry->wanted.id;
  entry->wanted = wanted;
  entry->wanted.id = id;
  entry->wanted.hit_count = 0;
  entry->wanted.marker = 0;
  return true;
}

bool TBreakpointList::Remove(int key) {
  auto it = At(key);
  if (it == entries_.end()) return false;
  // One not yet named is removed when the answer to its set names it.
  for (const auto& [engine, part] : it->engines)
    if (!part.id.empty()) removals_[engine].push_back(part.id);
  entries_.erase(it);
  return true;
}

void TBreakpointList::SetMarker(int key, int marker, int drawn_kind, int drawn_line) {
  if (TBreakpointEntry* entry = FindMutable(key)) {
    entry->marker = marker;
    entry->drawn_kind = marker > 0 ? drawn_kind : 0;
    entry->drawn_line = marker > 0 ? drawn_line : 0;
  }
}

namespace {

// What the engine says of its breakpoint; one that does not say changes
// nothing.
void TakeResolved(TEngineBreakpoint& part, const TBreakpoint& said) {
  if (said.resolved == TBreakpointResolved::Unknown) return;
  part.resolved = said.resolved;
  if (said.lineno > 0) part.resolved_line = said.lineno;
}

}  // namespace

void TBreakpointList::EngineResolved(TEngineKey engine, const TBreakpoint& resolved) {
  if (resolved.id.empty()) return;
  for (TBreakpointEntry& e : entries_) {
    auto p = e.engines.find(engine);
    if (p == e.engines.end() || p->second.id != resolved.id) continue;
    TakeResolved(p->second, resolved);
    return;
  }
  std::vector<TBreakpoint>& early = early_resolved_[engine];
  if (early.size() >= kMaxEarlyResolved) early.erase(early.begin());
  early.push_back(resolved);
}

void TBreakpointList::EngineListed(TEngineKey engine, const TBreakpoints& listed) {
  // An engine may list thousands: each is found through an index, by its
  // id, or by its place among those not named yet (the first in the list's
  // order either way).
  std::vector<bool> matched(entries_.size(), false);
  std::unordered_map<std::string, size_t> named;
  std::unordered_map<std::string, std::vector<size_t>> unnamed_at;  // by PlaceKey
  for (size_t i = entries_.size(); i-- > 0;) {
    auto p = entries_[i].engines.find(engine);
    if (p == entries_[i].engines.end()) continue;
    if (!p->second.id.empty()) named[p->second.id] = i;
    else unnamed_at[PlaceKey(p->second.sent)].push_back(i);
  }
  for (const TBreakpoint& bp : listed) {
    TEngineBreakpoint* part = nullptr;
    if (auto n = named.find(bp.id); n != named.end()) {
      part = &entries_[n->second].engines[engine];
      matched[n->second] = true;
    }
    auto u = part ? unnamed_at.end() : unnamed_at.find(PlaceKey(bp));
    if (u != unnamed_at.end()) {
      std::vector<size_t>& at = u->second;
      // Last in the vector is first in the list; one of a kind without a
      // place is checked field by field.
      for (size_t k = at.size(); k-- > 0 && !part;) {
        TEngineBreakpoint& candidate = entries_[at[k]].engines[engine];
        if (!SamePlace(candidate.sent, bp)) continue;
        part = &candidate;
        part->id = bp.id;
        matched[at[k]] = true;
        named.emplace(bp.id, at[k]);
        at.erase(at.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    if (!part) continue;
    TakeResolved(*part, bp);
    part->hit_count = bp.hit_count;
    part->enabled = bp.enabled;
  }
  // An entry whose named breakpoint the engine no longer lists is set there
  // again. One not yet named may have been set after this list was asked for.
  for (size_t i = 0; i < entries_.size(); ++i) {
    auto p = entries_[i].engines.find(engine);
    if (!matched[i] && p != entries_[i].engines.end() && !p->second.id.empty()) entries_[i].engines.erase(p);
  }
}

void TBreakpointList::EngineSetAnswered(TEngineKey engine, int key, const std::string& id,
                                        TBreakpointResolved resolved) {
  // A notice that came before the answer belongs to this id only.
  std::vector<TBreakpoint> notices;
  if (auto early = early_resolved_.find(engine); early != early_resolved_.end() && !id.empty()) {
    auto& list = early->second;
    auto split = std::stable_partition(list.begin(), list.end(), [&](const TBreakpoint& b) { return b.id != id; });
    notices.assign(split, list.end());
    list.erase(split, list.end());
  }
  TBreakpointEntry* entry = FindMutable(key);
  if (!entry) {
    if (!id.empty()) removals_[engine].push_back(id);
    return;
  }
  auto p = entry->engines.find(engine);
  if (p == entry->engines.end()) return;
  if (p->second.set_again) {
    if (!id.empty()) removals_[engine].push_back(id);
    entry->engines.erase(p);
    return;
  }
  p->second.id = id;
  TBreakpoint answered;
  answered.resolved = resolved;
  TakeResolved(p->second, answered);
  for (const TBreakpoint& n : notices) TakeResolved(p->second, n);
}

void TBreakpointList::EngineSetRefused(TEngineKey engine, int key) {
  TBreakpointEntry* entry = FindMutable(key);
  if (!entry) return;
  auto p = entry->engines.find(engine);
  if (p != entry->engines.end()) p->second.refused = true;
}

void TBreakpointList::EngineForgot(TEngineKey engine, int key) {
  if (TBreakpointEntry* entry = FindMutable(key)) entry->engines.erase(engine);
}

void TBreakpointList::EngineSetAgainUnder(TEngineKey engine, const std::string& local_prefix) {
  for (TBreakpointEntry& e : entries_) {
    if (e.wanted.filename.empty() || !StartsWithIgnoringAsciiCase(e.wanted.filename, local_prefix)) continue;
    auto p = e.engines.find(engine);
    if (p == e.engines.end()) continue;
    TEngineBreakpoint& part = p->second;
    if (part.id.empty() && !part.refused) {
      part.set_again = true;
      continue;
    }
    if (!part.id.empty()) removals_[engine].push_back(part.id);
    e.engines.erase(p);
  }
}

void TBreakpointList::ForgetEngine(TEngineKey engine) {
  for (TBreakpointEntry& e : entries_) e.engines.erase(engine);
  removals_.erase(engine);
  early_resolved_.erase(engine);
}

std::vector<TBreakpointCommand> TBreakpointList::TakeCommands(TEngineKey engine) {
  std::vector<TBreakpointCommand> out;
  using K = TBreakpointCommand::TKind;
  auto r = removals_.find(engine);
  if (r != removals_.end()) {
    for (const std::string& id : r->second) out.push_back({K::Remove, 0, id, {}});
    r->second.clear();
  }
  std::vector<TBreakpointCommand> sets;
  for (TBreakpointEntry& e : entries_) {
    auto p = e.engines.find(engine);
    if (p == e.engines.end()) {
      sets.push_back({K::Set, e.key, {}, e.wanted});
      e.engines[engine].sent = e.wanted;
      continue;
    }
    TEngineBreakpoint& part = p->second;
    if (SameWanted(part.sent, e.wanted)) continue;
    if (part.refused) {
      sets.push_back({K::Set, e.key, {}, e.wanted});
      part = TEngineBreakpoint{};
      part.sent = e.wanted;
      continue;
    }
    // A breakpoint not yet named waits for its name before it changes.
    if (part.id.empty()) continue;
    if (OnlyUpdatableDiffer(part.sent, e.wanted)) {
      TBreakpoint bp = e.wanted;
      bp.id = part.id;
      out.push_back({K::Update, e.key, part.id, bp});
      part.sent = e.wanted;
      continue;
    }
    out.push_back({K::Remove, e.key, part.id, {}});
    sets.push_back({K::Set, e.key, {}, e.wanted});
    part = TEngineBreakpoint{};
    part.sent = e.wanted;
  }
  out.insert(out.end(), sets.begin(), sets.end());
  return out;
}

TBreakpoints TBreakpointList::Shown(TEngineKey engine) const {
  TBreakpoints out;
  out.reserve(entries_.size());
  for (const TBreakpointEntry& e : entries_) {
    TBreakpoint bp = e.wanted;
    bp.marker = e.marker;
    auto p = engine ? e.engines.find(engine) : e.engines.end();
    if (p != e.engines.end()) {
      bp.hit_count = p->second.hit_count;
      bp.resolved = p->second.resolved;
    }
    out.push_back(std::move(bp));
  }
  return out;
}

int TBreakpointList::EngineLine(const TBreakpointEntry& entry, TEngineKey engine) {
  auto p = engine ? entry.engines.find(engine) : entry.engines.end();
  if (p == entry.engines.end() || !HasPlace(entry.wanted.breakpointtype)) return entry.wanted.lineno;
  const TEngineBreakpoint& part = p->second;
  // Only for what was sent as the user has it now: a changed one is set anew.
  if (part.resolved != TBreakpointResolved::Resolved || part.resolved_line <= 0 || !SameWanted(part.sent, entry.wanted))
    return entry.wanted.lineno;
  return part.resolved_line;
}

TBreakpoints TBreakpointList::Saved() const {
  TBreakpoints out;
  out.reserve(entries_.size());
  for (const TBreakpointEntry& e : entries_) out.push_back(e.wanted);
  return out;
}
