// Readers of literal text inside a template: the backslash escape (decimal, not octal), the quoted
// literal and the decimal integer.
#pragma once

namespace usipost {

// Decodes the escape whose text follows a backslash; writes at most one byte at dst.
int DecodeTemplateEscape(char* dst, const char* text, int* produced);

// Copies a quoted literal whose text follows the opening quote, writing at most `capacity` - 1
// characters; returns the characters consumed; *produced counts those written. Characters that
// do not fit set *overflow to 1.
int ReadQuotedLiteral(char* dst, int capacity, const char* text, int* produced, int* overflow);

// The leading base-10 integer of text; *consumed is 0 when no digit follows.
int ReadTemplateInteger(const char* text, int* consumed);

}  // namespace usipost
