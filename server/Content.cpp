// Content: terms and privacy texts, profile pictures, the own ad server, mail links, dev outbox.
#include "engine/core/Log.h"
#include "server/AdImages.h"
#include "server/ServerImpl.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace server {
namespace {

const char* const kDefaultTerms =
    "<h1>Quorvix Terms of Use</h1><p>By playing in Quorvix tournaments you agree to play fair, to use one "
    "account "
    "per person and to accept the tournament rules shown with each tournament. Tokens have no cash value "
    "unless a "
    "tournament states a cash prize.</p>";
const char* const kDefaultPrivacy =
    "<h1>Quorvix Privacy Policy</h1><p>We keep your player name, the sign-in details you choose to add "
    "(e-mail "
    "address, phone number, Facebook id), your scores and your token balance, to run tournaments and pay out "
    "prizes. "
    "Passwords are stored only as salted hashes. We do not sell your data.</p>";

std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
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
                out += ch;
        }
    }
    return out;
}

void Page(httplib::Response& res, int status, const std::string& title, const std::string& bodyHtml) {
    res.status = status;
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.set_content(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
            "</title></head><body style=\"font-family:sans-serif;max-width:30em;margin:3em auto\">" +
            bodyHtml + "</body></html>",
        "text/html; charset=utf-8");
}

}  // namespace

void GameApiServer::Impl::BuildAdImages() {
    for (const AdCampaign& ad : config.ads) {
        const bool banner = ad.kind == "banner";
        const int w = banner ? 640 : 540, h = banner ? 100 : 960;
        const std::string title = ad.title.empty() ? ad.id : ad.title;
        if (ad.format == "png") {
            adImages[ad.id + ".png"] = ads::EncodePng(ads::DrawAd(w, h, ad.color, ad.accent, title, 0, 1));
        } else {
            // Animated pictures at half size keep the files small; the client scales them.
            std::vector<ads::Image> frames;
            for (int f = 0; f < 12; ++f)
                frames.push_back(ads::DrawAd(w / 2, h / 2, ad.color, ad.accent, title, f, 12));
            adImages[ad.id + ".gif"] = ads::EncodeGif(frames, 8);
        }
    }
}

