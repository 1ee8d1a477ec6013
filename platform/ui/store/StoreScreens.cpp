/*
 * Drives the token store: the pack entries, the window that lists them and the screen shown after
 * a credit. Opening the window shows the balance and starts a task that waits for the purchase
 * service, then copies an entry template for each product and adds the free-tokens entry. A tap on
 * a pack goes to the purchaser with the pack's quantity. The success screen reads its quantity
 * from QuorvixUI, which keeps the latest one.
 */
#include "platform/ui/store/StoreScreens.h"

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "platform/ads/AdsManager.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellCalls.h"
#include "platform/ui/store/InAppPurchaser.h"

#include <charconv>
#include <cstdlib>

using engine::Log;

namespace platform {

// ---- StoreItem ----

void StoreItem::SetQuantity(int value) {
    qty = value;
    if (auto* t = qtyTxt.get()) t->text = std::to_string(value) + " tokens";
}

void StoreItem::SetPrice(const std::string& value) {
    price = value;
    if (auto* t = priceTxt.get()) t->text = value;
}

void StoreItem::SetPriceString(const std::string& value) {
    // `price` keeps its old value, so Price() can differ from the text on the button after this.
    if (auto* t = priceTxt.get()) t->text = value;
}

void StoreItem::SetValues(int quantity, const std::string& priceText) {
    SetQuantity(quantity);
    SetPrice(priceText);
    // The quantity is also the product id the purchaser expects, so a pack of 100 buys product
    // "100". The purchaser is looked up at the tap, as it may change while the entry is listed.
    SetValues([quantity] {
        if (auto* p = InAppPurchaser::Instance()) p->BuyTokens(quantity);
    });
}

void StoreItem::SetValues(std::function<void()> buyBtnAction) {
    if (auto* b = buyBtn.get()) {
        // Replaces the earlier action: without this, an entry set twice would run both on one tap.
        b->RemoveAllListeners();
        b->AddListener(std::move(buyBtnAction));
    }
}

void StoreItem::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(qtyTxt, priceTxt, buyBtn);
}

// ---- StoreWindowUI ----

namespace {

TournamentLobbyScreenUI* Lobby() {
    auto* ui = QuorvixUI::Instance();
    return ui ? ui->tournamentLobbyScreenUI.get() : nullptr;
}

}  // namespace

void StoreWindowUI::Awake() {
    engine::Ref<StoreWindowUI> self(this);
    if (auto* b = backBtn.get())
        b->AddListener([self] {
            if (auto* s = self.get()) s->BackBtn_OnClick();
        });
}

void StoreWindowUI::OnEnable() {
    UpdateCreditUI();
    if (auto* lobby = Lobby()) {
        // When there is a lobby, its balance replaces the text just set by UpdateCreditUI.
        // Remembering it here keeps Update from treating it as a change on the next frame.
        openedWith_ = lobby->storeBalance;
        Init(openedWith_, false);
    }
    balanceHandler_ = kit::FollowBalance(this);
    if (auto* l = listBox.get()) l->ClearList();
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoadingBar();
    // Set before the task starts, because FillList clears it when the packs are ready; setting it
    // afterwards could undo that if the first pass finished at once.
    waiting_ = true;
    StartTask(FillList());
}

void StoreWindowUI::OnDisable() {
    kit::StopFollowingBalance(balanceHandler_);
    // Leaving while the list waits for the purchase service: the task stops with the window, and
    // its loading bar goes with it.
    if (waiting_) {
        // `waiting_` says whether this window still owns the loading bar; hiding it
        // unconditionally could take away a bar shown for something else.
        waiting_ = false;
        if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
    }
}

// The lobby opens the store again with the new balance after a purchase is credited.
void StoreWindowUI::Update() {
    if (auto* lobby = Lobby(); lobby && lobby->storeBalance != openedWith_) {
        openedWith_ = lobby->storeBalance;
        Init(openedWith_, false);
    }
}

void StoreWindowUI::Init(float credits, bool addToExisting) {
    auto* t = userTokensTxt.get();
    if (!t) return;
    float shown = credits;
    // Reads the number back from the label: "25" plus 10 credits shows 35. Text that does not
    // start with a number counts as 0.
    if (addToExisting) shown += std::strtof(t->text.c_str(), nullptr);
    t->text = QuorvixUtils::FormatGeneral(shown);
}

void StoreWindowUI::UpdateCreditUI() {
    kit::SetText(userTokensTxt, kit::BalanceText());
}

void StoreWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->BackFromStoreWindow();
}

void StoreWindowUI::StoreItemFreeBtn_OnClick() {
    if (auto* ads = AdsManager::Instance()) ads->ShowOfferwall();
}

