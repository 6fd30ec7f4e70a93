/*
 * Runs a real nginx as a child process. The constructor makes a temporary folder with a www
 * subfolder and writes a configuration that keeps every path inside it. It then forks and execs
 * nginx on a loopback port and polls until the port accepts connections. When nginx is missing or
 * never accepts, pid_ stays -1. The destructor stops nginx, then removes the folder.
 */
#include "tests/support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace singrove::test {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// A port that was free a moment ago.
int FreePort() {
  // Binding port 0 lets the kernel choose, and getsockname reads the choice back; 0 when either
  // step fails.
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(probe);
  return port;
}

// A successful connect shows something listens; the socket is closed at once.
bool Accepts(int port) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(client);
  return connected;
}

// daemon off and master_process off keep nginx in the forked process itself, so pid_ is the
// server; the log format gives the fields that AccessLog's lines carry.
std::string Configuration(const std::filesystem::path& folder, int port) {
  const std::string dir = folder.string();
  std::ostringstream conf;
  conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
       << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
       << "events { worker_connections 256; }\n"
       << "http {\n"
       << "  log_format requests '$connection $request_method $request_uri $status "
          "$http_range';\n"
       << "  access_log " << dir << "/access.log requests;\n"
       << "  client_body_temp_path " << dir << "/body;\n"
       << "  proxy_temp_path " << dir << "/proxy;\n"
       << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
       << "  keepalive_timeout 60s;\n  keepalive_requests 100000;\n"
       << "  sendfile on;\n  tcp_nodelay on;\n"
       << "  server {\n    listen 127.0.0.1:" << port << ";\n"
       << "    root " << dir << "/www;\n  }\n}\n";
  return conf.str();
}

}  // namespace

NginxServer::NginxServer() {
  if (::access(kNginx, X_OK) != 0) return;
  // mkdtemp replaces the trailing XXXXXX in place, hence the mutable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "singrove-nginx-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  std::filesystem::create_directories(folder_ / "www");
  // The free port may be taken by another test before nginx binds it: a few tries, each on
  // a port found anew.
  for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) Start(FreePort());
}

void NginxServer::Start(int port) {
  port_ = port;
  std::ofstream(folder_ / "nginx.conf") << Configuration(folder_, port_);
  // -p sets the prefix, -c the configuration and -e the error log, all inside the folder.
  const std::string prefix = folder_.string() + "/";
  const std::string conf = (folder_ / "nginx.conf").string();
  const std::string errors = (folder_ / "error.log").string();
  const pid_t child = ::fork();
  // execl returns only on failure; _exit(127) then ends the child without running the exit
  // handlers inherited from the test.
  if (child == 0) {
    ::execl(kNginx, kNginx, "-p", prefix.c_str(), "-c", conf.c_str(), "-e", errors.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child < 0) return;
  pid_ = child;
  // Up to 500 checks 10 ms apart, about five seconds. Returns once the port accepts, stops early
  // when nginx has exited (e.g. because the port was taken), and kills it otherwise.
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (Accepts(port_)) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// SIGTERM and waitpid reap nginx before its folder is removed; the error_code form keeps
// remove_all from throwing here.
NginxServer::~NginxServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void NginxServer::Put(std::string_view name, std::string_view bytes) const {
  std::ofstream(folder_ / "www" / std::string(name), std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Rereads the whole log on each try; after 500 tries it returns what there is, even when that is
// fewer than atLeast lines.
std::vector<std::string> NginxServer::AccessLog(std::size_t atLeast) const {
  std::vector<std::string> lines;
  for (int attempt = 0; attempt < 500; ++attempt) {
    lines.clear();
    std::ifstream log(folder_ / "access.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    if (lines.size() >= atLeast) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

}  // namespace singrove::test
