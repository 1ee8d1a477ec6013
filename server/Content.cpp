// Content: terms and privacy texts, profile pictures, the own ad server, mail links, dev outbox.
#include "engine/core/Log.h"
#include "server/AdImages.h"
#include "server/ServerImpl.h"

#include <cstdlib>

namespace server {
namespace {
// The most one allocation of the PNG decoder may take on this thread: what the picture's header
// promised (its pixels at the widest sample size), so that image data that inflates to more than
// that, whatever it says, stops the decoding instead of growing its buffer.
thread_local std::size_t tDecodeBudget = 0;
// Each request is measured against the budget on its own; earlier allocations are not added up.
// The budget starts at 0 and storePicture raises it only around its decoder calls, so at other
// times a request for even one byte gets null. The decoder treats null as out of memory and fails
// the picture.
void* DecoderMalloc(std::size_t n) {
    return n <= tDecodeBudget ? std::malloc(n) : nullptr;
}
// A refusal behaves like a failed realloc: the old block stays valid and still belongs to the
// decoder, which has to free it.
void* DecoderRealloc(void* p, std::size_t n) {
    return n <= tDecodeBudget ? std::realloc(p, n) : nullptr;
}
}  // namespace
}  // namespace server

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// These macros must come before the include, because the implementation is compiled right there.
// The names are qualified from the global scope since the decoder's code expands outside namespace
// server.
#define STBI_MALLOC(n) ::server::DecoderMalloc(n)
#define STBI_REALLOC(p, n) ::server::DecoderRealloc(p, n)
// Blocks come from std::malloc and std::realloc, so plain std::free matches them and needs no
// budget.
#define STBI_FREE(p) std::free(p)
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace server {
namespace {

// Sent as HTML inside the JSON reply when termsHtml is empty; it does not pass through HtmlEscape.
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

// Escapes both kinds of quote as well, so the result fits inside an attribute value and not just
// between tags: a"b becomes a&quot;b. It works byte by byte, which leaves UTF-8 intact because the
// bytes of a multi-byte character never equal these ASCII ones.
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

// The title is escaped here but bodyHtml is inserted as it is, so callers must escape whatever
// they put in it that came from a request.
void Page(web::Response& res, int status, const std::string& title, const std::string& bodyHtml) {
    res.status = status;
    // The policy blocks scripts, pictures and other loads. It leaves room for the inline style on
    // the body tag and for the password form, which posts back to this server.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.set_content(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
            "</title></head><body style=\"font-family:sans-serif;max-width:30em;margin:3em auto\">" +
            bodyHtml + "</body></html>",
        "text/html; charset=utf-8");
}

// The profile picture upload: multipart/form-data with exactly one part "file".
constexpr const char* kUploadPath = "/image_upload";
// Room for the delimiters and the part's headers on top of the picture itself.
constexpr std::size_t kUploadOverhead = 16 * 1024;
// Keeps the framing well inside kUploadOverhead: with a 70-character boundary it is at most 74
// bytes of opening line, 4100 of headers with their blank line and 78 of closing delimiter, 4252
// of the 16384 allowed.
constexpr std::size_t kMaxPartHeaders = 4 * 1024;

// Strips spaces and tabs only, not CR or LF. The result points into the caller's text and lives no
// longer than it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ASCII header names and types are compared this way. The casts to unsigned char matter because
// std::tolower is undefined for negative values, which a plain char above 127 can have.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "type; key=value; key="quoted value"": the type, and the value of `key` if it is given.
// Returns false when the text is not of that form or names `key` twice.
bool HeaderParameter(std::string_view text, std::string_view& type, std::string_view key,
                     std::optional<std::string_view>& value) {
    constexpr auto npos = std::string_view::npos;
    // Cleared first, so a value left from an earlier call cannot pass for one found in this text.
    value.reset();
    std::size_t i = text.find(';');  // at a ';' or npos
    type = Trim(text.substr(0, i));
    if (type.empty()) return false;
    auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    // At the top of each round i stands on the ';' before a parameter. For form-data; name="file"
    // it starts at 9, the '=' is at 15, the quotes are at 16 and 21, and i then reaches the end
    // (22) and becomes npos.
    while (i != npos) {
        ++i;
        const std::size_t eq = text.find('=', i);
        // A ';' before the next '=' means a parameter without a value. A trailing ';' fails here
        // too, since no '=' follows it.
        if (eq == npos || text.substr(i, eq - i).find(';') != npos) return false;
        const std::string_view name = Trim(text.substr(i, eq - i));
        if (name.empty()) return false;
        i = eq + 1;
        skipSpace();
        std::string_view v;
        // A quoted value may be empty or contain ';', which is why it is cut at the closing quote
        // and not at the next semicolon.
        if (i < text.size() && text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close == npos) return false;
            v = text.substr(i + 1, close - i - 1);
            // Backslash escapes are not decoded. With one present the quote found above might not
            // be the real end, so the whole text is refused.
            if (v.find('\\') != npos) return false;
            i = close + 1;
            skipSpace();
            if (i < text.size() && text[i] != ';') return false;
            // The loop stops on npos only; leaving i at the end of the text would start another
            // round and refuse a well-formed header.
            if (i >= text.size()) i = npos;
        } else {
            const std::size_t end = text.find(';', i);
            v = Trim(text.substr(i, end == npos ? npos : end - i));
            if (v.empty() || v.find('"') != npos) return false;
            i = end;
        }
        if (EqualsNoCase(name, key)) {
            // Names match without regard to case, so Name= after name= counts as a repeat. Other
            // parameters may repeat, as they are not used.
            if (value) return false;
            value = v;
        }
    }
    return true;
}

