#include "protocol/PropertyText.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "protocol/Base64.h"

TPropertyText::TPropertyText(std::string text) : word_(Word(new std::string(std::move(text)), TKind::Owned)) {}

TPropertyText::TPropertyText(const TPropertyText& other) : TPropertyText(other.str()) {}

TPropertyText& TPropertyText::operator=(const TPropertyText& other) {
  if (this != &other) *this = TPropertyText(other);
  return *this;
}

void TPropertyText::AddressOutOfRange(const void* address) noexcept {
  std::fprintf(stderr,
               "Vireo: a property text at address %p is above the user-space addresses this build supports "
               "(below 2^62); run Vireo without address tagging or high-address mappings.\n",
               address);
  std::abort();
}

void TPropertyText::Decode() const {
  word_ = Word(new std::string(BytesToText(Base64Decode(Base64Text()))), TKind::Owned);
}

std::ostream& operator<<(std::ostream& out, const TPropertyText& text) { return out << text.view(); }
