#pragma once
// A device API for benchmarks that answers on threads of its own, so the UI thread carries only the device's own
// work: the bootstrap it is given, the menu version, 404 for anything else.

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace tavrin::bench {

class BlockingCloud {
 public:
  explicit BlockingCloud(QByteArray bootstrap) : bootstrap_(std::move(bootstrap)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BlockingCloud() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

 private:
  void serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::thread([this, c] { answer(c); }).detach();
    }
  }
  void answer(int c) {
    QByteArray request;
    char buf[4096];
    for (;;) {
      // One request per connection is enough here, but keep-alive clients send the next on the same one.
      while (!request.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(c);
          return;
        }
        request.append(buf, n);
      }
      const qsizetype end = request.indexOf("\r\n\r\n") + 4;
      const QByteArray head = request.left(end);
      request.remove(0, end);
      QByteArray body = "{}";
      int status = 404;
      if (head.startsWith("GET /api/device/bootstrap")) {
        body = bootstrap_;
        status = 200;
      } else if (head.startsWith("GET /api/device/menu-version")) {
        body = "{\"menuVersion\":\"s1-1767225600000-a\"}";
        status = 200;
      }
      const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                               "\r\n\r\n" + body;
      for (qsizetype sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(c, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
          ::close(c);
          return;
        }
        sent += n;
      }
    }
  }

  QByteArray bootstrap_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};


}  // namespace tavrin::bench
