/*
 * Makes owned texts, counts sent bytes and decodes Base64 for the one-word text field. A borrowed
 * or Base64 word points into storage the field does not own; an owned one points to a heap record
 * with the text and its sent count. The first read of a Base64 field rewrites its word even
 * through a const reference, so threads sharing one need a lock.
 */
#include "protocol/PropertyText.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "mapping/TextUtil.h"
#include "protocol/Base64.h"

TPropertyText::TPropertyText(std::string text) : TPropertyText(TOwned{std::move(text), 0}) {
  // Set afterwards, because the argument has been moved from by now.
  Owned()->sent = Owned()->text.size();
}

TPropertyText::TPropertyText(TOwned owned) : word_(Word(new TOwned(std::move(owned)), TKind::Owned)) {}

// A copy of a value keeps how many bytes the engine sent for it, so that a
// copied record still tells a value the engine cut.
TPropertyText::TPropertyText(const TPropertyText& other) : TPropertyText(TOwned{other.str(), other.SentBytes()}) {}

TPropertyText& TPropertyText::operator=(const TPropertyText& other) {
  // The copy is complete before the old text is released, so a failed allocation leaves this field
  // unchanged.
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

size_t TPropertyText::SentBytes() const {
  switch (Kind()) {
    case TKind::Borrowed: return std::strlen(ViewText());
    case TKind::Base64: return Base64DecodedSize(Base64Text());
    case TKind::Owned: break;
  }
  return Owned()->sent;
}

bool TPropertyText::SentAny() const {
  switch (Kind()) {
    case TKind::Borrowed: return ViewText()[0] != '\0';
    case TKind::Base64: return Base64DecodesToAny(Base64Text());
    case TKind::Owned: break;
  }
  return Owned()->sent > 0;
}

// The :: is needed, as the member ToInt hides the free function.
bool TPropertyText::ParseInt(int& value) const { return ::ToInt(view(), value); }

void TPropertyText::Decode() const {
  std::string bytes = Base64Decode(Base64Text());
  // Taken before BytesToText, which may change the length. The replaced word owned nothing, so
  // nothing is released.
  const size_t sent = bytes.size();
  word_ = Word(new TOwned{BytesToText(std::move(bytes)), sent}, TKind::Owned);
}

std::ostream& operator<<(std::ostream& out, const TPropertyText& text) { return out << text.view(); }
