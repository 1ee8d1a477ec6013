/*
 * Serves static files from one folder over HTTP. A request path goes through Resolve, which turns
 * it into a path below the root, then Inside, which resolves symlinks and accepts only regular
 * files still under that root. Serve then picks the plain file or a precompressed sibling, builds
 * the cache headers from its size and time, and answers 304, 200 or an error. The only state is
 * root_, which the constructor makes canonical; Inside relies on that when it compares paths.
 */
#include "server/WebFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <vector>

namespace server {

namespace fs = std::filesystem;

namespace {

struct FileInfo {
    fs::path path;  // canonical
    std::uint64_t size = 0;
    // Nanoseconds, so that two writes within one second can still be ordered and get different
    // ETags.
    std::int64_t mtimeNs = 0;
};

std::optional<FileInfo> Stat(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileInfo{p, static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// `p` with its symlinks resolved, when that is a regular file inside `root` (itself canonical).
std::optional<FileInfo> Inside(const fs::path& root, const fs::path& p) {
    std::error_code ec;
    const fs::path real = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    // Compares whole path components, so a root of /srv/web does not match /srv/web2/a.js as a
    // plain string prefix would. Reaching the end of `root` means every one of its components
    // matched; a shorter `real` stops early and is refused.
    auto [r, q] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (r != root.end()) return std::nullopt;
    return Stat(real);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which a plain char above 127 may be, hence the
    // cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether an Accept-Encoding header takes `coding` (q-values honoured: q=0 refuses it).
bool Accepts(const std::string& header, std::string_view coding) {
    // Kept apart so that an entry naming the coding beats "*" in whatever order they come. With
    // "gzip;q=0, *", gzip gives named=false and is refused, while br has only star=true and is
    // taken. An empty header accepts nothing.
    std::optional<bool> named, star;
    std::string_view rest = header;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = Trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t semi = item.find(';');
        const std::string name = Lower(Trim(item.substr(0, semi)));
        bool ok = true;
        if (semi != std::string_view::npos) {
            std::string_view params = item.substr(semi + 1);
            while (!params.empty()) {
                const std::size_t s = params.find(';');
                const std::string_view p = Trim(params.substr(0, s));
                params = s == std::string_view::npos ? std::string_view() : params.substr(s + 1);
                // Text that is not a number parses as 0 and so refuses the coding, as "q=0.000"
                // does.
                if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=')
                    ok = std::strtod(std::string(p.substr(2)).c_str(), nullptr) > 0;
            }
        }
        if (name == coding) named = ok;
        if (name == "*") star = ok;
    }
    return named ? *named : star.value_or(false);
}

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January). HTTP dates are in English whatever
// the locale, so strftime's names would not do.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string HttpDate(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), the form browsers send back.
std::optional<std::int64_t> ParseHttpDate(const std::string& s) {
    char day[4] = {}, mon[4] = {};
    std::tm tm{};
    int consumed = 0;
    // %n is not counted in the 7 conversions and is reached only once " GMT" has matched, so
    // `consumed` stays 0 when the zone is missing. The day name is read but not compared with the
    // date.
    if (std::sscanf(s.c_str(), "%3s, %d %3s %d %d:%d:%d GMT%n", day, &tm.tm_mday, mon, &tm.tm_year, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 7 ||
        consumed == 0)
        return std::nullopt;
    const auto m = std::find_if(std::begin(kMonths), std::end(kMonths),
                                [&](const char* name) { return std::strcmp(name, mon) == 0; });
    if (m == std::end(kMonths)) return std::nullopt;
    tm.tm_mon = static_cast<int>(m - std::begin(kMonths));
    tm.tm_year -= 1900;
    // timegm reads the fields as UTC; mktime would shift them by the local zone.
    return static_cast<std::int64_t>(timegm(&tm));
}

// Whether an If-None-Match list names `etag` (weak comparison, as for GET).
bool EtagMatches(const std::string& header, const std::string& etag) {
    // Splitting at commas suits the tags Serve makes, which hold only quotes, hex digits, dashes
    // and a coding name.
    std::string_view rest = header;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view tag = Trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (tag == "*") return true;
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

std::string Hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
    return buf;
}

// A name with a content hash of at least 8 hex digits as one of its dot or dash separated parts.
bool IsVersioned(const std::string& name) {
    // The hash must stand right before the last extension: "app.3f9a1c0d.js" matches,
    // "app.3f9a1c0.js" (7 digits) and "app.3f9a1c0d.min.js" do not. Decimal digits alone also
    // count as hex.
    static const std::regex hashed(R"(.*[.-][0-9a-fA-F]{8,}\.[A-Za-z0-9]+)");
    return std::regex_match(name, hashed);
}

}  // namespace

WebFiles::WebFiles(const fs::path& root) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_, ec))
        throw std::runtime_error("web folder " + root.string() + " is not a folder");
}

const char* WebFiles::ContentSecurityPolicy() {
    // default-src does not cover base-uri, form-action or frame-ancestors, so they are named
    // separately. 'wasm-unsafe-eval' lets WebAssembly compile without allowing eval of script
    // text.
    return "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
           "img-src 'self' data: blob:; style-src 'self'; media-src 'self' blob:; font-src 'self'; "
           "manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::string WebFiles::ContentType(std::string_view fileName) {
    // Serve sends nosniff, so browsers go by these types and refuse a script with a wrong one.
    // Each extension has a single, leading dot, so at most one entry fits a name and their order
    // does not matter.
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},
        {".gz", "application/gzip"},
    };
    const std::string name = Lower(fileName);
    for (const auto& t : kTypes) {
        const std::size_t n = std::strlen(t.ext);
        if (name.size() > n && name.compare(name.size() - n, n, t.ext) == 0) return t.type;
    }
    return "application/octet-stream";
}

