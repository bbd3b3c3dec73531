/*
 * Runs HTTP requests side by side on one libcurl multi handle without blocking the frame. send()
 * turns a request into a Transfer with its own easy handle and files it in transfers_ by id.
 * collect() lets libcurl work and notes the ids of ended transfers in finished_; step() then
 * builds an HttpResult for each and passes it to finish(), which drops the transfer and runs its
 * callback. A request refused in send() takes the same road, so its callback also comes from
 * step(). settle() and wait() only pass time: a step() must follow before anything is delivered.
 */
#include "platform/net/HttpClient.hpp"

#include <curl/curl.h>

#include "platform/net/ServiceAddresses.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <strings.h>

namespace platform {
namespace {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl_global_init must have run before other libcurl calls; the once_flag makes it run a single
// time however many clients are built.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header line must stay one line: no CR, LF or NUL, and a name without a colon.
bool validHeader(const std::string& name, const std::string& value) {
    const auto clean = [](const std::string& text) {
        // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the
        // string would end before it.
        return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    };
    return !name.empty() && name.find(':') == std::string::npos && name.find(' ') == std::string::npos &&
           clean(name) && clean(value);
}

} // namespace

// One request from send() to its callback. libcurl holds raw pointers to this object and its error
// buffer, so it must not move while attached; transfers_ owns it through a unique_ptr, so growth
// of the map leaves its address alone.
struct HttpClient::Transfer {
    std::uint64_t id = 0;
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<curl_slist, ListCleanup> headers;
    std::string body;
    // libcurl reads the upload from here without copying it, so it has to stay unchanged until the
    // transfer ends.
    std::string requestBody;
    Callback callback;
    std::array<char, CURL_ERROR_SIZE> error{};
    std::uint64_t maxBytes = 0;
    // Set by write() so that step() can name the size limit instead of libcurl's general write
    // error.
    bool tooLarge = false;
    // True once the multi handle has accepted the easy handle. False marks a request refused in
    // send(), which must not be removed from the multi handle and whose reason stands in error.
    bool attached = false;
    bool secure = false; // asked over https
    bool done = false;   // its outcome waits in finished_
    // Counted from send(), not from the first byte; settle() measures a request's age by it.
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();

    // libcurl calls this for each piece of the body. A piece that would pass the limit is refused
    // whole: with maxBytes 100 and 90 bytes held, 10 more are taken, but 11 stop the transfer.
    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (transfer->body.size() + bytes > transfer->maxBytes) {
            transfer->tooLarge = true;
            return 0; // makes curl stop with a write error
        }
        transfer->body.append(data, bytes);
        return bytes;
    }
};

void HttpClient::MultiCleanup::operator()(void* multi) const {
    curl_multi_cleanup(static_cast<CURLM*>(multi));
}

HttpClient::HttpClient(HttpSettings settings)
    : settings_(std::move(settings)) {
    // Has to come before curl_multi_init().
    initialiseCurlOnce();
    multi_.reset(curl_multi_init());
    finished_.reserve(16);
}

// Easy handles must leave the multi handle before it is cleaned up. Callbacks of requests still
// open do not run.
HttpClient::~HttpClient() {
    cancelAll();
}

HttpHandle HttpClient::getText(std::string url, Callback callback, Headers headers) {
    return send(HttpRequest{HttpRequest::Method::Get, std::move(url), std::move(headers), {}},
                std::move(callback));
}

HttpHandle HttpClient::getBytes(std::string url, Callback callback, Headers headers) {
    return send(HttpRequest{HttpRequest::Method::Get, std::move(url), std::move(headers), {}},
                std::move(callback));
}

HttpHandle HttpClient::postJson(std::string url, std::string json, Headers headers, Callback callback) {
    // Added after the caller's headers without looking for an earlier one, so callers should leave
    // Content-Type out.
    headers.emplace_back("Content-Type", "application/json");
    return send(HttpRequest{HttpRequest::Method::Post, std::move(url), std::move(headers), std::move(json)},
                std::move(callback));
}

HttpHandle HttpClient::putJson(std::string url, std::string json, Headers headers, Callback callback) {
    headers.emplace_back("Content-Type", "application/json");
    return send(HttpRequest{HttpRequest::Method::Put, std::move(url), std::move(headers), std::move(json)},
                std::move(callback));
}

