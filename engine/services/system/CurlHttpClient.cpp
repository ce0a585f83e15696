/*
 * Runs HTTP requests on one libcurl multi handle. send() turns a request into an Active entry in
 * the list and gives the caller a shared transfer object; the libcurl callbacks fill that object,
 * or a download file, while poll() drives the handle. Entries leave through Impl::end(), which
 * settles the file, sets the final result and, except when the client is being destroyed, calls
 * onDone. A request that fails in send() waits in the list as well, so its callback also runs from
 * poll().
 */
#include "engine/services/system/CurlHttpClient.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <list>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace tp::engine {
namespace {

// One running transfer and everything libcurl borrows from it.
struct Active {
  std::shared_ptr<HttpTransfer> transfer;
  std::function<void(const HttpTransfer&)> onDone;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  // Owns the request body, because CURLOPT_POSTFIELDS keeps only the pointer and the bytes must
  // last as long as the transfer.
  std::string body;
  std::string downloadPath;
  std::FILE* file = nullptr;
  // Tells a failed disk write from a network failure, since both reach poll() as a libcurl error
  // code.
  bool writeFailed = false;
  double started = 0;
  double timeoutSeconds = 0;
  std::string pendingError;  // set at send() when the request cannot start
  HttpResult pendingResult = HttpResult::InProgress;

  ~Active() {
    if (file) std::fclose(file);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
  }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& active = *static_cast<Active*>(user);
  const std::size_t bytes = size * count;
  if (active.file) {
    if (std::fwrite(data, 1, bytes, active.file) != bytes) {
      active.writeFailed = true;
      return 0;  // makes libcurl end the transfer with a write error
    }
  } else {
    active.transfer->appendText(data, bytes);
  }
  return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Active*>(user)->transfer->addHeaderLine(std::string_view(data, size * count));
  return size * count;
}

// libcurl passes a total of 0 while the size is unknown. A non-zero return would end the transfer;
// cancelling is left to the abort check in poll().
int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t) {
  auto& active = *static_cast<Active*>(user);
  active.transfer->setProgress(static_cast<std::uint64_t>(downloaded), static_cast<std::uint64_t>(downloadTotal));
  return 0;
}

// Data gathers under this name until the transfer succeeds, so an unfinished download never stands
// at the final path.
std::string partPath(const std::string& path) { return path + ".part"; }

// Header names and the method must be tokens, and no header value may hold a line break:
// a stored value with one would otherwise add headers of its own to the request.
bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

std::string invalidPart(const HttpRequest& request) {
  if (!isToken(request.method)) return "Invalid request method \"" + request.method + "\"";
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) return "Invalid header name \"" + name + "\"";
    if (value.find_first_of("\r\n") != std::string::npos) return "Header " + name + " holds a line break";
  }
  return {};
}

}  // namespace

struct CurlHttpClient::Impl {
  TimeSource now;
  CURLM* multi = nullptr;
  // Entries are held by pointer because libcurl keeps their addresses for the callbacks and
  // CURLOPT_PRIVATE. A list also keeps the other iterators valid when one entry is erased.
  std::list<std::unique_ptr<Active>> active;

  void configure(Active& entry, HttpRequest& request);
  // Removes an entry from libcurl and the list, settles its file, records its result.
  void end(std::list<std::unique_ptr<Active>>::iterator it, HttpResult result, std::string error, bool notify);
};

