#include "protocol/PropertyText.h"

#include <cstring>
#include <ostream>
#include <stdexcept>

#include "protocol/Base64.h"

TPropertyText::TPropertyText(std::string text) : kind_(TKind::Owned) {
  u_.owned = new std::string(std::move(text));
}

TPropertyText TPropertyText::Borrowed(const char* text, size_t size) {
  // Packets are far smaller; a size that does not fit is a caller's fault.
  if (size >= kUnknownSize) throw std::length_error("property text of " + std::to_string(size) + " bytes");
  TPropertyText t;
  t.u_.text = text;
  t.size_ = static_cast<uint32_t>(size);
  return t;
}

TPropertyText::TPropertyText(const TPropertyText& other) : TPropertyText(other.str()) {}

TPropertyText& TPropertyText::operator=(const TPropertyText& other) {
  if (this != &other) *this = TPropertyText(other);
  return *this;
}

void TPropertyText::Decode() const {
  std::string* decoded = new std::string(BytesToText(Base64Decode(u_.text)));
  u_.owned = decoded;
  kind_ = TKind::Owned;
}

size_t TPropertyText::CountSize() const {
  size_ = static_cast<uint32_t>(std::strlen(u_.text));
  return size_;
}

std::ostream& operator<<(std::ostream& out, const TPropertyText& text) { return out << text.view(); }
