// The host version that vireo-host reports to its plugins, and the two forms
// in which the host's version request answers.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct THostVersion {
  uint16_t Major = 8;
  // The digits of minor and patch, run together ("6" for 8.6, "51" for 8.5.1).
  QString Digits = QStringLiteral("6");

  // Major in the high word; the digits read as one number in the low word.
  uint32_t Plain() const;
  // Major in the high word; the digits padded with zeros to three.
  uint32_t Padded() const;
};

// MAJOR.MINOR[.PATCH], decimal digits only; minor and patch together have at
// most three digits, because the padded form has no room for more.
std::optional<THostVersion> ParseHostVersion(const QString& text);