// Returns a copy, because the parsed boundary is a view into contentType, which ends with this
// function. The code after each check relies on BadRequest not returning.
std::string UploadBoundary(const web::Request& req) {
    // With two Content-Type headers the boundary would depend on which one is read.
    if (req.get_header_value_count("Content-Type") != 1)
        BadRequest("The upload needs one multipart/form-data content type");
    std::string_view type;
    std::optional<std::string_view> boundary;
    const std::string contentType = req.get_header_value("Content-Type");
    if (!HeaderParameter(contentType, type, "boundary", boundary) ||
        !EqualsNoCase(type, "multipart/form-data") || !boundary)
        BadRequest("The upload needs one multipart/form-data content type with a boundary");
    // At most 70 characters of the set multipart allows, not ending in a space.
    static constexpr std::string_view kBoundaryChars =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'()+_,-./:=? ";
    if (boundary->empty() || boundary->size() > 70 || boundary->back() == ' ' ||
        boundary->find_first_not_of(kBoundaryChars) != std::string_view::npos)
        BadRequest("The multipart boundary is not valid");
    return std::string(*boundary);
}

// The content of the single part "file" of a multipart body. The body holds the opening delimiter,
// the part's headers, its content and the closing delimiter, optionally followed by CRLF, and
// nothing else.
std::string SinglePart(std::string_view body, const std::string& boundary) {
    const std::string open = "--" + boundary + "\r\n";
    // substr shortens itself to what is there, so a body smaller than the opening line compares
    // unequal and is refused without reading past its end.
    if (body.substr(0, open.size()) != open) BadRequest("The upload does not start with its boundary");
    body.remove_prefix(open.size());

    const std::size_t headersEnd = body.find("\r\n\r\n");
    if (headersEnd == std::string_view::npos || headersEnd > kMaxPartHeaders)
        BadRequest("The upload's part headers are malformed");
    // The extra 2 keeps the CRLF of the last header. Every line in the block therefore ends in
    // CRLF, and the search for eol in the loop below always finds one.
    std::string_view headers = body.substr(0, headersEnd + 2);
    body.remove_prefix(headersEnd + 4);
    std::optional<std::string_view> name;
    int dispositions = 0;
    while (!headers.empty()) {
        const std::size_t eol = headers.find("\r\n");
        const std::string_view line = headers.substr(0, eol);
        headers.remove_prefix(eol + 2);
        const std::size_t colon = line.find(':');
        // Refuses a line without a name, and one with a space or tab before the name or before the
        // colon. That also rules out continuation lines, which begin with white space.
        if (colon == std::string_view::npos || colon == 0 ||
            Trim(line.substr(0, colon)) != line.substr(0, colon))
            BadRequest("The upload's part headers are malformed");
        // Other part headers, such as Content-Type, only have to be well formed; the picture's
        // type is judged from its bytes in storePicture.
        if (!EqualsNoCase(line.substr(0, colon), "Content-Disposition")) continue;
        std::string_view type;
        // The count is raised before parsing, so a second Content-Disposition is refused whatever
        // it says and cannot replace the name already read.
        if (++dispositions > 1 || !HeaderParameter(line.substr(colon + 1), type, "name", name) ||
            !EqualsNoCase(type, "form-data"))
            BadRequest("The upload's part headers are malformed");
    }
    if (!name || *name != "file") BadRequest("Missing part \"file\"");

    // The CRLF before the closing dashes belongs to the delimiter. Leaving it out of the search
    // string would add two bytes to the end of the stored picture.
    const std::string delimiter = "\r\n--" + boundary;
    const std::size_t end = body.find(delimiter);
    if (end == std::string_view::npos) BadRequest("The upload is cut short");
    const std::string_view content = body.substr(0, end);
    const std::string_view tail = body.substr(end + delimiter.size());
    // After the delimiter, CRLF would open another part and "--" closes the body. Data that
    // happens to contain the delimiter is cut there, and then nearly always fails one of these two
    // checks instead of being stored short.
    if (tail.substr(0, 2) == "\r\n") BadRequest("The upload must have exactly one part");
    if (tail != "--" && tail != "--\r\n") BadRequest("The upload does not end with its closing delimiter");
    return std::string(content);
}

