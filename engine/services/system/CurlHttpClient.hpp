#pragma once

#include "engine/services/HttpClient.hpp"
#include "engine/services/TimeSource.hpp"

#include <memory>

namespace tp::engine {

// The HTTP client over libcurl's multi interface: transfers advance only inside poll(), on the
// calling thread. Time-outs are measured on the injected time source. Only http and https
// addresses are followed (at most 10 redirects); certificates are verified.
// Thread safety: main thread only.
class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(TimeSource now);
  // Ends every transfer still running (as Aborted, without callbacks).
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  [[nodiscard]] std::shared_ptr<HttpTransfer> send(HttpRequest request) override;
  void poll() override;
  void waitForActivity(double maxSeconds) override;
  [[nodiscard]] std::size_t activeCount() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp::engine
