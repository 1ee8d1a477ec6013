#pragma once
// The sandbox's own pieces in the scene: a persistent root object with its canvas (above every
// app canvas) that runs the sandbox's queued callbacks once per frame, and the purchase window
// drawn on that canvas.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "sdk/purchases/Purchases.h"

#include <functional>
#include <vector>

namespace sdk::purchases {

class SandboxPump : public engine::ComponentT<SandboxPump> {
  public:
    void Post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }

  protected:
    void Update() override;

  private:
    std::vector<std::function<void()>> queue_;
};

// The root object (created in the active scene and kept across scene loads).
engine::GameObject& CreateSandboxRoot(const char* name);

// Builds the purchase window under the root: "Sheet" with the product, its price and the
// buttons "Buy" and "Cancel", whose taps call the actions.
void OpenPurchaseWindow(engine::GameObject& root, const Product& product, const std::string& packageName,
                        std::function<void()> onBuy, std::function<void()> onCancel);
void ClosePurchaseWindow(engine::GameObject& root);

}  // namespace sdk::purchases
