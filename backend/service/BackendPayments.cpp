// Backend: the payment simulator pages, downloads and the site pages.

#include "backend/core/Crypto.hpp"
#include "backend/service/Backend.hpp"
#include "backend/service/detail/Exchange.hpp"
#include "backend/service/detail/TextChecks.hpp"

#include "common/log/SecretMask.hpp"

#include <boost/json/serialize.hpp>

#include <charconv>
#include <fstream>
#include <sstream>

namespace tp::backend {

namespace {

// Serves a simulated payment in two steps, plus file downloads and a few site pages. paymentPage
// checks the query against a stored order and hands out two forms carrying a fresh nonce.
// paymentConfirm and paymentCancel accept a form through formOrder only when that nonce matches,
// so the page has to be opened first. The order and its nonce stay in the store between the
// requests, and the outcome goes back as a close link, in JSON or HTML depending on the Accept
// header.
std::string escapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // Input is read once, character by character, so the ampersands written here are not escaped
      // again: "<&" becomes "&lt;&amp;". Calling the function twice on the same text would double
      // them.
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Only the title is escaped here. The inner part goes in as ready markup, so callers must pass any
// outside text through escapeHtml themselves.
http::Response htmlPage(int status, const std::string& title, const std::string& inner) {
  http::Response r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width, initial-scale=1\"><title>" +
      escapeHtml(title) +
      "</title><style>body{font-family:sans-serif;margin:2em;text-align:center}"
      "button,a.button{font-size:1.2em;padding:.6em 1.6em;margin:.5em}</style></head><body>" +
      inner + "</body></html>";
  // no-store matters because the payment page carries an order's nonce, and form-action 'self' is
  // what lets its forms post to /pay/confirm and /pay/cancel.
  r.headers = {{"Cache-Control", "no-store"},
               {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'"},
               {"X-Frame-Options", "DENY"},
               {"Referrer-Policy", "no-referrer"}};
  return r;
}

// Accepts a number only if it uses up the whole text: "42" gives 42, while "42x", "0", "-5", an
// empty text or a value beyond 64 bits gives nothing. A null pointer, meaning the field is absent,
// is refused the same way, so callers can pass a lookup result directly.
std::optional<std::int64_t> orderNumber(const std::string* text) {
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size() || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

http::Response Backend::paymentPage(Exchange& x) {
  const auto failed = [&] {
    // No detail on which check failed: the page is reachable without a session.
    const std::string link = closeLink("cancelled");
    // A failed check still answers 200 with a close link, unlike paymentConfirm, which answers 400
    // without one.
    return htmlPage(200, "Payment",
                    "<h1>This payment cannot be completed.</h1><p><a class=\"button\" id=\"close-link\" href=\"" +
                        escapeHtml(link) + "\">Close</a></p>");
  };
  const auto id = orderNumber(x.queryValue("OrderNo"));
  if (!id) return failed();
  const auto order = store_.order(*id, clock_.nowMs());
  if (!order || order->status != OrderStatus::Created) return failed();
  const auto owner = store_.user(order->userId);
  const std::string* mobile = x.queryValue("MobileNo");
  // The order of these tests matters: owner and mobile are dereferenced only once both are known
  // to exist.
  if (!owner || !mobile || !crypto::constantTimeEqual(*mobile, owner->mobile)) return failed();
  const std::string* total = x.queryValue("TotalAmount");
  const auto totalPaise = total ? parsePaise(*total) : std::nullopt;
  // The total is compared as whole paise rather than as text, and it only has to agree with the
  // order. The amount shown and charged comes from the stored order.
  if (!totalPaise || *totalPaise != order->amount) return failed();

  const std::string nonce = crypto::randomHex(16);
  // The nonce must be stored before the page goes out, because formOrder compares the posted value
  // with the stored one.
  store_.setOrderNonce(order->id, nonce);
  const std::string amount = formatPaise(order->amount);
  // Both forms share these fields. They need no escaping, since one value is an integer and the
  // other is hex.
  const std::string hidden = "<input type=\"hidden\" name=\"OrderNo\" value=\"" + std::to_string(order->id) +
                             "\"><input type=\"hidden\" name=\"nonce\" value=\"" + nonce + "\">";
  return htmlPage(200, "Payment",
                  "<h1>Add money</h1><p id=\"amount\">₹" + amount + "</p><p>Mobile " +
                      escapeHtml(tp::log::maskMobile(owner->mobile)) + "</p><p>Order #" + std::to_string(order->id) +
                      "</p><form method=\"post\" action=\"/pay/confirm\">" + hidden + "<button id=\"pay\">Pay ₹" +
                      amount + "</button></form><form method=\"post\" action=\"/pay/cancel\">" + hidden +
                      "<button id=\"cancel\">Cancel</button></form>");
}

namespace {

// The order of a confirm or cancel form whose nonce matches the one the page gave out.
std::optional<OrderRow> formOrder(Store& store, const http::Request& request, std::int64_t nowMs) {
  const auto fields = http::parseForm(request.body, true);
  if (!fields) return std::nullopt;
  const auto id = orderNumber(http::findField(*fields, "OrderNo"));
  const std::string* nonce = http::findField(*fields, "nonce");
  if (!id || !nonce) return std::nullopt;
  auto order = store.order(*id, nowMs);
  // An order whose page was never opened has no nonce yet. Without the empty test, a form with an
  // empty nonce field would match it. The order's status is not checked here; that is left to the
  // store calls of the two callers.
  if (!order || order->pageNonce.empty() || !crypto::constantTimeEqual(*nonce, order->pageNonce)) return std::nullopt;
  return order;
}

}  // namespace

http::Response Backend::paymentConfirm(Exchange& x) {
  const auto refused = [] { return htmlPage(400, "Payment", "<h1>This payment cannot be completed.</h1>"); };
  const auto order = formOrder(store_, x.request, clock_.nowMs());
  if (!order) return refused();
  // A created order is credited here, once; a repeated confirmation of a paid order changes nothing.
  if (store_.confirmOrder(order->id, clock_.nowMs()) != OrderStatus::Paid) return refused();
  const std::string id = std::to_string(order->id);
  // Each field is written as key~value and fields are joined by backticks. For order 42, tr holds
  // 42 and tn the encoded text "Order 42".
  const std::string upi = "pa~" + http::percentEncode(settings_.upiPayeeAddress) + "`pn~" +
                          http::percentEncode(settings_.upiPayeeName) + "`am~" + formatPaise(order->amount) +
                          "`cu~INR`tn~" + http::percentEncode("Order " + id) + "`tr~" + id;
  // The payload here is a JSON object in text form, whereas the cancel and failure pages pass the
  // plain word "cancelled".
  const std::string link = closeLink(boost::json::serialize(boost::json::object{{"UPIString", upi}}));
  if (x.request.header("Accept").find("application/json") != std::string_view::npos)
    return answer::apiJson(200, boost::json::object{{"closeLink", link}});
  const std::string quoted = boost::json::serialize(boost::json::value(link));
  return htmlPage(200, "Payment",
                  "<h1>Payment received</h1><p><a class=\"button\" id=\"close-link\" href=\"" + escapeHtml(link) +
                      "\">Continue</a></p><script>window.location.href=" + quoted + ";</script>");
}

http::Response Backend::paymentCancel(Exchange& x) {
  const auto order = formOrder(store_, x.request, clock_.nowMs());
  // A form that matches no order cancels nothing but gets the same answer as one that does, and
  // the store's result is dropped on purpose.
  if (order) (void)store_.cancelOrder(order->id);
  const std::string link = closeLink("cancelled");
  if (x.request.header("Accept").find("application/json") != std::string_view::npos)
    return answer::apiJson(200, boost::json::object{{"closeLink", link}});
  const std::string quoted = boost::json::serialize(boost::json::value(link));
  return htmlPage(200, "Payment",
                  "<h1>Payment cancelled</h1><p><a class=\"button\" id=\"close-link\" href=\"" + escapeHtml(link) +
                      "\">Continue</a></p><script>window.location.href=" + quoted + ";</script>");
}

http::Response Backend::download(Exchange&, std::string_view file) {
  // With slashes excluded, the name can only mean an entry directly inside the downloads folder.
  // An empty name would mean the folder itself.
  if (file.empty() || file.size() > 100 || !text::onlyAlnumAnd(file, "._-") ||
      file.find("..") != std::string_view::npos)
    return answer::error(404, "Not found.");
  const std::filesystem::path path = dataFolder_ / "downloads" / std::string(file);
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is answered with 404 like a folder.
  // Passing ec makes a missing file a status to test instead of an exception.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    return answer::error(404, "Not found.");
  std::ifstream in(path, std::ios::binary);
  if (!in) return answer::error(404, "Not found.");
  http::Response r;
  r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  r.contentType = file.ends_with(".apk") ? "application/vnd.android.package-archive" : "application/octet-stream";
  return r;
}

http::Response Backend::sitePage(Exchange&, std::string_view page) {
  // The leading slash has to go, because joining a path that starts with one would discard
  // dataFolder_. The page must not be empty, as substr(1) would then throw.
  const std::string name = page == "/" ? "index.html" : std::string(page.substr(1));
  std::ifstream in(dataFolder_ / "site" / name, std::ios::binary);
  // A file in the site folder takes precedence over the built-in text below, so pages can be
  // replaced without a rebuild.
  if (in) {
    http::Response r;
    r.contentType = "text/html; charset=utf-8";
    r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }
  if (page == "/") {
    return htmlPage(200, "Tavrel Paplu",
                    "<h1 id=\"About-us\">About us</h1><p>Tavrel Paplu: points, pool and deals rummy with 13 cards.</p>"
                    "<h2 id=\"contact-us\">Contact us</h2><p>Open the Support screen in the app to reach us.</p>");
  }
  if (page == "/privacy-policy.html") {
    return htmlPage(200, "Privacy policy",
                    "<h1>Privacy policy</h1><p>We keep your mobile number, profile, wallet history and the bank "
                    "details you save, only to run your account and your withdrawals.</p>");
  }
  // Any page name not matched above ends here with the terms and status 200, not with a 404.
  return htmlPage(200, "Terms and conditions",
                  "<h1>Terms and conditions</h1><p>Play responsibly. Deposits and winnings follow the rules shown "
                  "in the app.</p>");
}

}  // namespace tp::backend