// Prepares the easy handle and reports problems through pendingResult and pendingError instead of
// throwing; send() adds the handle to the multi handle only while pendingResult is still
// InProgress.
void CurlHttpClient::Impl::configure(Active& entry, HttpRequest& request) {
  if (auto invalid = invalidPart(request); !invalid.empty()) {
    entry.pendingResult = HttpResult::InvalidRequest;
    entry.pendingError = std::move(invalid);
    return;
  }
  CURL* easy = entry.easy;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // Another scheme, such as file:, ends as ConnectionError, whether it stands in the address or in
  // a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &entry);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &entry);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &entry);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  // Lets poll() get from a finished easy handle back to its entry.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &entry);

  for (const auto& [name, value] : request.headers) {
    // libcurl drops "Name:" with nothing after it; "Name;" is how it sends an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // The list must last as long as the transfer, as libcurl does not copy it; ~Active() frees it.
    entry.headers = curl_slist_append(entry.headers, line.c_str());
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  entry.headers = curl_slist_append(entry.headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, entry.headers);

  if (request.form) {
    entry.mime = curl_mime_init(easy);
    for (const auto& [name, value] : request.form->fields) {
      curl_mimepart* part = curl_mime_addpart(entry.mime);
      curl_mime_name(part, name.c_str());
      curl_mime_data(part, value.data(), value.size());
    }
    if (const auto& file = request.form->file) {
      curl_mimepart* part = curl_mime_addpart(entry.mime);
      curl_mime_name(part, file->fieldName.c_str());
      // A path wins over in-memory data. libcurl reads the file while the transfer runs, so it
      // must stay in place until then.
      if (!file->path.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file->path, ec) ||
            curl_mime_filedata(part, file->path.c_str()) != CURLE_OK) {
          entry.pendingResult = HttpResult::FileError;
          entry.pendingError = "Cannot read the file " + file->path;
        }
      } else {
        curl_mime_data(part, file->data.data(), file->data.size());
      }
      // Set after the contents, since curl_mime_filedata() puts the local file's base name here.
      curl_mime_filename(part, file->fileName.c_str());
      if (!file->contentType.empty()) curl_mime_type(part, file->contentType.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, entry.mime);
    // CURLOPT_MIMEPOST already makes this a POST; for another method, such as PUT, only the verb
    // is replaced and the body is sent the same way.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (!request.body.empty()) {
    entry.body = std::move(request.body);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, entry.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(entry.body.size()));
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST") {
    // An explicit empty body: without one, libcurl would ask its read callback for the POST data.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // Skipped after an earlier failure, so that such a request leaves no part file behind.
  if (!request.downloadPath.empty() && entry.pendingResult == HttpResult::InProgress) {
    entry.downloadPath = request.downloadPath;
    std::error_code ec;
    const auto folder = std::filesystem::path(entry.downloadPath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    entry.file = std::fopen(partPath(entry.downloadPath).c_str(), "wb");
    if (!entry.file) {
      entry.pendingResult = HttpResult::FileError;
      entry.pendingError = "Cannot write the file " + partPath(entry.downloadPath);
    }
  }
}

void CurlHttpClient::Impl::end(std::list<std::unique_ptr<Active>>::iterator it, HttpResult result, std::string error,
                               bool notify) {
  // Taken out of the list first, so a callback sees the list without this entry and may call
  // send(); the local pointer keeps the entry alive until the return.
  std::unique_ptr<Active> entry = std::move(*it);
  active.erase(it);
  if (entry->easy) {
    // The easy handle must leave the multi handle before ~Active() cleans it up.
    curl_multi_remove_handle(multi, entry->easy);
    long code = 0;
    curl_easy_getinfo(entry->easy, CURLINFO_RESPONSE_CODE, &code);
    entry->transfer->setResponseCode(code);
  }
  if (entry->file) {
    // Closing writes out buffered data and can fail, for example on a full disk, so success is
    // settled only after it.
    const bool closed = std::fclose(entry->file) == 0;
    entry->file = nullptr;
    std::error_code ec;
    if (result == HttpResult::Success && !closed) {
      result = HttpResult::FileError;
      error = "Cannot write the file " + partPath(entry->downloadPath);
    }
    if (result == HttpResult::Success) {
      // The final path is touched only here, after the whole body has been written and closed.
      std::filesystem::rename(partPath(entry->downloadPath), entry->downloadPath, ec);
      if (ec) {
        result = HttpResult::FileError;
        error = "Cannot move the download to " + entry->downloadPath + ": " + ec.message();
      }
    }
    if (result != HttpResult::Success) std::filesystem::remove(partPath(entry->downloadPath), ec);
  }
  entry->transfer->finish(result, std::move(error));
  if (notify && entry->onDone) entry->onDone(*entry->transfer);
}

CurlHttpClient::CurlHttpClient(TimeSource now) : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->now = std::move(now);
  impl_->multi = curl_multi_init();
  if (!impl_->multi) throw std::runtime_error("libcurl could not start");
}