HttpHandle HttpClient::send(HttpRequest request, Callback callback) {
    // Done before the scheme is looked at below, so the redirect rule follows the address really
    // contacted: an https URL rebased to an http base counts as not secure.
    if (!settings_.serviceBaseUrl.empty()) {
        request.url = ServiceAddresses::rebase(request.url, settings_.serviceBaseUrl);
    }
    auto transfer = std::make_unique<Transfer>();
    // Ids start at 1 and are not handed out again, so an old handle, or an old id left in
    // finished_, cannot match a later request.
    transfer->id = nextId_++;
    transfer->callback = std::move(callback);
    transfer->maxBytes = settings_.maxResponseBytes;
    transfer->requestBody = std::move(request.body);
    transfer->easy.reset(curl_easy_init());
    const HttpHandle handle{transfer->id};
    CURL* easy = transfer->easy.get();
    auto* multi = static_cast<CURLM*>(multi_.get());

    std::string refusal;
    for (const auto& [name, value] : request.headers) {
        if (!validHeader(name, value)) {
            refusal = "refused header " + name + ": it must be a single line";
            break;
        }
        // The append returns the head of the list, which after the first header is the same
        // pointer as before. Ownership is therefore released before reset(), which would otherwise
        // free the list it is being given. On failure the result is null and the transfer keeps
        // the old list.
        curl_slist* grown = curl_slist_append(transfer->headers.get(), (name + ": " + value).c_str());
        if (grown != nullptr) {
            (void)transfer->headers.release();
            transfer->headers.reset(grown);
        }
    }
    if (easy == nullptr || multi == nullptr) {
        refusal = "cannot start an HTTP request";
    }
    if (refusal.empty()) {
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect may never drop TLS: what was asked over https is only followed to https.
        transfer->secure = request.url.size() >= 6 && strncasecmp(request.url.c_str(), "https:", 6) == 0;
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, transfer->secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // VERIFYPEER checks the certificate's chain and VERIFYHOST 2 that it names the host asked
        // for; both are needed to know who answers.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings_.caBundle.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caBundle.c_str());
        }
        // Keeps libcurl from using signals for its timeouts, which would act on the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings_.timeoutMs);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.userAgent.c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error.data());
        // Lets collect() get from the easy handle in a libcurl message back to its Transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (request.method != HttpRequest::Method::Get) {
            // The explicit size lets a body contain NUL bytes; without it libcurl would measure
            // the text with strlen.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->requestBody.size()));
            // Setting the body also makes the request a POST, so Put needs only its method name
            // replaced below.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.c_str());
            if (request.method == HttpRequest::Method::Put) {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
            }
        }
        if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
            transfer->attached = true;
        } else {
            refusal = "cannot start an HTTP request";
        }
    }
    if (!refusal.empty()) {
        // Reported from the next step, like every other outcome, never from inside send().
        std::snprintf(transfer->error.data(), transfer->error.size(), "%s", refusal.c_str());
    }
    // Refused requests are stored too: collect() finds them by attached being false.
    transfers_.emplace(transfer->id, std::move(transfer));
    return handle;
}

// Also returns true for a request that has ended but is not yet delivered. Its id may stay in
// finished_, where step() finds no transfer for it and passes on.
bool HttpClient::cancel(HttpHandle handle) {
    const auto it = transfers_.find(handle.id);
    if (it == transfers_.end()) {
        return false;
    }
    if (it->second->attached) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), it->second->easy.get());
    }
    transfers_.erase(it);
    return true;
}

void HttpClient::cancelAll() {
    for (auto& [id, transfer] : transfers_) {
        if (transfer->attached) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), transfer->easy.get());
        }
    }
    transfers_.clear();
}

bool HttpClient::isPending(HttpHandle handle) const {
    return transfers_.contains(handle.id);
}

// May run several times before a delivery, as settle() does; the done flag keeps a transfer from
// entering finished_ twice.
void HttpClient::collect() {
    auto* multi = static_cast<CURLM*>(multi_.get());
    for (const auto& [id, transfer] : transfers_) {
        if (!transfer->attached && !transfer->done) {
            transfer->done = true;
            // The code only fills the pair: step() sees that the transfer was never attached and
            // uses its stored message instead.
            finished_.emplace_back(id, static_cast<int>(CURLE_FAILED_INIT));
        }
    }
    if (transfers_.empty()) {
        return;
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer != nullptr && !transfer->done) {
            transfer->done = true;
            // The id and code are copied out because libcurl's message does not outlive the
            // removal of its handle in finish().
            finished_.emplace_back(transfer->id, static_cast<int>(message->data.result));
        }
    }
}