fs::path WebFiles::Resolve(const std::string& path) const {
    // A NUL would end the path early in the C calls that later receive it.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return {};
    if (path == "/") return root_ / "index.html";
    if (path.back() == '/') return {};  // a folder: never listed
    fs::path p = root_;
    std::size_t at = 1;
    // Example: "/js//app.js" yields "js", an empty segment that is skipped, and "app.js", giving
    // root_/js/app.js.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string_view segment = std::string_view(path).substr(at, slash - at);
        at = slash + 1;
        if (segment.empty()) continue;
        if (segment[0] == '.') return {};  // "..", "." and hidden files
        // A segment holds no slash, so it cannot be absolute; appending an absolute path would
        // replace `p` and drop the root.
        p /= std::string(segment);
    }
    return p;
}

void WebFiles::AddRoutes(web::Server& http) const {
    // The handlers hold copies, so this object need not outlive the server.
    http.Get("/.*", [files = *this](const web::Request& req, web::Response& res) { files.Serve(req, res); });
    http.Post("/.*", [files = *this](const web::Request& req, web::Response& res) {
        const fs::path p = files.Resolve(req.path);
        if (!p.empty() && Inside(files.root_, p)) {
            res.status = 405;
            res.set_header("Allow", "GET, HEAD");
            res.set_content("Method not allowed\n", "text/plain; charset=utf-8");
        } else {
            res.status = 404;
        }
    });
}

void WebFiles::Serve(const web::Request& req, web::Response& res) const {
    const fs::path p = Resolve(req.path);
    const std::optional<FileInfo> plain = p.empty() ? std::nullopt : Inside(root_, p);
    if (!plain) {
        res.status = 404;
        return;
    }
    // A precompressed copy older than the file is stale (left from an earlier build): not used.
    const std::string accepted = req.get_header_value("Accept-Encoding");
    const FileInfo* sent = &*plain;
    const char* encoding = nullptr;
    bool varies = false;
    // Declared outside the loop because `sent` may point into it until the body is read.
    std::optional<FileInfo> packed;
    // The order is the preference: br wins when both are accepted, whatever their q-values.
    for (const auto& [suffix, coding] : {std::pair{".br", "br"}, std::pair{".gz", "gzip"}}) {
        std::optional<FileInfo> v = Inside(root_, fs::path(p.string() + suffix));
        if (!v || v->mtimeNs < plain->mtimeNs) continue;
        // Set even when this client refuses the coding: a shared cache must know that another
        // client could get different bytes.
        varies = true;
        if (!encoding && Accepts(accepted, coding)) {
            packed = std::move(v);
            sent = &*packed;
            encoding = coding;
        }
    }

    const std::string name = p.filename().string();
    // The coding is part of the tag, so a cached gzip copy is never confirmed as the plain file.
    // 255 bytes with a time of 16 ns, sent as br, give "ff-10-br", quotes included, as EtagMatches
    // expects.
    const std::string etag = "\"" + Hex(sent->size) + "-" + Hex(static_cast<std::uint64_t>(sent->mtimeNs)) +
                             (encoding ? std::string("-") + encoding : std::string()) + "\"";
    // HTTP dates have no fractions; with them kept, a file would look newer than the very date
    // sent for it.
    const std::int64_t mtime = sent->mtimeNs / 1'000'000'000;
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", HttpDate(mtime));
    // "no-cache" lets a browser keep the file but makes it ask each time, which leads to the 304
    // below. A hashed name is kept for 365 days without asking, so changed content needs a new
    // name.
    res.set_header("Cache-Control", name != "index.html" && IsVersioned(name) ? "public, max-age=31536000, immutable"
                                                                              : "no-cache");
    if (varies) res.set_header("Vary", "Accept-Encoding");
    res.set_header("Content-Security-Policy", ContentSecurityPolicy());
    res.set_header("X-Content-Type-Options", "nosniff");

    bool fresh = false;
    // When a tag is sent, the date is ignored even if the tag does not match, since the tag is the
    // finer test.
    if (req.has_header("If-None-Match")) {
        fresh = EtagMatches(req.get_header_value("If-None-Match"), etag);
    } else if (req.has_header("If-Modified-Since")) {
        const auto since = ParseHttpDate(req.get_header_value("If-Modified-Since"));
        fresh = since && mtime <= *since;
    }
    if (fresh) {
        res.status = 304;
        return;
    }

    std::ifstream in(sent->path, std::ios::binary);
    std::string body(sent->size, '\0');
    // Fails if the file could not be opened or has shrunk since its size was taken.
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) {
        // Drops the ETag and caching headers, so the error is not kept for a year as the file.
        res.headers.clear();
        res.status = 500;
        return;
    }
    res.status = 200;
    // The type comes from the requested name, so app.js sent from app.js.br is still labelled as
    // script; Content-Encoding tells the client to unpack it.
    res.set_content(std::move(body), ContentType(name));
    if (encoding) res.set_header("Content-Encoding", encoding);
}

}  // namespace server
