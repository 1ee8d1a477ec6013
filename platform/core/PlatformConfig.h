#pragma once
// The platform client's configuration, read from a JSON file. Every member is optional; a missing
// member keeps the default written here. Example (all defaults):
//
//   {
//     "gameName": "Vanto",
//     "gameUID": "vanto",
//     "deployment": "Custom",              // "Development", "Staging", "Production", "Custom" (or 0-3)
//     "customDeployment": "",              // base URL for Custom; "" starts the embedded server
//     "origins": {"development": "https://dev-api.quorvix.com",
//                 "staging": "https://staging-api.quorvix.com",
//                 "production": "https://api.quorvix.com"},
//     "withdrawURL": "https://www.quorvix.com/withdraw",
//     "landscape": false,        (optional: forces one orientation)
//     "extraCaFile": "",                   // PEM of a self-hosted server's CA, trusted beside the system's
//     "androidIntercomAppId": "", "androidIntercomAppKey": "",
//     "iosIntercomAppId": "", "iosIntercomAppKey": "",
//     "mediationIdIOS": "", "mediationIdAndroid": "", "attributionID": "", "pushNotificationKey": "",
//     "adServerBaseUrl": "",               // "" uses the game API server's base URL followed by "/"
//     "facebookSecret": "",                // the Facebook sign-in stand-in's signing key: the
//                                          // server's facebookSecret ("" with the embedded
//                                          // server: the embedded server's development key)
//     "mediationPostbackKey": "",          // the server's postbackSecret (the mediation sandbox signs with it)
//     "iap": [{"localId": "100", "appleIAP": "100", "googleIAP": "100"}, ...],
//     "purchaseSandboxKey": ""             // the server's receiptSecret (the purchase sandbox signs with it)
//   }
//
// Keys and ids of the outside SDKs have no built-in values: a build that uses a real SDK sets them.
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class Deployment { Development = 0, Staging = 1, Production = 2, Custom = 3 };

struct IAPItem {
    std::string m_LocalID;  // the number of tokens of the pack, as a whole number
    std::string m_AppleIAP;
    std::string m_GoogleIAP;  // also the id reported to the game API
};

struct PlatformConfig {
    std::string gameName = "Vanto";
    std::string gameUID = "vanto";
    Deployment deployment = Deployment::Custom;
    std::string customDeployment;
    std::string developmentOrigin = "https://dev-api.quorvix.com";
    std::string stagingOrigin = "https://staging-api.quorvix.com";
    std::string productionOrigin = "https://api.quorvix.com";
    std::string withdrawURL = "https://www.quorvix.com/withdraw";
    // Forces the portrait (false) or landscape (true) template; absent: the template follows the
    // window's orientation, at start and whenever it turns.
    std::optional<bool> landscape;
    std::string extraCaFile;
    std::string androidIntercomAppId, androidIntercomAppKey, iosIntercomAppId, iosIntercomAppKey;
    std::string mediationIdIOS, mediationIdAndroid, attributionID, pushNotificationKey;
    std::string adServerBaseUrl;
    // Key of the desktop Facebook sign-in stand-in (sdk/facebook): it signs the identity it
    // vouches for, and the game API checks that with its own facebookSecret, so the two match.
    std::string facebookSecret;
    std::vector<IAPItem> iap = {{"100", "100", "100"}, {"500", "500", "500"}, {"1200", "1200", "1200"}};
    // ---- ad mediation ----
    // The key the mediation service signs its reward postbacks with (the game server's
    // postbackSecret). "" with the embedded server: the embedded server's development key.
    std::string mediationPostbackKey;
    // ---- purchases ----
    // The key the desktop purchase service signs its receipts with (the game server's
    // receiptSecret). "" with the embedded server: the embedded server's development key.
    std::string purchaseSandboxKey;

    // No server configured: the client starts the embedded game API and uses it as Custom.
    bool NeedsEmbeddedServer() const { return deployment == Deployment::Custom && customDeployment.empty(); }

    // The defaults overlaid with the JSON text; nullopt with `error` set when the text is not a
    // JSON object or a member has the wrong type or value.
    static std::optional<PlatformConfig> Parse(const std::string& jsonText, std::string* error = nullptr);
    // A missing file gives the defaults; an unreadable or bad file gives nullopt and `error`.
    static std::optional<PlatformConfig> Load(const std::string& path, std::string* error = nullptr);
};

}  // namespace platform
