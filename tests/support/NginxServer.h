#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace singrove::test {

// Debian's nginx, started unprivileged-style as a child of the test on 127.0.0.1 on a free port,
// serving the files of its own folder with keep-alive, ranges and entity tags: the reference
// for how a real server answers. Stops with the object.
class NginxServer {
 public:
  NginxServer();
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // False when nginx (Debian's nginx-light, which scripts/install-deps installs) is not installed
  // or did not start: a test then fails.
  bool Running() const { return pid_ > 0; }
  // Writes a file that the server serves at "/" + name.
  void Put(std::string_view name, std::string_view bytes) const;
  // "http://127.0.0.1:PORT" followed by the path.
  std::string Url(std::string_view path = "/") const;
  // One line per request answered so far: "CONNECTION METHOD URI STATUS RANGE", where CONNECTION
  // numbers the connection it came on and RANGE is the Range header sent ("-" when none).
  // nginx writes a line once it has answered, which may be after the client has read the
  // answer: this waits (a few seconds at most) until there are at least `lines`.
  std::vector<std::string> AccessLog(std::size_t lines = 0) const;

 private:
  // Runs nginx on the port and waits until it accepts; pid_ stays -1 when it does not.
  void Start(int port);

  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace singrove::test
