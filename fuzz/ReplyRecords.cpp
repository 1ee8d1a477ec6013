// Every reply record of the game API through the JSON decoder: the first byte picks the record,
// the rest is the reply text. Decoding must fail cleanly or succeed; never crash, never throw.
#include "engine/core/Log.h"
#include "platform/core/QuorvixJsonHelper.h"
#include "platform/net/Responses.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

template <class... R>
struct Records {
    static void Decode(unsigned pick, std::string_view text) {
        unsigned i = 0;
        const unsigned n = sizeof...(R);
        (void)((i++ == pick % n ? (Touch(platform::QuorvixJsonHelper::FromJson<R>(text)), true) : false) || ...);
    }
    template <class T>
    static void Touch(const std::optional<T>& r) {
        // A decoded record is written back: the writer sees every value the reader produced.
        if (r) (void)platform::QuorvixJsonHelper::ToJson(*r);
    }
};

using All = Records<platform::Response, platform::SaveScoreResponse, platform::UpdatePasswordResponse,
                    platform::LogoutResponse, platform::GetPasswordCheckResponse,
                    platform::RegisterFirstTimeResponse, platform::RegisterResponse, platform::LoginResponse,
                    platform::EditProfileResponse, platform::ViewProfileResponse,
                    platform::RefreshAccessTokenResponse, platform::LevelsResponse, platform::JoinMatchResponse,
                    platform::TournamentRulesResponse, platform::TermsOrPrivacyPolicyResponse,
                    platform::ViewLeaderboardResponse, platform::LastTournamentResultResponse,
                    platform::ViewScoreboardResponse, platform::CheckCreditsResponse,
                    platform::GetFreeTokensCountResponse, platform::BuyTokensResponse,
                    platform::OfferwallTokensResponse>;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    All::Decode(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
