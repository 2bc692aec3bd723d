/*
 * Reads a version text and packs it into one 32-bit number in two forms that differ in the low
 * word.
 */
#include "hostapp/HostVersion.h"

#include <QRegularExpression>

uint32_t THostVersion::Plain() const { return (uint32_t{Major} << 16) | Digits.toUInt(); }

// 8.6 gives 600 here and 6 in Plain; 8.5.1 gives 510 here and 51 there.
uint32_t THostVersion::Padded() const {
  return (uint32_t{Major} << 16) | Digits.leftJustified(3, u'0').toUInt();
}

std::optional<THostVersion> ParseHostVersion(const QString& text) {
  static const QRegularExpression form(QStringLiteral(R"(^(\d{1,5})\.(\d+)(?:\.(\d+))?$)"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const uint major = m.captured(1).toUInt();
  const QString digits = m.captured(2) + m.captured(3);
  if (major > 0xFFFF || digits.size() > 3) return std::nullopt;
  return THostVersion{static_cast<uint16_t>(major), digits};
}
