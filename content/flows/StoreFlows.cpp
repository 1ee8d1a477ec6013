// The token store's flows: a purchase through the store and the purchase service's own window,
// and the same purchase with the process ending between the server's credit and the
// confirmation.
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"
#include "content/flows/LobbySteps.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/store/StoreScreens.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "sdk/purchases/PurchaseSandbox.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

namespace content::flows {
namespace {

using platform::QuorvixPrefs;
using platform::QuorvixWebService;

// A path for the driver from the scene's root to the object.
std::string DriverPath(const engine::GameObject& go) {
    std::string path = go.name;
    for (const engine::Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return "/" + path;
}

template <class Reply>
struct Awaited {
    std::optional<Reply> reply;
    std::optional<std::string> error;
    bool done() const { return reply || error; }
};

// The balance as the server reports it.
float ServerBalance(Flow& flow) {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) flow.Fail("read the balance", "no web service");
    auto state = std::make_shared<Awaited<platform::CheckCreditsResponse>>();
    ws->GetCredits(
        std::to_string(QuorvixPrefs::UserId()), [state](const platform::CheckCreditsResponse& r) { state->reply = r; },
        [state](const std::string& e) { state->error = e; });
    flow.WaitUntil("read the balance", [state] { return state->done(); });
    if (!state->reply || !state->reply->IsSuccess() || !state->reply->data)
        flow.Fail("read the balance", state->error.value_or(state->reply ? state->reply->message : ""));
    return state->reply->data->credits;
}

// The lobby (of a new guest on a fresh data folder, else of the stored session), then its store
// through the lobby's balance button, with the product's pack listed; returns the balance the
// server reported before the purchase (which the store shows).
float OpenStore(Flow& flow, const std::string& product) {
    if (QuorvixPrefs::AccessToken().empty())
        OpenLobbyAsNewGuest(flow);
    else
        Start(flow);
    WaitForLobbyCards(flow);
    CloseRegisterPrompt(flow);
    const float before = ServerBalance(flow);
    auto* lobby = engine::FindObjectOfType<platform::TournamentLobbyUI>();
    if (!lobby || !lobby->storeBtn.get()) flow.Fail("open the store", "the lobby has no store button");
    flow.Tap(DriverPath(lobby->storeBtn->gameObject()));
    flow.AtWindow("StoreWindow");
    flow.WaitIdle();
    if (!flow.Visible("Body/Viewport/Content/List/Pack" + product))
        flow.Fail("find the pack", "the store lists no pack of " + product + " tokens");
    auto* store = engine::FindObjectOfType<platform::StoreWindowUI>();
    const std::string shown = store && store->userTokensTxt.get() ? store->userTokensTxt->text : "";
    if (shown != platform::QuorvixUtils::FormatGeneral(before))
        flow.Fail("read the store's balance", "the store shows " + shown + ", the server " +
                                                   platform::QuorvixUtils::FormatGeneral(before));
    return before;
}

// Taps the pack's buy button; the purchase service's window opens, and the player buys.
void Buy(Flow& flow, const std::string& product) {
    flow.Tap("Body/Viewport/Content/List/Pack" + product + "/Row/BuyButton");
    const std::string buy = std::string("/") + sdk::purchases::PurchaseSandbox::kBuyPath;
    flow.WaitUntil("open the purchase window", [&] { return flow.Visible(buy); });
    flow.Frames(3);
    if (flow.onWindow) flow.onWindow(sdk::purchases::PurchaseSandbox::kWindowName);
    flow.Tap(buy);
}

sdk::purchases::PurchaseSandbox& Sandbox(Flow& flow) {
    auto* s = dynamic_cast<sdk::purchases::PurchaseSandbox*>(&sdk::purchases::PurchaseService::Current());
    if (!s) flow.Fail("reach the purchase service", "the purchase service is not the sandbox");
    return *s;
}

void BuyTokens(Flow& flow) {
    const std::string product = flow.Arg("product");
    const float before = OpenStore(flow, product);
    Buy(flow, product);
    flow.AtWindow("BuyCoinsSuccessScreen");
    const std::string text = flow.Text("Body/Viewport/Content/Description");
    flow.Tap("Body/Viewport/Content/ContinueButton");
    flow.AtWindow("StoreWindow");
    const float after = ServerBalance(flow);
    if (!Sandbox(flow).Pending().empty()) flow.Fail("confirm the purchase", "the purchase is still pending");
    // Back in the lobby, its balance is the new one.
    flow.Tap("TitleBar/Back");
    flow.AtWindow("TournamentLobbyWindow");
    if (LobbyBalance(flow) != platform::QuorvixUtils::FormatGeneral(after))
        flow.Fail("read the lobby's balance", "the lobby shows " + LobbyBalance(flow));
    flow.Result("before", platform::QuorvixUtils::FormatGeneral(before));
    flow.Result("after", platform::QuorvixUtils::FormatGeneral(after));
    flow.Result("shown", "\"" + text + "\"");
}

void BuyInterrupted(Flow& flow) {
    const std::string product = flow.Arg("product");
    const float before = OpenStore(flow, product);
    std::cout << "flow buy-interrupted: balance before " << platform::QuorvixUtils::FormatGeneral(before)
              << std::endl;
    // The server has credited the purchase when the confirmation comes: the process ends there,
    // as a crash would, without any clean-up.
    Sandbox(flow).beforeConfirm = [](const sdk::purchases::PurchaseEventArgs& p) {
        std::cout << "flow buy-interrupted: credited " << p.transactionID << std::endl;
        std::cout << "flow buy-interrupted: stopped before confirmation" << std::endl;
        std::fflush(nullptr);
        ::_exit(0);
    };
    Buy(flow, product);
    flow.WaitUntil("be credited", [] { return false; }, 30);
}

}  // namespace

void RegisterStoreFlows() {
    RegisterFlow("buy-tokens", "product=100|500|1200", BuyTokens);
    RegisterFlow("buy-interrupted", "product=100|500|1200", BuyInterrupted);
}

}  // namespace content::flows
