/*
 * Builds the client's configuration by laying JSON members over the built-in defaults. Load reads
 * the file and hands its text to Parse, which fills a local object and returns it only when its
 * checks have passed. The helpers signal a bad member by throwing, and Parse turns that into its
 * error text. Members with unknown names are ignored.
 */
#include "platform/core/PlatformConfig.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform {
namespace {

using nlohmann::json;

void Text(const json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    // A missing member and an explicit null both keep the value already in out, whereas an empty
    // text replaces it: {"gameName": null} leaves "Vanto", {"gameName": ""} gives an empty name.
    if (it == j.end() || it->is_null()) return;
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    out = it->get<std::string>();
}

Deployment ParseDeployment(const json& v) {
    if (v.is_number_integer()) {
        const auto n = v.get<long long>();
        // Checked before the cast, so no value outside the enum can arise: 3 gives Custom, 4
        // throws. A number written as 3.0 is not an integer to the parser and falls through to the
        // final error.
        if (n < 0 || n > 3) throw std::runtime_error("\"deployment\" must be 0 to 3");
        return static_cast<Deployment>(n);
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "Development") return Deployment::Development;
        if (s == "Staging") return Deployment::Staging;
        if (s == "Production") return Deployment::Production;
        if (s == "Custom") return Deployment::Custom;
    }
    throw std::runtime_error("\"deployment\" must be Development, Staging, Production or Custom");
}

// Strips repeated slashes too: "a//" becomes "a", and a text of slashes alone becomes empty.
std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::optional<PlatformConfig> PlatformConfig::Parse(const std::string& jsonText, std::string* error) {
    // With exceptions off, a syntax error gives a discarded value; comments in the text count as
    // such an error.
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "the configuration is not a JSON object";
        return std::nullopt;
    }
    PlatformConfig c;
    try {
        Text(j, "gameName", c.gameName);
        Text(j, "gameUID", c.gameUID);
        if (auto it = j.find("deployment"); it != j.end() && !it->is_null())
            c.deployment = ParseDeployment(*it);
        Text(j, "customDeployment", c.customDeployment);
        if (auto it = j.find("origins"); it != j.end() && !it->is_null()) {
            // find on a non-object would just report nothing found, so without this test a wrong
            // type would silently keep the default origins.
            if (!it->is_object()) throw std::runtime_error("\"origins\" must be an object");
            Text(*it, "development", c.developmentOrigin);
            Text(*it, "staging", c.stagingOrigin);
            Text(*it, "production", c.productionOrigin);
        }
        Text(j, "withdrawURL", c.withdrawURL);
        if (auto it = j.find("landscape"); it != j.end() && !it->is_null()) {
            if (!it->is_boolean()) throw std::runtime_error("\"landscape\" must be true or false");
            c.landscape = it->get<bool>();
        }
        Text(j, "extraCaFile", c.extraCaFile);
        Text(j, "androidIntercomAppId", c.androidIntercomAppId);
        Text(j, "androidIntercomAppKey", c.androidIntercomAppKey);
        Text(j, "iosIntercomAppId", c.iosIntercomAppId);
        Text(j, "iosIntercomAppKey", c.iosIntercomAppKey);
        Text(j, "mediationIdIOS", c.mediationIdIOS);
        Text(j, "mediationIdAndroid", c.mediationIdAndroid);
        Text(j, "attributionID", c.attributionID);
        Text(j, "pushNotificationKey", c.pushNotificationKey);
        Text(j, "adServerBaseUrl", c.adServerBaseUrl);
        Text(j, "facebookSecret", c.facebookSecret);
        Text(j, "mediationPostbackKey", c.mediationPostbackKey);
        if (auto it = j.find("iap"); it != j.end() && !it->is_null()) {
            if (!it->is_array()) throw std::runtime_error("\"iap\" must be a list");
            // A given list replaces the default packs instead of adding to them; an empty list
            // leaves none. Keys missing from an entry stay empty strings.
            c.iap.clear();
            for (const auto& item : *it) {
                if (!item.is_object()) throw std::runtime_error("\"iap\" entries must be objects");
                IAPItem p;
                Text(item, "localId", p.m_LocalID);
                Text(item, "appleIAP", p.m_AppleIAP);
                Text(item, "googleIAP", p.m_GoogleIAP);
                c.iap.push_back(std::move(p));
            }
        }
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    // Request paths begin with "/", so the fixed origins carry no trailing slash (the custom base
    // URL is used exactly as configured).
    c.developmentOrigin = WithoutTrailingSlash(c.developmentOrigin);
    c.stagingOrigin = WithoutTrailingSlash(c.stagingOrigin);
    c.productionOrigin = WithoutTrailingSlash(c.productionOrigin);
    return c;
}

std::optional<PlatformConfig> PlatformConfig::Load(const std::string& path, std::string* error) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return PlatformConfig{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Collected locally because error may be null and the message gets the path in front, for
    // example: config.json: "iap" must be a list.
    std::string why;
    auto c = Parse(s.str(), &why);
    if (!c && error) *error = path + ": " + why;
    return c;
}

}  // namespace platform
