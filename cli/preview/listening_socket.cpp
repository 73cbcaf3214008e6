#include "preview/listening_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/errors.h"

namespace prismdrifter {

ListeningSocket ListenOnLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw UsageError("cannot listen on 127.0.0.1: no socket");
  // SO_REUSEADDR only lets a restart take the port while the last run's
  // closed connections linger; on Linux it never lets two listeners share
  // it. SO_REUSEPORT would, and the kernel would split the page's requests
  // between the two servers.
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    close(fd);
    if (port == 0) throw UsageError("cannot listen on 127.0.0.1: no free port");
    throw UsageError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                     " (in use? choose another with --port, or 0 for any free one)");
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ListeningSocket{fd, ntohs(address.sin_port)};
}

}  // namespace prismdrifter
