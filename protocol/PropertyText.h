// A text field of a property record. The parser lets it point into the bytes
// of the packet it came from, which the tree keeps (TPropertyItems::storage),
// and leaves a Base64 value undecoded until somebody reads it: a large answer
// then costs neither an allocation per field nor the decoding of values that
// are never shown. Everything else (a text set by code, any copy) owns its
// bytes, so a record copied out of a tree stays valid when the tree goes.
//
// A field is one machine word, since a large answer has hundreds of
// thousands of them: the address of its text, with what the address points
// to kept in the word's two top bits. A view into a packet may start at any
// byte, so there are no free low bits; the top ones are free because Linux
// hands user space addresses below 2^47 on x86-64 and below 2^48 on
// aarch64. Higher addresses exist only for a mapping that asks for one with
// a hint above that line (five-level page tables, 52-bit arm64), which
// nothing in this process does; aarch64 memory tags sit in bits 56-59; and
// x86-64 address masking is off unless a process turns it on. Every address
// is checked as it goes into a word, and a word turns back into the very
// pointer it came from through uintptr_t.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

static_assert(sizeof(void*) == 8 && sizeof(uintptr_t) == 8,
              "property texts keep their kind in the top bits of a 64-bit address");

class TPropertyText {
 public:
  TPropertyText() noexcept = default;
  TPropertyText(std::string text);
  TPropertyText(std::string_view text) : TPropertyText(std::string(text)) {}
  TPropertyText(const char* text) : TPropertyText(std::string(text)) {}
  // A view of NUL-terminated text that lives at least as long as this field
  // (the tree's storage, or static text). Its length is counted when asked:
  // text from XML holds no NUL byte, and text that may hold one is owned.
  static TPropertyText Borrowed(const char* text) noexcept { return TPropertyText(Word(text, TKind::Borrowed)); }
  // Base64 text in such storage, decoded on the first read into text as
  // BytesToText gives it (which may hold NUL bytes; its size is kept).
  static TPropertyText Base64(const char* text) noexcept { return TPropertyText(Word(text, TKind::Base64)); }

  // A copy owns its bytes: it never points into another tree's storage.
  TPropertyText(const TPropertyText& other);
  // Moves and the release are inline: a large tree has hundreds of
  // thousands of fields.
  TPropertyText(TPropertyText&& other) noexcept : word_(other.word_) { other.word_ = 0; }
  TPropertyText& operator=(const TPropertyText& other);
  TPropertyText& operator=(TPropertyText&& other) noexcept {
    if (this == &other) return *this;
    Release();
    word_ = other.word_;
    other.word_ = 0;
    return *this;
  }
  ~TPropertyText() { Release(); }

  // The text always ends with a NUL, which size() does not count. Inline
  // for the views, which is what a parsed tree holds.
  const char* c_str() const {
    if (Kind() == TKind::Borrowed) return ViewText();
    if (Kind() == TKind::Base64) Decode();
    return OwnedText()->c_str();
  }
  const char* data() const { return c_str(); }
  size_t size() const {
    if (Kind() == TKind::Borrowed) return std::strlen(ViewText());
    if (Kind() == TKind::Base64) Decode();
    return OwnedText()->size();
  }
  size_t length() const { return size(); }
  bool empty() const {
    if (Kind() == TKind::Borrowed) return ViewText()[0] == '\0';
    return size() == 0;
  }
  std::string_view view() const {
    if (Kind() == TKind::Borrowed) return ViewText();
    if (Kind() == TKind::Base64) Decode();
    return *OwnedText();
  }
  std::string str() const { return std::string(view()); }
  // How many bytes the engine sent for the text: those of a decoded value
  // before any bytes that are no UTF-8 were mended, counted without
  // decoding the value; for any other text its size.
  size_t SentBytes() const;
  // Whether that is more than none, without counting them all.
  bool SentAny() const;
  // The text as a decimal int, read as ToInt reads it: a large answer has a
  // count, a page and a page size on each of thousands of containers, and a
  // view of a few digits is read here without measuring its length first.
  bool ToInt(int& value) const {
    if (Kind() == TKind::Borrowed) {
      const char* s = ViewText();
      int v = 0;
      int i = 0;
      // Nine digits always fit an int.
      for (; i < 9 && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
      if (i > 0 && s[i] == '\0') {
        value = v;
        return true;
      }
    }
    return ParseInt(value);
  }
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
  // Borrowed and Base64: the word is the address of text in the storage;
  // Owned: of a TOwned of the field's own. Borrowed is 0, so a view's word
  // is its address as it is.
  enum class TKind : uintptr_t { Borrowed = 0, Owned = 1, Base64 = 2 };
  static constexpr unsigned kKindShift = 62;
  static constexpr uintptr_t kAddressMask = (uintptr_t{1} << kKindShift) - 1;

  struct TOwned {
    std::string text;
    size_t sent;
  };
  explicit TPropertyText(TOwned owned);
  explicit TPropertyText(uintptr_t word) noexcept : word_(word) {}
  static uintptr_t Word(const void* address, TKind kind) noexcept {
    const auto bits = reinterpret_cast<uintptr_t>(address);
    if (bits >> kKindShift) [[unlikely]] AddressOutOfRange(address);
    return bits | static_cast<uintptr_t>(kind) << kKindShift;
  }
  // Stops the process: a field that dropped the top bits of an address
  // would read other memory than the text.
  [[noreturn]] static void AddressOutOfRange(const void* address) noexcept;

  TKind Kind() const noexcept { return static_cast<TKind>(word_ >> kKindShift); }
  // The text of a view; the zero word, which every empty and moved-from
  // field has, reads as "". A constant zero lets the compiler drop the
  // release of fields moved out of.
  const char* ViewText() const noexcept { return word_ ? reinterpret_cast<const char*>(word_) : ""; }
  const char* Base64Text() const noexcept { return reinterpret_cast<const char*>(word_ & kAddressMask); }
  TOwned* Owned() const noexcept { return reinterpret_cast<TOwned*>(word_ & kAddressMask); }
  const std::string* OwnedText() const noexcept { return &Owned()->text; }
  void Release() noexcept {
    if (Kind() == TKind::Owned) delete Owned();
  }
  // Turns a Base64 view into the owned decoded text.
  void Decode() const;
  // ToInt for any text: a sign, more digits, or no number at all.
  bool ParseInt(int& value) const;

  mutable uintptr_t word_ = 0;
};

static_assert(sizeof(TPropertyText) == 8, "a property text is one word: records of large answers stay small");
