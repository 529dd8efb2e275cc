// Address words written straight into the block buffer: prefix, number printed with the word's
// profile format, the decimal-point and trailing-zero rules, suffix. Every write is bounded by the
// capacity the caller gives; a word that does not fit returns -1 and leaves the text terminated.
#include "module/blocks/word_format.h"

#include "module/blocks/fixed_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace usipost {
namespace {

// Copies text at dst; -1 when it does not fit with its terminator.
int CopyWithin(char* dst, int capacity, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  if (n >= capacity) return -1;
  std::memcpy(dst, text, n + 1);
  return n;
}

// Points at the conversion letter of a format (already checked safe); null when it has none.
const char* FindConversion(const char* format) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q != '\0' && std::strchr("-+ #0123456789.", *q) != nullptr) ++q;
    return *q != '\0' ? q : nullptr;
  }
  return nullptr;
}

// True when the format ends with an exponent conversion, so that the printed text may end with
// an exponent that belongs to the number (as opposed to a literal tail).
bool EndsWithExponentConversion(const char* format) {
  const char* conversion = FindConversion(format);
  return conversion != nullptr && conversion[1] == '\0' &&
         std::strchr("eEgGaA", *conversion) != nullptr;
}

// Index where a trailing exponent ("e+20", "E-05", "p+3") starts in text, or n when none.
int ExponentStart(const char* text, int n) {
  int i = n;
  while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
  if (i == n) return n;
  if (i > 0 && (text[i - 1] == '+' || text[i - 1] == '-')) --i;
  if (i > 0 && std::strchr("eEpP", text[i - 1]) != nullptr) return i - 1;
  return n;
}

// Applies the decimal rules to the printed number of n characters at text (capacity bytes
// available); returns its new length or -1 when the added point does not fit. The rules work on
// the mantissa: a trailing exponent is kept whole after it.
int ApplyDecimalRules(char* text, int n, int capacity, bool exponentForm, int avp, int av0) {
  const int mantissaEnd = exponentForm ? ExponentStart(text, n) : n;
  const int exponentLength = n - mantissaEnd;
  const void* found = std::memchr(text, '.', mantissaEnd);
  if (found == nullptr) {
    if (avp == 0) return n;
    if (n + 1 >= capacity) return -1;
    std::memmove(text + mantissaEnd + 1, text + mantissaEnd, exponentLength + 1);
    text[mantissaEnd] = '.';
    return n + 1;
  }
  if (av0 != 0) return n;
  const int point = static_cast<int>(static_cast<const char*>(found) - text);
  int keep = mantissaEnd;
  while (keep > point + 1 && text[keep - 1] == '0') --keep;
  if (keep == point + 1 && avp == 0) keep = point;
  std::memmove(text + keep, text + mantissaEnd, exponentLength + 1);
  return keep + exponentLength;
}

// Prints value with szf exactly as snprintf does, returning the length snprintf returns: the
// plain fixed formats ("%.3f") without printf's multi-precision arithmetic.
int PrintWithFormat(char* dst, int capacity, const char* szf, double value) {
  const int precision = FixedFormatPrecision(szf);
  char fixed[kFixedTextSize];
  const int n = precision >= 0 ? FormatFixed(fixed, value, precision) : -1;
  if (n < 0) return std::snprintf(dst, capacity, szf, value);
  if (capacity > 0) {
    const int kept = n < capacity ? n : capacity - 1;
    std::memcpy(dst, fixed, kept);
    dst[kept] = '\0';
  }
  return n;
}

// Prints value with szf and applies the decimal rules; infinities and not-a-numbers print as
// the format prints them, with no decimals to work on. A number that fits only once its zeros
// are gone is printed aside first. Returns its length, or -1 when it does not fit.
int PrintNumber(char* dst, int capacity, const char* szf, int avp, int av0, double value) {
  int n = PrintWithFormat(dst, capacity, szf, value);
  if (n < 0) return -1;
  if (!std::isfinite(value)) return n < capacity ? n : -1;
  const bool exponentForm = EndsWithExponentConversion(szf);
  if (n < capacity) return ApplyDecimalRules(dst, n, capacity, exponentForm, avp, av0);
  char aside[kBlockBufferSize];
  n = PrintWithFormat(aside, sizeof aside, szf, value);
  if (n < 0 || n >= static_cast<int>(sizeof aside)) return -1;
  n = ApplyDecimalRules(aside, n, sizeof aside, exponentForm, avp, av0);
  if (n < 0 || n >= capacity) return -1;
  std::memcpy(dst, aside, n + 1);
  return n;
}

// The real word in all its forms: prefix, number, suffix.
int FormatReal(char* dst, int capacity, const char* prefix, const char* szf, int avp, int av0,
               double value, const char* suffix) {
  if (capacity <= 0) return -1;
  const int prefixLength = CopyWithin(dst, capacity, prefix);
  if (prefixLength < 0) {
    dst[0] = '\0';
    return -1;
  }
  char* number = dst + prefixLength;
  const int space = capacity - prefixLength;
  const int numberLength = szf[0] != '\0' ? PrintNumber(number, space, szf, avp, av0, value) : 0;
  if (numberLength < 0) {
    dst[0] = '\0';
    return -1;
  }
  const int suffixLength = CopyWithin(number + numberLength, space - numberLength, suffix);
  if (suffixLength < 0) {
    dst[0] = '\0';
    return -1;
  }
  return prefixLength + numberLength + suffixLength;
}

const char* ChoosePrefix(const char* sz0, const char* sz1, int afterFirst) {
  return afterFirst != 0 ? sz1 : sz0;
}

}  // namespace

int FormatRealWord(char* dst, int capacity, const WordFormat& f, double value, int afterFirst) {
  return FormatReal(dst, capacity, ChoosePrefix(f.sz0, f.sz1, afterFirst), f.szf, f.avp, f.av0,
                    value, f.sze);
}

int FormatBareReal(char* dst, int capacity, const char* szf, int avp, int av0, double value) {
  return FormatReal(dst, capacity, "", szf, avp, av0, value, "");
}

int FormatIntWord(char* dst, int capacity, const WordFormat& f, int value, int afterFirst) {
  if (capacity <= 0) return -1;
  const int prefixLength = CopyWithin(dst, capacity, ChoosePrefix(f.sz0, f.sz1, afterFirst));
  if (prefixLength < 0) {
    dst[0] = '\0';
    return -1;
  }
  if (f.szf[0] == '\0') return prefixLength;
  const int space = capacity - prefixLength;
  const int numberLength = std::snprintf(dst + prefixLength, space, f.szf, value);
  if (numberLength < 0 || numberLength >= space) {
    dst[0] = '\0';
    return -1;
  }
  return prefixLength + numberLength;
}

int FormatPrefixWord(char* dst, int capacity, const char* sz0, const char* sz1, int afterFirst) {
  if (capacity <= 0) return -1;
  const int n = CopyWithin(dst, capacity, ChoosePrefix(sz0, sz1, afterFirst));
  if (n < 0) dst[0] = '\0';
  return n;
}

}  // namespace usipost
