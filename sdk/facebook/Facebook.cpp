#include "sdk/facebook/Facebook.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "sdk/facebook/FacebookSignInWindow.h"
#include "engine/net/SignedEnvelope.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

namespace sdk {
namespace {

std::shared_ptr<Facebook>& Slot() {
    static std::shared_ptr<Facebook> current;
    return current;
}

// Takes the function by value so that the coroutine frame owns it across the wait; a reference
// could dangle by the next frame.
engine::Task Later(std::function<void()> f) {
    co_await engine::NextFrame();
    f();
}

// Runs `f` on the next frame, as the SDK's answers arrive.
void Defer(std::function<void()> f) {
    engine::Runtime::Current().StartTask(Later(std::move(f)));
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// The requested members of "/me?fields=a,b,c".
std::vector<std::string> Fields(std::string_view query) {
    // Without "fields=" the answer is id and name. For "/me?fields=id,email&x=1" the part from '&'
    // on is cut off and the loop yields "id" and "email". A trailing comma adds no empty entry,
    // because the loop stops once nothing is left.
    std::vector<std::string> out;
    const size_t at = query.find("fields=");
    if (at == std::string_view::npos) return {"id", "name"};
    std::string_view rest = query.substr(at + 7);
    rest = rest.substr(0, rest.find('&'));
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        out.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// Reads the digits straight after "key=" and stops at the first other character. A missing key or
// one without digits, such as "width=-5", gives the fallback.
int IntParam(std::string_view query, std::string_view key, int fallback) {
    const std::string k = std::string(key) + "=";
    const size_t at = query.find(k);
    if (at == std::string_view::npos) return fallback;
    int v = 0;
    bool any = false;
    for (size_t i = at + k.size(); i < query.size() && std::isdigit(static_cast<unsigned char>(query[i])); ++i) {
        // Capping at every digit keeps v * 10 within int however long the number is.
        v = std::min(v * 10 + (query[i] - '0'), 100000);
        any = true;
    }
    return any ? v : fallback;
}

std::uint64_t Fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace

Facebook& Facebook::Current() {
    if (!Slot()) Slot() = std::make_shared<DesktopFacebook>();
    return *Slot();
}

void Facebook::Install(std::shared_ptr<Facebook> facebook) {
    // The window was opened for the instance being replaced, so it closes before the slot changes.
    // Installing null makes Current build a new DesktopFacebook when next called.
    CloseFacebookSignInWindow();
    Slot() = std::move(facebook);
}

// ---- desktop stand-in ----

const std::vector<FacebookTestUser>& DesktopFacebook::TestUsers() {
    static const std::vector<FacebookTestUser> users = {{"Alex Rivera", "alex.rivera@example.com"},
                                                        {"Sam Chen", "sam.chen@example.com"},
                                                        {"Jo Okafor", ""}};
    return users;
}

std::string DesktopFacebook::UserIdFor(std::string_view name) {
    // Trimming and lower-casing first means " Sam Chen" and "sam chen" get the same id. The
    // modulus and offset keep it at 16 digits, from 1000000000000000 to 9999999999999999.
    std::string key = Trim(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::to_string(1000000000000000ULL + Fnv1a(key) % 9000000000000000ULL);
}

std::int64_t DesktopFacebook::Now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void DesktopFacebook::Init(const InitOptions& options, InitCallback onInit, VisibilityCallback onVisibility) {
    // Once initialised, the callback runs at once, inside this call, and the options and
    // visibility callback are ignored. Calls made while the first is still under way only add a
    // waiter and may replace the visibility callback; the signing key stays the first one.
    if (initialized_) {
        if (onInit) onInit();
        return;
    }
    if (onInit) initWaiters_.push_back(std::move(onInit));
    if (onVisibility) visibility_ = std::move(onVisibility);
    if (initializing_) return;
    initializing_ = true;
    signingKey_ = options.signingKey;
    if (signingKey_.empty())
        engine::Log::Warning(
            "Facebook sign-in stand-in: no signing key (client configuration member facebookSecret); the game "
            "API will refuse its sign-ins");
    // Held weakly so that the deferred step does nothing if this object is destroyed before the
    // next frame.
    std::weak_ptr<DesktopFacebook> weak = weak_from_this();
    Defer([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->initializing_ = false;
        self->initialized_ = true;
        // The flags are set and the list is moved out before any waiter runs, so a waiter may call
        // Init again without changing the list being walked.
        auto waiters = std::move(self->initWaiters_);
        self->initWaiters_.clear();
        for (auto& w : waiters) w();
    });
}

void DesktopFacebook::ActivateApp() {
    engine::Log::Info("Facebook: app activated");
}

void DesktopFacebook::LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback done) {
    if (!initialized_) {
        Defer([done] {
            if (done) done(FacebookLoginResult{"The Facebook SDK is not initialised", false, std::nullopt});
        });
        return;
    }
    // A second sign-in replaces the first: the first hears that it was cancelled.
    if (auto previous = std::exchange(pendingLogin_, nullptr))
        Defer([previous] {
            if (*previous) (*previous)(FacebookLoginResult{"", true, std::nullopt});
        });
    // A non-null pointer marks a sign-in as waiting, even when the callback inside it is empty.
    pendingLogin_ = std::make_shared<LoginCallback>(std::move(done));
    OpenFacebookSignInWindow(weak_from_this(), permissions);
    // The sign-in covers the game, as the Facebook app does on a phone.
    if (visibility_) visibility_(false);
}

void DesktopFacebook::CompleteSignIn(const FacebookTestUser& chosen) {
    auto pending = std::exchange(pendingLogin_, nullptr);
    CloseFacebookSignInWindow();
    if (!pending) return;
    if (visibility_) visibility_(true);
    FacebookTestUser user{Trim(chosen.name), Trim(chosen.email)};
    const std::string id = UserIdFor(user.name);
    const std::int64_t now = Now();
    FacebookAccessToken token{id, signingKey_.empty() ? std::string()
                                                      : engine::net::SignFacebookAssertion(
                                                            {id, now, now + tokenSeconds, {}}, signingKey_)};
    user_ = user;
    token_ = token;
    Defer([pending, token] {
        if (*pending) (*pending)(FacebookLoginResult{"", false, token});
    });
}

void DesktopFacebook::CancelSignIn() {
    auto pending = std::exchange(pendingLogin_, nullptr);
    CloseFacebookSignInWindow();
    if (!pending) return;
    if (visibility_) visibility_(true);
    Defer([pending] {
        if (*pending) (*pending)(FacebookLoginResult{"", true, std::nullopt});
    });
}

// The answer is worked out now and only delivered next frame, so a LogOut in between does not
// alter it.
void DesktopFacebook::API(const std::string& query, GraphCallback done) {
    FacebookGraphResult r;
    if (!initialized_) {
        r.error = "The Facebook SDK is not initialised";
    } else if (!user_ || !token_) {
        r.error = "No Facebook user is logged in";
    } else if (query.rfind("/me/picture", 0) == 0) {
        // The picture is square and only "width" counts: 300 becomes 256, 5 becomes 16, and no
        // width gives 128.
        const int side = std::clamp(IntParam(query, "width", 128), 16, 256);
        r.texture = PictureFor(token_->userId, side);
        r.rawResult = nlohmann::json{{"data", {{"width", side}, {"height", side}}}}.dump();
    } else if (query.rfind("/me", 0) == 0) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& f : Fields(query)) {
            if (f == "id") r.resultDictionary["id"] = token_->userId;
            if (f == "name") r.resultDictionary["name"] = user_->name;
            // A user without an address gets no "email" entry at all, rather than an empty one.
            if (f == "email" && !user_->email.empty()) r.resultDictionary["email"] = user_->email;
        }
        for (const auto& [k, v] : r.resultDictionary) j[k] = v;
        r.rawResult = j.dump();
    } else {
        r.error = "Unsupported graph query";
    }
    Defer([r = std::move(r), done] {
        if (done) done(r);
    });
}

void DesktopFacebook::LogOut() {
    user_.reset();
    token_.reset();
}

std::shared_ptr<engine::render::Texture> DesktopFacebook::PictureFor(std::string_view userId, int size) {
    // Depends on the user id alone, so a user keeps the same colours at every size.
    const std::uint64_t h = Fnv1a(userId);
    // A colour wheel pick for the background, a lighter tone for the head-and-shoulders figure.
    const float hue = static_cast<float>(h % 360);
    auto hsv = [](float hDeg, float s, float v, uint8_t* out) {
        // c is the spread between strongest and weakest channel, x the middle channel's share and
        // m the base added to all three. Hue 90 with s 0.55 and v 0.75 gives c 0.4125, x 0.20625
        // and m 0.3375, so the bytes are 138, 191, 86.
        const float c = v * s, x = c * (1 - std::fabs(std::fmod(hDeg / 60.0f, 2.0f) - 1)), m = v - c;
        float r = 0, g = 0, b = 0;
        if (hDeg < 60) r = c, g = x;
        else if (hDeg < 120) r = x, g = c;
        else if (hDeg < 180) g = c, b = x;
        else if (hDeg < 240) g = x, b = c;
        else if (hDeg < 300) r = x, b = c;
        else r = c, b = x;
        out[0] = static_cast<uint8_t>((r + m) * 255);
        out[1] = static_cast<uint8_t>((g + m) * 255);
        out[2] = static_cast<uint8_t>((b + m) * 255);
        out[3] = 255;
    };
    uint8_t bg[4], fg[4];
    hsv(hue, 0.55f, 0.75f, bg);
    hsv(hue, 0.15f, 0.97f, fg);
    auto tex = std::make_shared<engine::render::Texture>(size, size);
    auto& px = tex->MutablePixels();
    const float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres are scaled to 0..1, so the figure has the same proportions at any
            // size. The head is a circle of radius 0.18 around (0.5, 0.38), ending at 0.56; the
            // shoulders are the top of a circle of radius 0.36 centred on the bottom edge,
            // starting at 0.64, which leaves a gap as the neck.
            const float fx = (x + 0.5f) / s, fy = (y + 0.5f) / s;  // y down
            const float hx = fx - 0.5f, hy = fy - 0.38f;
            const bool head = hx * hx + hy * hy < 0.18f * 0.18f;
            const float sx = (fx - 0.5f) / 0.36f, sy = (fy - 1.0f) / 0.36f;
            const bool shoulders = fy > 0.62f && sx * sx + sy * sy < 1.0f;
            const uint8_t* c = head || shoulders ? fg : bg;
            // Four bytes per pixel, row by row: at size 128, pixel x 3, y 2 starts at byte (2 *
            // 128 + 3) * 4 = 1036.
            std::copy(c, c + 4, px.begin() + (static_cast<size_t>(y) * size + x) * 4);
        }
    tex->name = "facebook-picture";
    return tex;
}

}  // namespace sdk
