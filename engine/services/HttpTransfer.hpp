#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp::engine {

// How a transfer ended. Success means an HTTP response arrived, whatever its status code.
// InvalidRequest: a method or header name that is not a token, or a header value with a line
// break; nothing was sent.
enum class HttpResult { InProgress, Success, ConnectionError, TimedOut, Aborted, FileError, InvalidRequest };

// One HTTP transfer as its caller sees it: polled state, filled in by the client's poll() on
// the main thread. The client keeps it alive until it ends, even if the caller lets go.
// Thread safety: main thread only.
class HttpTransfer {
 public:
  [[nodiscard]] bool isDone() const { return result_ != HttpResult::InProgress; }
  [[nodiscard]] HttpResult result() const { return result_; }
  // The HTTP status code, 0 before a response head arrived.
  [[nodiscard]] long responseCode() const { return responseCode_; }
  // Headers of the final response (after redirects), in arrival order.
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& responseHeaders() const {
    return responseHeaders_;
  }
  // The first response header of that name (letter case ignored), or nothing.
  [[nodiscard]] std::optional<std::string> responseHeader(std::string_view name) const;
  // The response body (empty for downloads to a file).
  [[nodiscard]] const std::string& text() const { return text_; }
  // Why the transfer failed, "" on success.
  [[nodiscard]] const std::string& error() const { return error_; }
  // 0..1 from the announced length; 0 while unknown, 1 once done with Success.
  [[nodiscard]] double downloadProgress() const { return progress_; }
  [[nodiscard]] std::uint64_t downloadedBytes() const { return downloadedBytes_; }

  // Asks the client to end the transfer; it ends as Aborted at the client's next poll()
  // unless it has already ended.
  void abort() { abortRequested_ = true; }
  [[nodiscard]] bool abortRequested() const { return abortRequested_; }

  // Back-end side: the client implementation reports through these.
  void appendText(const char* data, std::size_t size) { text_.append(data, size); }
  void setResponseCode(long code) { responseCode_ = code; }
  // A raw header line of the response; a status line starts a new set (redirects).
  void addHeaderLine(std::string_view line);
  void setProgress(std::uint64_t received, std::uint64_t total) {
    downloadedBytes_ = received;
    progress_ = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
  }
  void finish(HttpResult result, std::string error = {}) {
    result_ = result;
    error_ = std::move(error);
    if (result == HttpResult::Success) progress_ = 1.0;
  }

 private:
  HttpResult result_ = HttpResult::InProgress;
  long responseCode_ = 0;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  std::string text_;
  std::string error_;
  double progress_ = 0;
  std::uint64_t downloadedBytes_ = 0;
  bool abortRequested_ = false;
};

}  // namespace tp::engine
