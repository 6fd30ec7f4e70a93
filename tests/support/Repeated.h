#pragma once

#include <string>

namespace singrove::test {

// piece, times over.
inline std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) text += piece;
  return text;
}

}  // namespace singrove::test
