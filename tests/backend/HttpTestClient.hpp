#pragma once
// A blocking HTTP/1.1 client for tests that drive a real server: one kept-alive connection,
// reopened when the server closes it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tp::backend::test {

struct HttpReply {
  int status = 0;  // 0 when the connection failed
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool keptAlive = false;  // the server left the connection open
  [[nodiscard]] std::string header(const std::string& name) const;
};

class HttpTestClient {
 public:
  explicit HttpTestClient(int port);
  ~HttpTestClient();
  HttpTestClient(const HttpTestClient&) = delete;
  HttpTestClient& operator=(const HttpTestClient&) = delete;

  HttpReply request(const std::string& method, const std::string& target, const std::string& body = "",
                    const std::vector<std::pair<std::string, std::string>>& headers = {},
                    const std::string& contentType = "application/json");
  // Sends `bytes` as they are on a fresh connection and reads one answer.
  HttpReply raw(const std::string& bytes);
  // How many connections this client has opened.
  [[nodiscard]] int connectionsOpened() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp::backend::test
