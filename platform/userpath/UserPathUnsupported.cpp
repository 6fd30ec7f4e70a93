// On Linux a program's folder reaches the PATH through the package that installs it.
#include "platform/userpath/UserPath.h"

namespace singrove::userpath {

UserPathResult AddToUserPath(const std::filesystem::path&) {
  return {false, "the user's PATH is changed this way only on Windows"};
}

UserPathResult RemoveFromUserPath(const std::filesystem::path&) {
  return {false, "the user's PATH is changed this way only on Windows"};
}

}  // namespace singrove::userpath