void GameApiServer::Impl::AddContentRoutes() {
    // Both documents are answered without any header from the client.
    Get("/TermsAndConditions", kNone, [this](Call&) {
        return json{{"data", {{"description", config.termsHtml.empty() ? kDefaultTerms : config.termsHtml}}}};
    });
    Get("/Privacy", kNone, [this](Call&) {
        return json{
            {"data", {{"description", config.privacyHtml.empty() ? kDefaultPrivacy : config.privacyHtml}}}};
    });

    // Profile picture: one multipart part "file", PNG only; the server names the stored file.
    Post("/image_upload", kAuth | kRawBody, [this](Call& c) {
        if (!c.req.has_file("file")) BadRequest("Missing part \"file\"");
        const std::string& data = c.req.get_file_value("file").content;
        if (data.size() > config.imageMaxBytes) throw ApiError{413, "Picture too large"};
        static const unsigned char kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (data.size() < 8 || std::memcmp(data.data(), kMagic, 8) != 0)
            BadRequest("Only PNG pictures are accepted");
        int w = 0, h = 0, n = 0;
        const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
        if (!stbi_info_from_memory(bytes, static_cast<int>(data.size()), &w, &h, &n) || w <= 0 || h <= 0 ||
            w > config.imageMaxSide || h > config.imageMaxSide)
            BadRequest("The picture is not a valid PNG of at most " + std::to_string(config.imageMaxSide) +
                       " pixels a side");
        stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(data.size()), &w, &h, &n, 0);
        if (!pixels) BadRequest("The picture is not a valid PNG");
        stbi_image_free(pixels);
        const std::string name = crypto::RandomHex(16) + ".png";
        const std::filesystem::path path = std::filesystem::path(uploadDir) / name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!out) throw std::runtime_error("cannot store picture");
        }
        const std::string url = publicBase + "/images/" + name;
        Database::Transaction tx(*db);
        tx.Prepare("UPDATE users SET image=?, updated_at=? WHERE id=?")
            .Bind(1, url)
            .Bind(2, c.now)
            .Bind(3, c.userId)
            .Run();
        tx.Commit();
        return json{{"message", "Successfully uploaded profile picture."}, {"data", {{"image", url}}}};
    });

    http.Get(R"(/images/([0-9a-f]{32}\.png))", [this](const httplib::Request& req, httplib::Response& res) {
        std::ifstream in(std::filesystem::path(uploadDir) / req.matches[1].str(), std::ios::binary);
        if (!in) {
            res.status = 404;
            return;
        }
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.set_content(data, "image/png");
    });

    // Own ad server: the reply names a picture and a click-through link, rotating over campaigns.
    auto adReply = [this](const std::string& kind) {
        return [this, kind](Call& c) {
            CheckGame(c.Query("appGameUid"));
            std::vector<const AdCampaign*> pool;
            for (const auto& a : config.ads)
                if (a.kind == kind) pool.push_back(&a);
            if (pool.empty())
                return json{{"message", "No ad"},
                            {"data",
                             {{"ironsource", config.adsIronsource},
                              {"size", nullptr},
                              {"code", ""},
                              {"imageUrl", ""}}}};
            const AdCampaign& ad = *pool[adRotation++ % pool.size()];
            const bool banner = kind == "banner";
            return json{{"data",
                         {{"ironsource", config.adsIronsource},
                          {"size", banner ? "640x100" : "540x960"},
                          {"code", publicBase + "/ad_click?id=" + ad.id},
                          {"imageUrl", publicBase + "/ads/" + ad.id + "." + ad.format}}}};
        };
    };
    Get("/direct_banner", kNone, adReply("banner"));
    Get("/direct_fullscreen", kNone, adReply("fullscreen"));

    http.Get(R"(/ads/([a-z0-9_-]+\.(png|gif)))", [this](const httplib::Request& req, httplib::Response& res) {
        auto it = adImages.find(req.matches[1].str());
        if (it == adImages.end()) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(it->second, req.matches[2].str() == "png" ? "image/png" : "image/gif");
    });

    // Click-through: only to the link configured for the campaign, never to one from the request.
    http.Get("/ad_click", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.has_param("id") ? req.get_param_value("id") : "";
        for (const auto& a : config.ads)
            if (a.id == id) {
                engine::Log::Info("ad {} clicked", id);
                res.set_redirect(a.clickUrl);
                return;
            }
        res.status = 404;
    });

    // Links from the mails.
    http.Get("/confirm_email", [this](const httplib::Request& req, httplib::Response& res) {
        const auto digest = crypto::HashToken(req.has_param("key") ? req.get_param_value("key") : "");
        const std::int64_t now = Now();
        Database::Transaction tx(*db);
        auto s = tx.Prepare(
            "SELECT user_id FROM mail_tokens WHERE hash=? AND purpose='confirm' AND used=0 AND expires_at>?");
        s.BindBlob(1, digest.data(), digest.size()).Bind(2, now);
        if (!s.Step())
            return Page(res, 404, "Link expired", "<p>This confirmation link is invalid or has expired.</p>");
        const std::int64_t userId = s.Int(0);
        tx.Prepare("UPDATE mail_tokens SET used=1 WHERE hash=?")
            .BindBlob(1, digest.data(), digest.size())
            .Run();
        tx.Prepare("UPDATE users SET status_id=?, updated_at=? WHERE id=? AND status_id=?")
            .Bind(1, int(kEmailConfirmed))
            .Bind(2, now)
            .Bind(3, userId)
            .Bind(4, int(kEmailUnconfirmed))
            .Run();
        tx.Commit();
        Page(res, 200, "E-mail confirmed", "<p>Thank you. Your e-mail address is confirmed.</p>");
    });

    http.Get("/reset_password", [](const httplib::Request& req, httplib::Response& res) {
        const std::string key = req.has_param("key") ? req.get_param_value("key") : "";
        Page(res, 200, "Choose a new password",
             "<form method=\"post\" action=\"/reset_password\"><input type=\"hidden\" name=\"key\" value=\"" +
                 HtmlEscape(key) +
                 "\"><p><label>New password <input type=\"password\" name=\"password\" "
                 "minlength=\"8\"></label></p>"
                 "<p><button type=\"submit\">Save</button></p></form>");
    });

    // Accepts the form above or JSON {"key":..., "password":...}.
    http.Post("/reset_password", [this](const httplib::Request& req, httplib::Response& res) {
        std::string key, password;
        const bool asJson = req.get_header_value("Content-Type").find("json") != std::string::npos;
        if (asJson) {
            auto j = json::parse(req.body, nullptr, false);
            if (j.is_object() && j.value("key", json()).is_string() &&
                j.value("password", json()).is_string()) {
                key = j["key"].get<std::string>();
                password = j["password"].get<std::string>();
            }
        } else {
            key = req.has_param("key") ? req.get_param_value("key") : "";
            password = req.has_param("password") ? req.get_param_value("password") : "";
        }
        auto fail = [&](int status, const std::string& msg) {
            if (asJson) {
                res.status = status;
                res.set_content(json{{"success", "false"}, {"message", msg}}.dump(), "application/json");
            } else {
                Page(res, status, "Password not changed", "<p>" + HtmlEscape(msg) + "</p>");
            }
        };
        if (password.size() < 8 || password.size() > 256)
            return fail(400, "Password must be at least 8 characters long.");
        const auto digest = crypto::HashToken(key);
        const std::int64_t now = Now();
        std::int64_t userId = 0;
        {
            Database::Transaction tx(*db);
            auto s = tx.Prepare(
                "SELECT user_id FROM mail_tokens WHERE hash=? AND purpose='reset' AND used=0 AND "
                "expires_at>?");
            s.BindBlob(1, digest.data(), digest.size()).Bind(2, now);
            if (!s.Step()) return fail(404, "This link is invalid or has expired.");
            userId = s.Int(0);
        }
        const std::string hash = crypto::HashPassword(password, PasswordCost());
        if (hash.empty()) return fail(500, "Please try again later.");
        Database::Transaction tx(*db);
        tx.Prepare("UPDATE mail_tokens SET used=1 WHERE hash=? AND used=0")
            .BindBlob(1, digest.data(), digest.size())
            .Run();
        if (tx.Changes() != 1) return fail(404, "This link is invalid or has expired.");
        tx.Prepare("UPDATE users SET password_hash=?, updated_at=? WHERE id=?")
            .Bind(1, hash)
            .Bind(2, now)
            .Bind(3, userId)
            .Run();
        tx.Prepare("UPDATE sessions SET revoked=1 WHERE user_id=?").Bind(1, userId).Run();
        tx.Commit();
        if (asJson)
            res.set_content(json{{"success", "true"}, {"message", "Password changed"}}.dump(),
                            "application/json");
        else
            Page(res, 200, "Password changed",
                 "<p>Your password has been changed. You can log in again in the game.</p>");
    });

    if (options.dev) {
        Get("/dev/outbox", kNone, [this](Call& c) {
            const std::string to = c.Query("to");
            json list = json::array();
            std::lock_guard lock(outboxMutex);
            for (const auto& m : outbox)
                if (to.empty() || m.to == to)
                    list.push_back({{"channel", m.channel},
                                    {"to", m.to},
                                    {"subject", m.subject},
                                    {"body", m.body},
                                    {"created_at", IsoTime(m.createdAt)}});
            return json{{"data", list}};
        });
    }
}

}  // namespace server