void HttpClient::settle(int maxAgeMs) {
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::milliseconds(maxAgeMs);
    // Each round collects, then looks for the earliest moment at which an unfinished transfer
    // reaches maxAgeMs. Transfers past that age are no longer waited for but stay in flight. If
    // none is left to wait for, the deadline stays at max() and the loop ends.
    for (;;) {
        collect();
        const auto now = Clock::now();
        auto nearestDeadline = Clock::time_point::max();
        for (const auto& [id, transfer] : transfers_) {
            if (!transfer->done && now - transfer->startedAt < limit) {
                nearestDeadline = std::min(nearestDeadline, transfer->startedAt + limit);
            }
        }
        if (nearestDeadline == Clock::time_point::max()) {
            return;
        }
        const auto waitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(nearestDeadline - now).count();
        int events = 0;
        // Network activity ends the wait early. With 20 ms to the deadline it waits at most 20,
        // with 400 ms at most 50; a remainder under 1 ms is cut to 0 and raised to 1, so the loop
        // does not spin.
        curl_multi_poll(static_cast<CURLM*>(multi_.get()), nullptr, 0,
                        static_cast<int>(std::clamp<long long>(waitMs, 1, 50)), &events);
    }
}

void HttpClient::step() {
    collect();
    // Deliver in a second pass: a callback may cancel or start requests.
    for (std::size_t i = 0; i < finished_.size(); ++i) {
        // Copied, and read by index, because a callback that calls settle() can make finished_
        // grow and move its elements.
        const auto [id, code] = finished_[i];
        const auto it = transfers_.find(id);
        if (it == transfers_.end()) {
            continue; // cancelled by an earlier callback
        }
        Transfer& transfer = *it->second;
        HttpResult result;
        if (!transfer.attached) {
            // The outcome keeps its default, TransportError, and the status stays 0.
            result.message = transfer.error.data();
        } else if (code != CURLE_OK) {
            result.outcome = HttpResult::Outcome::TransportError;
            // Tested first, since libcurl's own code here would only speak of a failed write.
            if (transfer.tooLarge) {
                result.message = "answer larger than " + std::to_string(transfer.maxBytes) + " bytes";
            } else if (code == CURLE_UNSUPPORTED_PROTOCOL && transfer.secure) {
                // http itself is allowed, so only a redirect can have led here.
                char* where = nullptr;
                curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &where);
                result.message = std::string("refused a redirect to ") + (where != nullptr ? where : "http") +
                                 ": it leaves https";
            } else {
                result.message = transfer.error[0] != '\0'
                                     ? std::string(transfer.error.data())
                                     : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
            }
        } else {
            curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
            result.body = std::move(transfer.body);
            // libcurl reports CURLE_OK for any complete answer, so the status decides: 204 is a
            // Success, 404 an HttpError. The body is kept in both cases.
            if (result.status >= 200 && result.status < 300) {
                result.outcome = HttpResult::Outcome::Success;
            } else {
                result.outcome = HttpResult::Outcome::HttpError;
                result.message = "HTTP status " + std::to_string(result.status);
            }
        }
        finish(id, std::move(result));
    }
    finished_.clear();
}

// The id must be in transfers_, which step() has just checked. The entry is erased before the
// callback runs, so the callback sees the request as no longer pending and may send or cancel
// others; the local pointer keeps the Transfer alive until it returns.
void HttpClient::finish(std::uint64_t id, HttpResult result) {
    const auto it = transfers_.find(id);
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers_.erase(it);
    if (transfer->attached) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), transfer->easy.get());
    }
    if (transfer->callback) {
        transfer->callback(result);
    }
}

// Moves no transfer on and delivers nothing, so callers alternate it with step().
void HttpClient::wait(int maxMs) {
    if (transfers_.empty()) {
        return;
    }
    int events = 0;
    curl_multi_poll(static_cast<CURLM*>(multi_.get()), nullptr, 0, maxMs, &events);
}

void HttpClient::install(FrameLoop& loop) {
    // The loop keeps a pointer to this client, which must therefore outlive the loop's use of it.
    loop.add(FramePhase::Completions, [this](double) { step(); });
}

} // namespace platform
