#pragma once
// The files of a web bundle (page, script, wasm, data) served from one folder at "/", next to the
// API on the same origin. Read-only: GET and HEAD; no listings; nothing outside the folder (dot
// segments, NUL, backslashes, hidden names and symlinks that lead out are refused as not found).
// Precompressed X.br / X.gz next to X are sent with Content-Encoding to clients that accept them;
// index.html is revalidated on every load, other files by ETag / Last-Modified, and files whose
// name carries a content hash ("vanto.3f9a1c0d.wasm") are cached for a year. See docs/server.md.
#include "server/Http.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace server {

class WebFiles {
  public:
    // Throws std::runtime_error when `root` is not a readable folder.
    explicit WebFiles(const std::filesystem::path& root);

    // Adds the routes: a GET (and HEAD) route for every path and a POST one that answers 405 for a
    // file. Call it after every API route: routes added before it keep priority.
    void AddRoutes(web::Server& http) const;

    // The reply for one GET or HEAD request. A path that names no file gets status 404 and no body.
    void Serve(const web::Request& req, web::Response& res) const;

    // The Content-Type sent for a file name.
    static std::string ContentType(std::string_view fileName);
    static const char* ContentSecurityPolicy();

  private:
    // The file a decoded request path names, inside the root; empty when none may be served.
    std::filesystem::path Resolve(const std::string& path) const;

    std::filesystem::path root_;  // canonical
};

}  // namespace server