void StoreWindowUI::AddFreeEntry() {
    auto* l = listBox.get();
    auto* tmpl = storeItemFree.get();
    // Without a list, a template or the list's item parent, the entry is left out and the packs
    // are unaffected.
    if (!l || !tmpl || !l->GetItem()) return;
    auto& go = engine::Instantiate(tmpl->gameObject(), &l->GetItem()->transform());
    go.name = "FreeTokens";
    engine::Ref<StoreWindowUI> self(this);
    // Picks the overload that takes an action, so the template's quantity and price texts stay as
    // they were built.
    go.GetComponent<StoreItem>()->SetValues([self] {
        if (auto* s = self.get()) s->StoreItemFreeBtn_OnClick();
    });
    l->AddItem(go);
    // Done after AddItem so that the entry ends up ahead of the packs already in the list.
    if (freeEntryFirst) go.transform().SetAsFirstSibling();
}

// One pass a time: the packs once the purchase service lists them, else a wait of three seconds
// and another pass. Each pass leaves the list ending in the free-tokens entry (headed by it when
// `freeEntryFirst`); a pass starts
// from an empty list, so the entries of a waiting pass do not stay behind.
engine::Task StoreWindowUI::FillList() {
    while (true) {
        // Looked up on each pass, as the purchaser may start or finish initializing during the
        // wait.
        auto* purchaser = InAppPurchaser::Instance();
        const auto products =
            purchaser && purchaser->IsInitialized() ? purchaser->GetProducts() : std::vector<std::string>{};
        auto* l = listBox.get();
        if (!products.empty() && l && l->GetItem()) {
            l->ClearList();
            for (size_t i = 0; i < products.size(); ++i) {
                // The last product in the service's order gets the best-deal template: of three
                // products, the one at index 2. A single product gets it too.
                auto* tmpl = (i + 1 == products.size() ? storeItemBestDealPrefab : storeItemPrefab).get();
                if (!tmpl) continue;
                const std::string& entry = products[i];
                // "$0.99_100" is cut at index 5 into the price "$0.99" and the count 100. Without
                // an underscore the whole text is the price and the count stays 0.
                const size_t cut = entry.find('_');
                const std::string priceText = entry.substr(0, cut);
                int count = 0;
                if (cut != std::string::npos)
                    std::from_chars(entry.data() + cut + 1, entry.data() + entry.size(), count);
                auto& go = engine::Instantiate(tmpl->gameObject(), &l->GetItem()->transform());
                go.name = "Pack" + std::to_string(count);
                go.GetComponent<StoreItem>()->SetValues(count, priceText);
                l->AddItem(go);
            }
            if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
            // Cleared together with the bar, so that closing the window later does not hide a bar
            // that is no longer its own.
            waiting_ = false;
            AddFreeEntry();
            co_return;
        }
        if (auto* ui = QuorvixUI::Instance()) ui->ShowLoadingBar();
        for (int count = 3; count >= 1; --count) {
            Log::Info("Countdown: {}", count);
            co_await engine::Wait(1.0f);
        }
        // The list is fetched again after the wait, and cleared so that repeated passes do not
        // pile up free-tokens entries.
        if (auto* list = listBox.get()) list->ClearList();
        AddFreeEntry();
    }
}

void StoreWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensTxt, listBox, messageTxt, confirmationIcon, storeItemPrefab,
                 storeItemBestDealPrefab, storeItemFree, backBtn);
}

// ---- BuyCoinsSuccessScreen ----

void BuyCoinsSuccessScreen::Awake() {
    if (auto* b = continueBtn.get())
        b->AddListener([] {
            if (auto* ui = QuorvixUI::Instance()) ui->HideBuyCoinsSuccessScreen();
        });
}

// The window manager opens this window with the quantity it keeps; a purchase credited while it
// is open (two delivered at start-up) shows the newest.
void BuyCoinsSuccessScreen::OnEnable() {
    // Sets the text on opening, without waiting for the first frame's Update.
    Update();
}

void BuyCoinsSuccessScreen::Update() {
    // `shown_` starts at -1, so the first quantity is written even if it is 0; after that the
    // texts change only when the kept quantity does.
    if (auto* ui = QuorvixUI::Instance(); ui && ui->lastPurchasedTokens != shown_) ShowQuantity(ui->lastPurchasedTokens);
}

void BuyCoinsSuccessScreen::ShowQuantity(int tokenQuantity) {
    shown_ = tokenQuantity;
    if (auto* t = descriptionText.get())
        t->text = std::to_string(tokenQuantity) + " Tokens have been added to your account";
    if (auto* t = amountText.get()) t->text = "+" + std::to_string(tokenQuantity);
}

void BuyCoinsSuccessScreen::ShowBuyCoinsSuccessScreen(int tokenQuantity) {
    // Stored first so that Update, which compares with this value, does not put the previous
    // quantity back.
    if (auto* ui = QuorvixUI::Instance()) ui->lastPurchasedTokens = tokenQuantity;
    ShowQuantity(tokenQuantity);
    gameObject().SetActive(true);
}

void BuyCoinsSuccessScreen::HideBuyCoinsSuccessScreen() {
    gameObject().SetActive(false);
}

void BuyCoinsSuccessScreen::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(descriptionText, amountText, continueBtn);
}

}  // namespace platform
