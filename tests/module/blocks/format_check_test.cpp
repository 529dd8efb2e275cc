// Profile formats handed to printf: what a word format may hold and everything that is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "module/blocks/format_check.h"

namespace usipost {
namespace {

constexpr FormatArgument kReal = FormatArgument::Real;
constexpr FormatArgument kInt = FormatArgument::Integer;

struct Row {
  const char* format;
  FormatArgument argument;
};

TEST(FormatCheck, AcceptsLiteralsEscapedPercentAndOneFittingConversion) {
  const Row good[] = {
      {"", kReal},          {"", kInt},           {"literal only", kReal}, {"100%%", kInt},
      {"%.3f", kReal},      {"X%.3f", kReal},     {" H%.0f", kReal},       {"%.3fmm", kReal},
      {"%f", kReal},        {"%F", kReal},        {"%e", kReal},           {"%E", kReal},
      {"%g", kReal},        {"%G", kReal},        {"%a", kReal},           {"%A", kReal},
      {"%+.3f", kReal},     {"%-10.2f", kReal},   {"%08.3f", kReal},       {"%#.0f", kReal},
      {"% f", kReal},       {"%.f", kReal},       {"%200.200f", kReal},    {"%%%.3f%%", kReal},
      {"%d", kInt},         {"N%d ", kInt},       {"%i", kInt},            {"%u", kInt},
      {"%x", kInt},         {"%X", kInt},         {"%o", kInt},            {"%c", kInt},
      {"%05d", kInt},       {"%-5d", kInt},       {"%+d", kInt},           {"%#x", kInt},
      {"%#o", kInt},        {"%.3d", kInt},       {"%d%%", kInt},          {"\xe9%d", kInt},
  };
  for (const Row& row : good) {
    SCOPED_TRACE(row.format);
    EXPECT_TRUE(IsSafeFormat(row.format, row.argument));
  }
}

TEST(FormatCheck, RefusesEveryUnsafeFormat) {
  const Row bad[] = {
      // a conversion that does not fit the argument
      {"%d", kReal}, {"%c", kReal}, {"%f", kInt}, {"%e", kInt},
      // conversions that read memory or write through a pointer
      {"%s", kReal}, {"%s", kInt}, {"%n", kInt}, {"%p", kInt}, {"%S", kInt}, {"%m", kInt},
      // arguments taken from the list: star width or precision, positional arguments
      {"%*f", kReal}, {"%.*f", kReal}, {"%1$f", kReal}, {"%1$d", kInt},
      // length modifiers
      {"%lf", kReal}, {"%Lf", kReal}, {"%hf", kReal}, {"%ld", kInt}, {"%lld", kInt},
      {"%hd", kInt}, {"%hhd", kInt}, {"%qd", kInt}, {"%jd", kInt}, {"%zu", kInt}, {"%td", kInt},
      // a second conversion
      {"%f%f", kReal}, {"%.3f %e", kReal}, {"%d%d", kInt}, {"%c%c", kInt},
      // a lone "%" at the end, unknown conversions, "%" inside a conversion
      {"%", kInt}, {"abc%", kReal}, {"%.3", kReal}, {"%-", kInt}, {"%k", kInt}, {"%b", kInt},
      {"%-%", kInt}, {"%5%", kInt},
      // width and precision too large for a block, or out of order
      {"%201f", kReal}, {"%.201f", kReal}, {"%1000d", kInt}, {"%.0003f", kReal},
      {"%5-f", kReal}, {"%.3.2f", kReal}, {"%.-3f", kReal},
      // flags and precision the C library leaves undefined for the conversion
      {"%#d", kInt}, {"%#u", kInt}, {"%0c", kInt}, {"%.2c", kInt}, {"%#c", kInt},
  };
  for (const Row& row : bad) {
    SCOPED_TRACE(row.format);
    EXPECT_FALSE(IsSafeFormat(row.format, row.argument));
  }
  EXPECT_FALSE(IsSafeFormat(nullptr, kReal));
}

// Random formats over the characters that matter: whatever the check accepts must print safely
// (under the sanitizers) with its one argument and stay well inside a block.
TEST(FormatCheck, WhatItAcceptsPrintsSafely) {
  const char alphabet[] = "%%%%%-+ #0.123456789fFeEgGaAdiuxXocspnlhLqjzt*$X ";
  std::mt19937 random(7);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string format;
    const int length = static_cast<int>(random() % 10);
    for (int k = 0; k < length; ++k) format += alphabet[random() % (sizeof alphabet - 1)];
    char out[1024];
    if (IsSafeFormat(format.c_str(), kReal)) {
      ++accepted;
      EXPECT_LT(std::snprintf(out, sizeof out, format.c_str(), -1.5e300), 600) << format;
    }
    if (IsSafeFormat(format.c_str(), kInt)) {
      ++accepted;
      EXPECT_LT(std::snprintf(out, sizeof out, format.c_str(), -2147483647), 600) << format;
    }
  }
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace usipost
