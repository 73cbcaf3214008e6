/*
 * Makes the preview's access token and checks the one a request brings.
 */
#include "preview/access_token.h"

#include <random>

namespace prismdrifter {

std::string MakeAccessToken() {
  // std::random_device reads the kernel's random source (getrandom) here.
  std::random_device source;
  // Each 32-bit word gives eight digits, lowest four bits first; four words make the 32 digits.
  const char digits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    unsigned int word = source();
    for (int nibble = 0; nibble < 8; ++nibble, word >>= 4) token += digits[word & 15u];
  }
  return token;
}

bool SameToken(const std::string& expected, const std::string& given) {
  if (expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Differences are gathered with OR and judged after the loop; returning at the first mismatch
    // would make the time depend on its position.
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return difference == 0;
}

}  // namespace prismdrifter
