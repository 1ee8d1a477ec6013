#pragma once
// The token store's screens: the store window with its list of packs, one entry of it, and the
// success screen after a purchase.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <functional>
#include <string>

namespace platform {

// One entry of the store: a token pack with its price on the buy button, or the free-tokens entry.
class StoreItem : public engine::ComponentT<StoreItem> {
  public:
    engine::Ref<ShellText> qtyTxt, priceTxt;
    engine::Ref<ShellButton> buyBtn;
    int qty = 0;
    std::string price = "$0.00";

    int Quantity() const { return qty; }
    void SetQuantity(int value);                    // shows it followed by " tokens"
    const std::string& Price() const { return price; }
    void SetPrice(const std::string& value);        // keeps and shows it
    void SetPriceString(const std::string& value);  // only shows it

    // A pack: quantity and price, and a tap on buy buys it.
    void SetValues(int quantity, const std::string& priceText);
    // Any other entry: a tap on buy runs the action.
    void SetValues(std::function<void()> buyBtnAction);

    void RemapReferences(const engine::CloneMap& map) override;
};

class StoreWindowUI : public engine::ComponentT<StoreWindowUI> {
  public:
    engine::Ref<ShellText> userTokensTxt;
    engine::Ref<ListBox> listBox;
    engine::Ref<ShellText> messageTxt;
    engine::Ref<engine::GameObject> confirmationIcon;
    engine::Ref<StoreItem> storeItemPrefab, storeItemBestDealPrefab, storeItemFree;
    engine::Ref<ShellButton> backBtn;
    // The free-tokens entry heads the list instead of ending it (a short, wide window, where the
    // end of the list is below the fold).
    bool freeEntryFirst = false;

    // Shows `credits` as the balance, or with addToExisting the balance shown now plus `credits`.
    void Init(float credits, bool addToExisting);
    void UpdateCreditUI();
    void BackBtn_OnClick();
    void StoreItemFreeBtn_OnClick();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    engine::Task FillList();
    void AddFreeEntry();
    bool waiting_ = false;  // the list's loading bar is shown
    float openedWith_ = 0;  // the balance the lobby last opened the store with
    std::uint64_t balanceHandler_ = 0;  // every balance the server reports is shown at once
};

class BuyCoinsSuccessScreen : public engine::ComponentT<BuyCoinsSuccessScreen> {
  public:
    engine::Ref<ShellText> descriptionText;
    engine::Ref<ShellText> amountText;
    engine::Ref<ShellButton> continueBtn;

    void ShowBuyCoinsSuccessScreen(int tokenQuantity);
    void HideBuyCoinsSuccessScreen();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    void ShowQuantity(int tokenQuantity);
    int shown_ = -1;
};

}  // namespace platform
