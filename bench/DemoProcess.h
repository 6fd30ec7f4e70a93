#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "demo/DemoService.h"

namespace singrove::bench {

// The demo service in a child process; it serves until this object goes away.
class DemoProcess {
 public:
  DemoProcess() {
    int portPipe[2];
    int stopPipe[2];
    // The write end of stopPipe stays out of the curl processes that this one starts.
    if (pipe(portPipe) != 0 || pipe2(stopPipe, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(portPipe[0]);
      close(stopPipe[1]);
      DemoService demo;
      const int port = demo.Start(0) ? demo.Port() : 0;
      const bool told = write(portPipe[1], &port, sizeof port) == sizeof port;
      char ignored;
      while (told && read(stopPipe[0], &ignored, 1) > 0) {
      }
      demo.Stop();
      _exit(0);
    }
    close(portPipe[1]);
    close(stopPipe[0]);
    stop_ = stopPipe[1];
    if (pid_ < 0 || read(portPipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    close(portPipe[0]);
  }
  ~DemoProcess() {
    if (stop_ >= 0) close(stop_);  // the service stops when its end of the pipe sees no writer
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  DemoProcess(const DemoProcess&) = delete;
  DemoProcess& operator=(const DemoProcess&) = delete;

  bool Running() const { return port_ != 0; }
  int Port() const { return port_; }
  std::string Address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  int port_ = 0;
};

}  // namespace singrove::bench
