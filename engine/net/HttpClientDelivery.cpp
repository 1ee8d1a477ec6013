// What the two transports (libcurl natively, fetch in the browser) share: handing finished
// requests to their callbacks.
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine::net {

void HttpClient::DeliverReady() {
    while (!ready_.empty()) {
        Done d = std::move(ready_.front());
        ready_.pop_front();
        if (!d.callback) continue;
        try {
            d.callback(d.response);
        } catch (const std::exception& ex) {
            Log::Error("http: completion callback failed: {}", ex.what());
        } catch (...) {
            Log::Error("http: completion callback failed");
        }
    }
}

bool HttpClient::CancelReady(RequestId id) {
    auto it = std::find_if(ready_.begin(), ready_.end(), [&](const Done& d) { return d.id == id; });
    if (it == ready_.end()) return false;
    ready_.erase(it);
    return true;
}

std::size_t HttpClient::InFlight() const {
    return active_.size() + ready_.size();
}

}  // namespace engine::net