CurlHttpClient::~CurlHttpClient() {
  while (!impl_->active.empty()) impl_->end(impl_->active.begin(), HttpResult::Aborted, "client closed", false);
  // Comes last, since libcurl wants the easy handles removed before the multi handle is cleaned
  // up.
  curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<HttpTransfer> CurlHttpClient::send(HttpRequest request) {
  auto entry = std::make_unique<Active>();
  entry->transfer = std::make_shared<HttpTransfer>();
  entry->onDone = std::move(request.onDone);
  entry->started = impl_->now();
  entry->timeoutSeconds = request.timeoutSeconds;
  entry->easy = curl_easy_init();
  if (!entry->easy) {
    entry->pendingResult = HttpResult::ConnectionError;
    entry->pendingError = "libcurl could not make a transfer";
  } else {
    impl_->configure(*entry, request);
    if (entry->pendingResult == HttpResult::InProgress) {
      const CURLMcode added = curl_multi_add_handle(impl_->multi, entry->easy);
      if (added != CURLM_OK) {
        entry->pendingResult = HttpResult::ConnectionError;
        entry->pendingError = curl_multi_strerror(added);
      }
    }
  }
  auto transfer = entry->transfer;
  impl_->active.push_back(std::move(entry));
  return transfer;
}

void CurlHttpClient::poll() {
  auto& impl = *impl_;
  // Transfers that could not start, were aborted or ran out of time end first.
  const double now = impl.now();
  for (auto it = impl.active.begin(); it != impl.active.end();) {
    // end() erases the current entry, so the iterator steps on beforehand.
    auto current = it++;
    Active& entry = **current;
    if (entry.pendingResult != HttpResult::InProgress) {
      impl.end(current, entry.pendingResult, entry.pendingError, true);
    } else if (entry.transfer->abortRequested()) {
      impl.end(current, HttpResult::Aborted, "Request aborted", true);
    } else if (entry.timeoutSeconds > 0 && now - entry.started >= entry.timeoutSeconds) {
      // A transfer sent at 10 with a time-out of 5 ends at the first poll() at 15 or later; a
      // time-out of 0 or less sets no limit here.
      impl.end(current, HttpResult::TimedOut, "Request timed out", true);
    }
  }
  int running = 0;
  curl_multi_perform(impl.multi, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(impl.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Active* done = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
    // Copied now, because the message is no longer valid once end() removes the handle.
    const CURLcode code = message->data.result;
    for (auto it = impl.active.begin(); it != impl.active.end(); ++it) {
      if (it->get() != done) continue;
      if (code == CURLE_OK) {
        // A complete HTTP response counts as Success whatever its status, a 404 too; the status is
        // in the transfer's response code.
        impl.end(it, HttpResult::Success, {}, true);
      } else if (done->writeFailed) {
        impl.end(it, HttpResult::FileError, "Cannot write the file " + partPath(done->downloadPath), true);
      } else {
        impl.end(it, HttpResult::ConnectionError, curl_easy_strerror(code), true);
      }
      // end() has erased this iterator, so the loop must not step on from it.
      break;
    }
  }
}

// Only waits; the transfers move on in the next poll(). Fractions of a millisecond are cut off:
// 0.25 waits up to 250 ms, while 0.0005 becomes 0 and returns at once.
void CurlHttpClient::waitForActivity(double maxSeconds) {
  curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(maxSeconds * 1000), nullptr);
}

std::size_t CurlHttpClient::activeCount() const { return impl_->active.size(); }

}  // namespace tp::engine
