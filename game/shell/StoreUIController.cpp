/*
 * Fills the coin store's list from the catalogue, one row per pack in catalogue order. The rows
 * are built once, in Start, so the catalogue must have claimed its instance and hold its packs by
 * then; later changes to it do not show.
 */
#include "game/shell/StoreUIController.h"

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/SoundManager.h"

namespace game {

void InAppPurchaser::Awake() {
    instance_.Claim(*this);
}

void InAppPurchaser::OnDestroy() {
    instance_.Release(*this);
}

void StoreUIController::Start() {
    InAppPurchaser* catalogue = InAppPurchaser::Instance();
    engine::GameObject* list = productList.get();
    if (!catalogue || !coinPackPrefab || !list) return;
    for (const CoinPack& pack : catalogue->coinPacks) {
        engine::GameObject& row =
            engine::Instantiate(*coinPackPrefab, engine::Vector3::zero(), engine::Quaternion::identity());
        // The child names are the contract with the prefab: a row that lacks one is still added,
        // without that text.
        if (auto* t = row.transform().Find("CoinValue"))
            if (auto* text = t->gameObject().GetComponent<engine::ui::Text>())
                text->SetText(std::to_string(pack.coinValue));
        if (auto* t = row.transform().Find("Button/PriceString"))
            if (auto* text = t->gameObject().GetComponent<engine::ui::Text>())
                text->SetText(pack.priceString);
        row.transform().SetParent(&list->transform(), true);
        // Set after the row is attached, so its local scale ends at one whatever attaching did to
        // it.
        row.transform().SetLocalScale(engine::Vector3::one());
        // The sound service is looked up at the click, so the handler holds no pointer to it.
        if (auto* b = row.transform().Find("Button"))
            if (auto* button = b->gameObject().GetComponent<engine::ui::Button>())
                button->onClick.Add([] {
                    if (SoundManager* s = SoundManager::Instance())
                        s->PlaySound(s->button, false, true, 1.0f);
                });
    }
}

}  // namespace game
