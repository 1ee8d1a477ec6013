#pragma once
// Form validators and small conversions shared by the platform screens and the web protocol.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::render {
class Texture;
}
namespace engine::ui {
class Image;
}

namespace platform {

class QuorvixUtils {
  public:
    static bool IsUsernameValid(std::string_view username);
    static bool IsPasswordValid(std::string_view password);        // 8 characters (code points) or more
    // Characters of a UTF-8 text: code points (each byte that does not continue a sequence).
    static size_t CharacterCount(std::string_view text);
    // A button's caption with the entry fee it takes: "PLAY (10 TOKENS)"; `caption` when free.
    static std::string WithFee(std::string_view caption, float entryFee);
    static bool IsPhoneNumberValid(std::string_view phoneNumber);  // 10 characters or more
    static bool IsPhoneNumberPrefixValid(std::string_view phoneNumber);
    // The whole text matches the e-mail pattern, ignoring letter case.
    static bool IsEmailValid(std::string_view email);
    static constexpr std::string_view ValidEmailPattern =
        R"re(^(?!\.)("([^"\r\\]|\\["\r\\])*"|([-a-z0-9!#$%&'*+/=?^_`{|}~]|(?<!\.)\.)*)(?<!\.)@[a-z0-9][\w\.-]*[a-z0-9]\.[a-z][a-z\.]*[a-z]$)re";

    // "January" .. "December"; std::out_of_range for any other number.
    static std::string GetNameOfMonth(int month);
    // Local time as "yyyy-MM-dd HH:mm:ss".
    static std::string GetCurrentDateTime();

    // A float in the general format with up to 7 significant digits: 1234, 0.5, 1.234568E+07,
    // 1E+07, 1E-05. Independent of the locale.
    static std::string FormatGeneral(float value);

    // One byte per character: ASCII stays, every other character (a UTF-8 sequence, or an invalid
    // byte) becomes '?', a character outside the basic plane "??" (one per UTF-16 unit).
    static std::string ToAsciiBytes(std::string_view utf8);
    static std::string Base64Encode(std::string_view bytes);
    // nullopt for text that is not valid Base64.
    static std::optional<std::string> Base64Decode(std::string_view text);

    // Pictures. These need the picture codec: they are defined in the library
    // vanto_platform_net_pictures (linked by the facade), not in the state library.
    //
    // Base64 of the picture's PNG encoding; std::invalid_argument for an empty picture.
    static std::string TextureToString(const engine::render::Texture& tex);
    // A new picture from Base64 of PNG or JPEG bytes; std::invalid_argument when the text is not
    // Base64 or the bytes are not a picture.
    static std::shared_ptr<engine::render::Texture> StringToTexture(std::string_view imageString);
    // When the file exists and holds a picture, gives the image a sprite of its 128 x 128 region
    // at the lower left corner (clipped to the picture), pivot at the lower left; true then.
    // Otherwise the image is left as it was (a picture that does not decode is logged).
    static bool LoadPNG(const std::string& filePath, engine::ui::Image& imageToReturn);
};

}  // namespace platform
