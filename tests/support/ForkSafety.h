#pragma once

namespace singrove::test {

// AddressSanitizer's allocator (GCC 12) is not made ready for fork: a child forked while another
// thread of the test (a loopback server's) holds one of its locks waits for that lock forever as
// soon as it allocates. Tests whose child runs the program's code after a fork beside such threads
// skip themselves in that build; glibc's own allocator is made ready for fork, so they run in every
// other build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kForkedChildrenMayHang = true;
#else
inline constexpr bool kForkedChildrenMayHang = false;
#endif

}  // namespace singrove::test