// The file name of a picture this server stored ("<32 hex>.png" at the end of an /images/ address);
// "" for anything else.
std::string OwnPictureName(const std::string& url) {
    const auto at = url.rfind("/images/");
    if (at == std::string::npos) return "";
    const std::string name = url.substr(at + 8);
    // The first character that is not lowercase hex must be the dot at index 32. The name
    // therefore holds no slash or "..", which matters because the upload code deletes the file of
    // this name in uploadDir.
    if (name.size() != 36 || name.compare(32, 4, ".png") != 0 ||
        name.find_first_not_of("0123456789abcdef") != 32)
        return "";
    return name;
}

// The picture of an upload. The HTTP layer has refused a body over the route's limit (the picture
// plus the multipart overhead) already.
std::string ReadUploadPart(const web::Request& req, std::size_t maxPicture) {
    const std::string boundary = UploadBoundary(req);
    std::string picture = SinglePart(req.body, boundary);
    // The route's limit includes kUploadOverhead, so a picture slightly over maxPicture can get
    // this far when its framing is small; this is the exact limit.
    if (picture.size() > maxPicture) throw ApiError{413, "Picture too large"};
    return picture;
}

}  // namespace

// Draws each campaign's picture once and keeps it under id plus extension, the name that the /ads
// route looks up. That route reads adImages without a lock, so the map has to be complete before
// requests are served.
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
            // Half size is 320x50 for a banner and 270x480 for a fullscreen ad. The twelve frames
            // differ only in the frame number f.
            for (int f = 0; f < 12; ++f)
                frames.push_back(ads::DrawAd(w / 2, h / 2, ad.color, ad.accent, title, f, 12));
            adImages[ad.id + ".gif"] = ads::EncodeGif(frames, 8);
        }
    }
}

