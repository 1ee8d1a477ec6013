// What the two transports (libcurl natively, fetch in the browser) share: handing finished
// requests to their callbacks.
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"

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

std::size_t HttpClient::InFlight() const {
    return active_.size() + ready_.size();
}

}  // namespace engine::net
