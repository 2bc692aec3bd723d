// A text field of a property record. The parser lets it point into the bytes
// of the packet it came from, which the tree keeps (TPropertyItems::storage),
// and leaves a Base64 value undecoded until somebody reads it: a large answer
// then costs neither an allocation per field nor the decoding of values that
// are never shown. Everything else (a text set by code, any copy) owns its
// bytes, so a record copied out of a tree stays valid when the tree goes.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class TPropertyText {
 public:
  TPropertyText() noexcept = default;
  TPropertyText(std::string text);
  TPropertyText(std::string_view text) : TPropertyText(std::string(text)) {}
  TPropertyText(const char* text) : TPropertyText(std::string(text)) {}
  // A view of NUL-terminated text that lives at least as long as this field
  // (the tree's storage, or static text). Its length is counted when asked.
  static TPropertyText Borrowed(const char* text) noexcept {
    TPropertyText t;
    t.u_.text = text;
    t.size_ = kUnknownSize;
    return t;
  }
  // The same with its length known: the text may hold NUL bytes.
  static TPropertyText Borrowed(const char* text, size_t size);
  // Base64 text in such storage, decoded on the first read into text as
  // BytesToText gives it.
  static TPropertyText Base64(const char* text) noexcept {
    TPropertyText t;
    t.u_.text = text;
    t.kind_ = TKind::Base64;
    return t;
  }

  // A copy owns its bytes: it never points into another tree's storage.
  TPropertyText(const TPropertyText& other);
  // Moves and the release are inline: a large tree has hundreds of
  // thousands of fields.
  TPropertyText(TPropertyText&& other) noexcept : u_(other.u_), size_(other.size_), kind_(other.kind_) {
    other.Reset();
  }
  TPropertyText& operator=(const TPropertyText& other);
  TPropertyText& operator=(TPropertyText&& other) noexcept {
    if (this == &other) return *this;
    Release();
    u_ = other.u_;
    size_ = other.size_;
    kind_ = other.kind_;
    other.Reset();
    return *this;
  }
  ~TPropertyText() { Release(); }

  // The text always ends with a NUL, which size() does not count. Inline
  // for the views, which is what a parsed tree holds.
  const char* c_str() const {
    if (kind_ == TKind::Borrowed) return u_.text;
    if (kind_ == TKind::Base64) Decode();
    return u_.owned->c_str();
  }
  const char* data() const { return c_str(); }
  size_t size() const {
    if (kind_ == TKind::Borrowed) return size_ != kUnknownSize ? size_ : CountSize();
    if (kind_ == TKind::Base64) Decode();
    return u_.owned->size();
  }
  size_t length() const { return size(); }
  bool empty() const {
    if (kind_ == TKind::Borrowed) return size_ == kUnknownSize ? u_.text[0] == '\0' : size_ == 0;
    return size() == 0;
  }
  std::string_view view() const { return {c_str(), size()}; }
  std::string str() const { return std::string(view()); }
  void clear() noexcept { *this = TPropertyText(); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return str(); }

  friend bool operator==(const TPropertyText& a, const TPropertyText& b) { return a.view() == b.view(); }
  friend bool operator==(const TPropertyText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TPropertyText& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const TPropertyText& a, const std::string& b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const TPropertyText& a, const TPropertyText& b) {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const TPropertyText& a, std::string_view b) { return a.view() <=> b; }
  friend std::string operator+(const TPropertyText& a, std::string_view b) { return a.str().append(b); }
  friend std::string operator+(const TPropertyText& a, const char* b) { return a.str().append(b); }
  friend std::string operator+(const TPropertyText& a, const std::string& b) { return a.str().append(b); }
  friend std::string operator+(std::string_view a, const TPropertyText& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const char* a, const TPropertyText& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(std::string a, const TPropertyText& b) { return a.append(b.view()); }
  friend std::string operator+(const TPropertyText& a, const TPropertyText& b) { return a.str().append(b.view()); }
  friend std::ostream& operator<<(std::ostream& out, const TPropertyText& text);

 private:
  enum class TKind : uint8_t { Borrowed, Owned, Base64 };
  static constexpr uint32_t kUnknownSize = UINT32_MAX;
  void Release() noexcept {
    if (kind_ == TKind::Owned) delete u_.owned;
  }
  void Reset() noexcept {
    u_.text = "";
    size_ = 0;
    kind_ = TKind::Borrowed;
  }
  // Turns a Base64 view into the owned decoded text.
  void Decode() const;
  // Counts and keeps the size of a view.
  size_t CountSize() const;

  // Borrowed and Base64: the text in the storage; Owned: a std::string of
  // its own.
  mutable union {
    const char* text;
    std::string* owned;
  } u_{""};
  mutable uint32_t size_ = 0;
  mutable TKind kind_ = TKind::Borrowed;
};