// The handlers capture this and read the configuration on every request, so the Impl has to
// outlive the HTTP server's use of them.
void GameApiServer::Impl::AddContentRoutes() {
    // Both documents are answered without any header from the client.
    Get("/TermsAndConditions", kNone, [this](Call&) {
        return json{{"data", {{"description", config.termsHtml.empty() ? kDefaultTerms : config.termsHtml}}}};
    });
    Get("/Privacy", kNone, [this](Call&) {
        return json{
            {"data", {{"description", config.privacyHtml.empty() ? kDefaultPrivacy : config.privacyHtml}}}};
    });

    // Profile picture: one multipart part "file", PNG only; the server names the stored file. The
    // body is parsed here (the closing delimiter's CRLF is optional: the game client leaves it out).
    auto storePicture = [this](Call& c, const std::string& data) {
        // The eight-byte PNG signature, checked before any byte reaches the decoder.
        static const unsigned char kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (data.size() < 8 || std::memcmp(data.data(), kMagic, 8) != 0)
            BadRequest("Only PNG pictures are accepted");
        int w = 0, h = 0, n = 0;
        const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
        // Reading the header needs little memory, so a small fixed budget does until the
        // dimensions are known and checked. It goes back to 0 straight after the call.
        tDecodeBudget = 64 * 1024;
        const bool readable = stbi_info_from_memory(bytes, static_cast<int>(data.size()), &w, &h, &n);
        tDecodeBudget = 0;
        if (!readable || w <= 0 || h <= 0 ||
            w > config.imageMaxSide || h > config.imageMaxSide)
            BadRequest("The picture is not a valid PNG of at most " + std::to_string(config.imageMaxSide) +
                       " pixels a side");
        // The decode below allocates width x height x channels: bounded from the header first.
        if (static_cast<std::int64_t>(w) * h > config.imageMaxPixels)
            BadRequest("The picture has more than " + std::to_string(config.imageMaxPixels) + " pixels");
        // Decoding may take what the header promised: rows of up to 8 bytes a pixel (16-bit RGBA)
        // with their filter bytes, and a little for the decoder's own tables.
        tDecodeBudget = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 8 + static_cast<std::size_t>(h) +
                        64 * 1024;
        // The decoding only proves that the whole picture can be read; the pixels are dropped and
        // the uploaded bytes are stored unchanged. For 1024 x 1024 the budget is 8388608 + 1024 +
        // 65536 = 8455168 bytes for any one allocation.
        stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(data.size()), &w, &h, &n, 0);
        tDecodeBudget = 0;
        if (!pixels) BadRequest("The picture is not a valid PNG");
        stbi_image_free(pixels);
        // Sixteen random bytes give 32 hex digits, the form that both the /images route and
        // OwnPictureName accept. Changing it here means changing it there.
        const std::string name = crypto::RandomHex(16) + ".png";
        const std::filesystem::path path = std::filesystem::path(uploadDir) / name;
        {
            // The file is written before the database names it, so a committed address does not
            // point to a picture that was yet to be written.
            std::ofstream out(path, std::ios::binary);
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!out) throw std::runtime_error("cannot store picture");
        }
        const std::string url = publicBase + "/images/" + name;
        std::optional<std::string> old;
        try {
            Database::Transaction tx(*db);
            // The old address is read in the same transaction that replaces it, so no other upload
            // can slip in between.
            if (auto u = LoadUser(tx, c.userId)) old = u->image;
            tx.Prepare("UPDATE users SET image=?, updated_at=? WHERE id=?")
                .Bind(1, url)
                .Bind(2, c.now)
                .Bind(3, c.userId)
                .Run();
            tx.Commit();
        } catch (...) {
            // No row names the new file after a failure, so it is removed. The error_code form
            // does not throw, so the original exception is the one passed on.
            std::error_code ec;
            std::filesystem::remove(path, ec);
            throw;
        }
        // One stored picture per player: the one it replaces goes (uploads are serialised by the
        // transaction above, so each old name is seen by exactly one upload).
        if (old) {
            // Runs after the commit: deleting earlier could leave the player without a picture if
            // the update were rolled back. An address that is not one of this server's pictures
            // gives "" and nothing is deleted.
            const std::string oldName = OwnPictureName(*old);
            std::error_code ec;
            if (!oldName.empty() && oldName != name) std::filesystem::remove(std::filesystem::path(uploadDir) / oldName, ec);
        }
        return json{{"message", "Successfully uploaded profile picture."}, {"data", {{"image", url}}}};
    };
    http.Post(
        kUploadPath,
        [this, storePicture](const web::Request& req, web::Response& res) {
            Serve(req, res, kAuth | kRawBody, [&](Call& c) {
                // Stored pictures count; a refused upload stores nothing and takes its count back.
                Attempts stored(c.now);
                // The place is taken before the upload is parsed, so several uploads sent at once
                // cannot all pass on the same remaining place.
                if (!stored.Take(guards->uploads, std::to_string(c.userId)))
                    TooManyRequests("Too many picture uploads. Please try again later.");
                json out = storePicture(c, ReadUploadPart(req, config.imageMaxBytes));
                stored.Keep();
                return out;
            });
        },
        config.imageMaxBytes + kUploadOverhead,
        // The token is checked from the headers before any of the body is read or held.
        [this](const web::Request& req, web::Response& res) { return CheckHeaders(req, res, kAuth); });

    http.Get(R"(/images/([0-9a-f]{32}\.png))", [this](const web::Request& req, web::Response& res) {
        // The route's pattern admits only 32 hex digits and .png, so the joined path stays inside
        // uploadDir. A replaced picture's old address ends in 404.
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
        // Captures kind by value, since the handler outlives the call that makes it.
        return [this, kind](Call& c) {
            CheckGame(c.Query("appGameUid"));
            std::vector<const AdCampaign*> pool;
            for (const auto& a : config.ads)
                if (a.kind == kind) pool.push_back(&a);
            // Also protects the rotation below, which would otherwise divide by zero.
            if (pool.empty())
                return json{{"message", "No ad"},
                            {"data",
                             {{"ironsource", config.adsIronsource},
                              {"size", nullptr},
                              {"code", ""},
                              {"imageUrl", ""}}}};
            // With three banners, counter values 0, 1, 2, 3 pick the first, second, third and
            // first again. Both kinds share the counter, so a fullscreen request moves the banner
            // rotation on as well.
            const AdCampaign& ad = *pool[adRotation++ % pool.size()];
            const bool banner = kind == "banner";
            // The size given is the full display size, even for a GIF, whose picture is stored at
            // half of it. The code member carries the click link.
            return json{{"data",
                         {{"ironsource", config.adsIronsource},
                          {"size", banner ? "640x100" : "540x960"},
                          {"code", publicBase + "/ad_click?id=" + ad.id},
                          {"imageUrl", publicBase + "/ads/" + ad.id + "." + ad.format}}}};
        };
    };
    Get("/direct_banner", kNone, adReply("banner"));
    Get("/direct_fullscreen", kNone, adReply("fullscreen"));

    // Group 1 is the whole key into adImages and group 2 the extension. A campaign id must be made
    // of lowercase letters, digits, '_' and '-' for its picture to be reachable.
    http.Get(R"(/ads/([a-z0-9_-]+\.(png|gif)))", [this](const web::Request& req, web::Response& res) {
        auto it = adImages.find(req.matches[1].str());
        if (it == adImages.end()) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(it->second, req.matches[2].str() == "png" ? "image/png" : "image/gif");
    });

    // Click-through: only to the link configured for the campaign, never to one from the request.
    http.Get("/ad_click", [this](const web::Request& req, web::Response& res) {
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
    http.Get("/confirm_email", [this](const web::Request& req, web::Response& res) {
        // The table is searched by the digest of the key from the link, not by the key itself.
        const auto digest = crypto::HashToken(req.has_param("key") ? req.get_param_value("key") : "");
        const std::int64_t now = Now();
        Database::Transaction tx(*db);
        auto s = tx.Prepare(
            "SELECT user_id FROM mail_tokens WHERE hash=? AND purpose='confirm' AND used=0 AND expires_at>?");
        s.BindBlob(1, digest.data(), digest.size()).Bind(2, now);
        // Unknown, used, expired and wrong-purpose tokens all get the same answer. A token whose
        // expiry equals the current second already counts as expired.
        if (!s.Step())
            return Page(res, 404, "Link expired", "<p>This confirmation link is invalid or has expired.</p>");
        const std::int64_t userId = s.Int(0);
        tx.Prepare("UPDATE mail_tokens SET used=1 WHERE hash=?")
            .BindBlob(1, digest.data(), digest.size())
            .Run();
        // The status condition means that only an unconfirmed account changes; an account in any
        // other state keeps it, while the token is still used up.
        tx.Prepare("UPDATE users SET status_id=?, updated_at=? WHERE id=? AND status_id=?")
            .Bind(1, int(kEmailConfirmed))
            .Bind(2, now)
            .Bind(3, userId)
            .Bind(4, int(kEmailUnconfirmed))
            .Run();
        tx.Commit();
        Page(res, 200, "E-mail confirmed", "<p>Thank you. Your e-mail address is confirmed.</p>");
    });

    // Shows the form without looking at the token, so merely opening the link does not use it up.
    // The key comes from the request and is escaped before it goes into the hidden field.
    http.Get("/reset_password", [](const web::Request& req, web::Response& res) {
        const std::string key = req.has_param("key") ? req.get_param_value("key") : "";
        Page(res, 200, "Choose a new password",
             "<form method=\"post\" action=\"/reset_password\"><input type=\"hidden\" name=\"key\" value=\"" +
                 HtmlEscape(key) +
                 "\"><p><label>New password <input type=\"password\" name=\"password\" "
                 "minlength=\"8\"></label></p>"
                 "<p><button type=\"submit\">Save</button></p></form>");
    });

    // Accepts the form above or JSON {"key":..., "password":...}.
    http.Post("/reset_password", [this](const web::Request& req, web::Response& res) {
        std::string key, password;
        const bool asJson = req.get_header_value("Content-Type").find("json") != std::string::npos;
        if (asJson) {
            // Parsing without exceptions gives a discarded value on bad JSON, which is not an
            // object. Key and password then stay empty, and the length check below answers with
            // 400.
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
        // Answers in the format the request came in: JSON for JSON, a page for the form.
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
            // This first look only reads. Its scope ends before the hashing, so the slow
            // computation does not run inside a transaction, and an invalid link costs no hashing.
            Database::Transaction tx(*db);
            auto s = tx.Prepare(
                "SELECT user_id FROM mail_tokens WHERE hash=? AND purpose='reset' AND used=0 AND "
                "expires_at>?");
            s.BindBlob(1, digest.data(), digest.size()).Bind(2, now);
            if (!s.Step()) return fail(404, "This link is invalid or has expired.");
            userId = s.Int(0);
        }
        std::string hash;
        // The slot is held until the end of the if statement, which covers the hashing. A refusal
        // here comes before the token is marked, so the same link can be tried again.
        if (const auto slot = guards->hashers.Acquire(guards->hashWait))
            hash = crypto::HashPassword(password, PasswordCost());
        else
            return fail(429, "The server is busy. Please try again in a moment.");
        if (hash.empty()) return fail(500, "Please try again later.");
        Database::Transaction tx(*db);
        // The token is claimed here, not at the lookup above. If two requests with one key both
        // passed that lookup, the used=0 condition lets only one of them change the row; the other
        // gets 404 and sets no password.
        tx.Prepare("UPDATE mail_tokens SET used=1 WHERE hash=? AND used=0")
            .BindBlob(1, digest.data(), digest.size())
            .Run();
        // Must directly follow the update, since another statement would replace the count of
        // changed rows.
        if (tx.Changes() != 1) return fail(404, "This link is invalid or has expired.");
        tx.Prepare("UPDATE users SET password_hash=?, updated_at=? WHERE id=?")
            .Bind(1, hash)
            .Bind(2, now)
            .Bind(3, userId)
            .Run();
        // Logs the account out everywhere. Being in the same transaction, the used token, the new
        // password and the revoked sessions take effect together or not at all.
        tx.Prepare("UPDATE sessions SET revoked=1 WHERE user_id=?").Bind(1, userId).Run();
        tx.Commit();
        // Comes after the commit, so a session read from the database from here on already shows
        // as revoked.
        recentSessions->Forget();
        if (asJson)
            res.set_content(json{{"success", "true"}, {"message", "Password changed"}}.dump(),
                            "application/json");
        else
            Page(res, 200, "Password changed",
                 "<p>Your password has been changed. You can log in again in the game.</p>");
    });

    // Without the dev option the route is not registered at all, because the message bodies it
    // lists are those meant for players.
    if (options.dev) {
        Get("/dev/outbox", kNone, [this](Call& c) {
            const std::string to = c.Query("to");
            json list = json::array();
            // Held while the list is built, since the outbox is shared between requests. An empty
            // "to" lists every message.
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
