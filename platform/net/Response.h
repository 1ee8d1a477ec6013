#pragma once
// Base of every reply record of the game API.
#include "platform/core/QuorvixConstants.h"
#include "platform/core/QuorvixJsonHelper.h"

#include <string>

namespace platform {

class Response {
  public:
    virtual ~Response() = default;
    // "true" when the operation succeeded; anything else (or nothing) is a refusal.
    std::string success;
    std::string message;

    bool IsSuccess() const { return success == QuorvixConstants::SUCCESS_CODE; }

    template <class V>
    void Fields(V& v) {
        v("success", success);
        v("message", message);
    }
    virtual std::string ToJson() const { return QuorvixJsonHelper::ToJson(*this); }
};

// Gives a reply record its ToJson from its Fields.
template <class Self>
class ResponseRecord : public Response {
  public:
    std::string ToJson() const override { return QuorvixJsonHelper::ToJson(static_cast<const Self&>(*this)); }
};

}  // namespace platform
