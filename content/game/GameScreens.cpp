#include "content/game/GameScreens.h"

#include "content/game/GameTemplates.h"

#include <functional>
#include <string>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "game/shell/CharacterScroller.h"
#include "game/shell/RevivalUIController.h"
#include "game/shell/RewardUIController.h"
#include "game/shell/ScreenshotSharer.h"
#include "game/shell/SettingsComponents.h"
#include "game/shell/ShareUIController.h"
#include "game/shell/StoreUIController.h"
#include "game/shell/UIManager.h"
#include "game/shell/Utilities.h"

namespace content::game {

using namespace engine;
using namespace engine::ui;
using ::game::UIManager;

namespace {

const Color kInk = Color::Hex(0xFFFFFF), kGold = Color::Hex(0xFFC300), kRed = Color::Hex(0xEF233C),
            kPanel = Color(0.08f, 0.10f, 0.16f, 0.82f), kBlue = Color::Hex(0x3D7BFF),
            kGreen = Color::Hex(0x2BC48A), kTeal = Color::Hex(0x1FB5A6);

Text& Label(Transform& parent, const char* name, const std::string& text, float size, Color color,
            TextAnchor anchor = TextAnchor::MiddleCenter, bool bold = true) {
    Text& t = UiFactory::CreateText(parent, name, text, size, color, anchor);
    if (bold) t.fontStyle = FontStyle::Bold;
    return t;
}

RectTransform& Rt(Component& c) {
    return *c.gameObject().GetComponent<RectTransform>();
}
RectTransform& Rt(GameObject& g) {
    return *g.GetComponent<RectTransform>();
}

// A button with a click sound and an action of its own.
Button& ActionButton(Transform& parent, const char* name, const std::string& label, Color color,
                     Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> action) {
    Button& b = UiFactory::CreateButton(parent, name, label);
    Rt(b).Place(anchor, pos, size);
    if (auto* img = b.gameObject().GetComponent<Image>()) img->color = color;
    if (auto* t = b.gameObject().GetComponentInChildren<Text>()) {
        t->fontSize = size.y * 0.42f;
        t->fontStyle = FontStyle::Bold;
        t->color = kInk;
    }
    b.onClick.Add([action = std::move(action)] {
        ::game::Utilities::ButtonClickSound();
        action();
    });
    return b;
}

// A button that calls an operation of the screens' UIManager (with the click sound, as every button).
Button& MakeButton(Transform& parent, const char* name, const std::string& label, Color color, Vector2 anchor,
                   Vector2 pos, Vector2 size, Ref<UIManager> ui, void (UIManager::*action)()) {
    return ActionButton(parent, name, label, color, anchor, pos, size, [ui, action] {
        if (UIManager* m = ui.get()) (m->*action)();
    });
}

// The car chooser: a row of the cars far below the arena, drawn by a camera of its own on the
// layer "CharacterSelectionUI", with its own canvas of captions and controls.
void BuildChooser(UIManager& ui, Ref<UIManager> uiRef) {
    LayerMask::SetLayerName(kChooserLayer, "CharacterSelectionUI");
    GameObject& screen = GameObject::Create("CharacterSelection");
    ui.characterSelectionUI = screen;

    GameObject& stage = GameObject::Create("Stage", screen.transform());
    stage.transform().SetPosition({0, -500, 0});
    GameObject& camGo = GameObject::Create("ChooserCamera", screen.transform());
    auto& cam = camGo.AddComponent<Camera>();
    cam.orthographicSize = 6.5f;
    cam.cullingMask = 1 << kChooserLayer;
    cam.depth = 5;
    cam.backgroundColor = Color::Hex(0x1B2436);
    camGo.transform().SetPosition({0, -500 + 5, -12});
    camGo.transform().LookAt(Vector3(0, -500 + 1.6f, 1.0f));

    auto& scroller = stage.AddComponent<::game::CharacterScroller>();
    scroller.characterScrollerCamera = cam;
    scroller.characterSpace = 6.0f;
    scroller.moveForwardAmount = 1.5f;
    scroller.minScale = 0.8f;
    scroller.maxScale = 1.25f;
    scroller.originalRotation = {0, 150, 0};
    Ref<::game::CharacterScroller> sref(scroller);

    Canvas& canvas = UiFactory::CreateCanvas("ChooserCanvas", 1, {540, 960}, 0.5f);
    canvas.gameObject().transform().SetParent(&screen.transform(), false);
    Transform& root = canvas.gameObject().transform();
    Text& heading = Label(root, "Heading", "CHOOSE YOUR CAR", 34, kInk);
    Rt(heading).Place({0.5f, 1}, {0, -70}, {500, 50});
    Image& coinIcon = UiFactory::CreatePanel(root, "CoinIcon", kGold, false);
    coinIcon.sprite = UiFactory::CircleSprite();
    Rt(coinIcon).Place({0, 1}, {40, -140}, {30, 30});
    Text& total = Label(root, "TotalCoins", "0", 26, kGold, TextAnchor::MiddleLeft);
    Rt(total).Place({0, 1}, {150, -140}, {180, 36});
    scroller.totalCoins = total;
    Text& index = Label(root, "Index", "1/8", 26, kInk, TextAnchor::MiddleRight);
    Rt(index).Place({1, 1}, {-100, -140}, {160, 36});
    scroller.selectionIndex = index;
    Image& priceImg = UiFactory::CreatePanel(root, "PriceImg", kGold, false);
    priceImg.sprite = UiFactory::CircleSprite();
    Rt(priceImg).Place({0.5f, 0}, {-70, 290}, {34, 34});
    scroller.priceImg = priceImg.gameObject();
    Text& price = Label(root, "Price", "0", 34, kGold, TextAnchor::MiddleLeft);
    Rt(price).Place({0.5f, 0}, {40, 290}, {180, 44});
    scroller.priceText = price;

    auto chooserButton = [&](const char* name, const char* label, Color color,
                             void (::game::CharacterScroller::*act)()) {
        Button& b = UiFactory::CreateButton(root, name, label);
        Rt(b).Place({0.5f, 0}, {0, 200}, {280, 80});
        if (auto* img = b.gameObject().GetComponent<Image>()) img->color = color;
        if (auto* t = b.gameObject().GetComponentInChildren<Text>()) {
            t->fontSize = 32;
            t->fontStyle = FontStyle::Bold;
            t->color = kInk;
        }
        b.onClick.Add([sref, act] {
            if (auto* s = sref.get(); s && act) (s->*act)();
        });
        return &b.gameObject();
    };
    scroller.selectButon =
        *chooserButton("Select", "SELECT", kGreen, &::game::CharacterScroller::SelectCharacter);
    scroller.unlockButton =
        *chooserButton("Unlock", "BUY", kGold, &::game::CharacterScroller::UnlockCharacter);
    GameObject* lock = chooserButton("Lock", "NOT ENOUGH COINS", Color::Hex(0x555B66), nullptr);
    if (auto* b = lock->GetComponent<Button>()) b->interactable = false;
    if (auto* t = lock->GetComponentInChildren<Text>()) t->fontSize = 22;
    scroller.lockButton = *lock;
    MakeButton(root, "Back", "BACK", kBlue, {0.5f, 0}, {0, 90}, {200, 64}, uiRef,
               &UIManager::CloseCharacterSelectionScene);
    screen.SetActive(false);
}

// Places the store's rows one under the other once they exist.
class StackRows : public ComponentT<StackRows> {
  protected:
    void LateUpdate() override {
        auto& t = transform();
        for (int i = 0; i < t.childCount(); ++i)
            if (auto* rt = t.GetChild(i).gameObject().GetComponent<RectTransform>())
                rt->Place({0.5f, 1}, {0, -45.0f - 76.0f * static_cast<float>(i)}, {420, 70});
    }
};

// The coin store: a panel listing the catalogue's packs (shown only).
void BuildStore(Transform& root, UIManager& ui, Ref<UIManager> uiRef) {
    Image& panel = UiFactory::CreatePanel(root, "Store", Color(0.08f, 0.10f, 0.16f, 0.96f));
    Rt(panel).Place({0.5f, 0.5f}, {0, 0}, {460, 500});
    ui.storeUI = panel.gameObject();
    Label(panel.transform(), "Heading", "COIN STORE", 30, kInk)
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -40}, {400, 40});
    GameObject& list = UiFactory::CreateObject(panel.transform(), "ProductList");
    Rt(list).Place({0.5f, 1}, {0, -80}, {420, 0});
    // The rows stack downwards: each one knows its slot from its sibling index at start.
    static const auto row = [] {
        auto t = Template::Create("CoinPackRow");
        GameObject& r = t->root();
        r.AddComponent<RectTransform>();
        Text& value =
            UiFactory::CreateText(r.transform(), "CoinValue", "0", 30, kGold, TextAnchor::MiddleLeft);
        value.fontStyle = FontStyle::Bold;
        Rt(value).Place({0, 0.5f}, {30, 0}, {190, 50});
        Button& b = UiFactory::CreateButton(r.transform(), "Button", "");
        Rt(b).Place({1, 0.5f}, {-30, 0}, {170, 56});
        if (auto* img = b.gameObject().GetComponent<Image>()) img->color = kGreen;
        if (auto* old = b.gameObject().GetComponentInChildren<Text>()) old->gameObject().name = "PriceString";
        return t;
    }();
    auto& store = panel.gameObject().AddComponent<::game::StoreUIController>();
    store.coinPackPrefab = row;
    store.productList = list;
    list.AddComponent<StackRows>();
    MakeButton(panel.transform(), "Close", "CLOSE", kBlue, {0.5f, 0}, {0, 50}, {200, 56}, uiRef,
               &UIManager::HideStoreUI);
}

// The message a share would carry, under the share screen's heading.
class ShareCaption : public ComponentT<ShareCaption> {
  public:
    Ref<::game::ShareUIController> share;
    Ref<Text> text;
    void RemapReferences(const CloneMap& map) override {
        share = map.Remap(share);
        text = map.Remap(text);
    }

  protected:
    void Update() override {
        if (auto* s = share.get())
            if (auto* t = text.get()) t->SetText(s->ConstructShareMessage());
    }
};

// The share screen: the picture of the wreck framed in the middle, the format switch and the
// share and close controls under it (beside it in landscape).
void BuildShareScreen(Transform& root, UIManager& ui, Ref<UIManager> uiRef) {
    const bool landscape = Screen::isLandscape();
    Image& screen = UiFactory::CreatePanel(root, "Share", Color(0.03f, 0.04f, 0.08f, 0.97f), false);
    Rt(screen).Stretch();
    ui.shareUI = screen.gameObject();
    Transform& st = screen.transform();

    Text& heading = Label(st, "Heading", "SHARE YOUR RUN", 32, kInk);
    Rt(heading).Place({0.5f, 1}, {0, landscape ? -38.0f : -62.0f}, {520, 44});
    Text& message = Label(st, "Message", "", 18, kGold, TextAnchor::MiddleCenter, false);
    Rt(message).Place({0.5f, 1}, {0, landscape ? -74.0f : -102.0f}, {520, 28});

    // The container: its width follows the screen's, its height is fitted to the picture.
    GameObject& container = UiFactory::CreateObject(st, "Container");
    RectTransform& crt = Rt(container);
    if (landscape)
        crt.SetAnchors({0.05f, 0.45f}, {0.61f, 0.45f});
    else
        crt.SetAnchors({0.2f, 0.54f}, {0.8f, 0.54f});
    crt.pivot = {0.5f, 0.5f};
    crt.anchoredPosition = {0, 0};
    crt.sizeDelta = {0, 400};
    Image& frame = UiFactory::CreatePanel(container.transform(), "Frame", kInk);
    Rt(frame).Stretch(-6, -6, -6, -6);
    Image& backing = UiFactory::CreatePanel(container.transform(), "Backing", Color::Hex(0x1B2436), false);
    Rt(backing).Stretch();
    Image& picture = UiFactory::CreatePanel(container.transform(), "StaticImage", Color::white(), false);
    Rt(picture).Place({0.5f, 0.5f}, {0, 0}, {100, 100});
    picture.raycastTarget = false;
    Image& clip = UiFactory::CreatePanel(container.transform(), "ClipPlayer", Color::Hex(0x0E1320), false);
    Rt(clip).Place({0.5f, 0.5f}, {0, 0}, {100, 100});
    Text& noImage =
        Label(container.transform(), "NoImageMsg", "NO PICTURE YET\nwreck the car to take one", 22, kInk);
    Rt(noImage).Stretch(16, 16, 16, 16);
    Text& noClip = Label(container.transform(), "NoClipMsg",
                         "NO CLIP RECORDED\nthis game shares pictures only", 22, kInk);
    Rt(noClip).Stretch(16, 16, 16, 16);
    Text& logo1 = Label(container.transform(), "Logo", "VANTO", 20, Color(1, 1, 1, 0.8f));
    Rt(logo1).Place({0, 1}, {60, -20}, {110, 28});
    Text& logo2 = Label(container.transform(), "Logo2", "QUORVIX", 16, Color(1, 1, 1, 0.8f));
    Rt(logo2).Place({1, 0}, {-60, 18}, {110, 24});

    Image& modal = UiFactory::CreatePanel(st, "Modal", Color(0, 0, 0, 0.6f), false);
    Rt(modal).Stretch();

    auto& share = screen.gameObject().AddComponent<::game::ShareUIController>();
    Ref<::game::ShareUIController> shareRef(share);
    ui.shareUIController = share;

    GameObject& toolbar = UiFactory::CreateObject(st, "Toolbar");
    if (landscape)
        Rt(toolbar).Place({1, 0.45f}, {-36, 0}, {300, 190});
    else
        Rt(toolbar).Place({0.5f, 0}, {0, 16}, {460, 190});
    Transform& tb = toolbar.transform();
    Text& formatCaption = Label(tb, "Format", "FORMAT", 16, Color(1, 1, 1, 0.7f));
    Rt(formatCaption).Place({0.5f, 1}, {0, -8}, {200, 20});
    Button& png = ActionButton(tb, "PNG", "PICTURE", kInk, {0.5f, 1}, {-70, -34}, {130, 46}, [shareRef] {
        if (auto* s = shareRef.get(); s && s->ImageType != ::game::ImageFormat::PNG) s->SwitchFormat();
    });
    Button& gif = ActionButton(tb, "GIF", "CLIP", kInk, {0.5f, 1}, {70, -34}, {130, 46}, [shareRef] {
        if (auto* s = shareRef.get(); s && s->ImageType != ::game::ImageFormat::GIF) s->SwitchFormat();
    });
    for (Button* b : {&png, &gif}) {
        // White and gray tint the buttons; the labels stay dark to read on both.
        if (auto* t = b->gameObject().GetComponentInChildren<Text>()) t->color = Color::Hex(0x161A26);
        b->gameObject().GetComponent<Image>()->color = kInk;
    }
    ActionButton(tb, "ShareButton", "SHARE", kGreen, {0.5f, 0}, {-72, 14}, {136, 64}, [shareRef] {
        if (auto* s = shareRef.get()) s->Share();
    });
    MakeButton(tb, "Close", "CLOSE", kBlue, {0.5f, 0}, {72, 14}, {136, 64}, uiRef, &UIManager::HideShareUI);

    Text& status = Label(st, "Statusbar", "PREPARING...", 20, kInk);
    Rt(status).Place({0.5f, 0}, {0, 24}, {400, 30});

    share.container = container;
    share.modal = modal.gameObject();
    share.staticImage = picture;
    share.noImageMsg = noImage.gameObject();
    share.clipPlayer = clip.gameObject();
    share.noClipMsg = noClip.gameObject();
    share.toolbar = toolbar;
    share.statusbar = status.gameObject();
    share.gifButton = gif.gameObject();
    share.pngButton = png.gameObject();
    share.logo1 = logo1.gameObject();
    share.logo2 = logo2.gameObject();
    share.buttonDisableColor = Color(0.45f, 0.48f, 0.55f, 1);

    auto& caption = screen.gameObject().AddComponent<ShareCaption>();
    caption.share = share;
    caption.text = message;
}

// The revival offer: the time left as a number and a bar, continue for coins, or end the run.
void BuildRevivalScreen(Transform& root, UIManager& ui) {
    Image& screen = UiFactory::CreatePanel(root, "Revival", Color(0.02f, 0.03f, 0.06f, 0.78f), false);
    Rt(screen).Stretch();
    ui.revivalUI = screen.gameObject();
    auto& revival = screen.gameObject().AddComponent<::game::RevivalUIController>();
    Ref<::game::RevivalUIController> rref(revival);

    Image& card = UiFactory::CreatePanel(screen.transform(), "Card", Color(0.08f, 0.10f, 0.16f, 0.97f));
    Rt(card).Place({0.5f, 0.5f}, {0, 0}, {440, 500});
    Transform& ct = card.transform();
    Label(ct, "Heading", "WRECKED!", 40, kRed)
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -28}, {400, 48});
    Label(ct, "Question", "KEEP THIS RUN GOING?", 20, Color(1, 1, 1, 0.75f))
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -80}, {400, 26});
    Image& ring = UiFactory::CreatePanel(ct, "Ring", kGold, false);
    ring.sprite = UiFactory::CircleSprite();
    Rt(ring).Place({0.5f, 1}, {0, -120}, {104, 104});
    Image& disc = UiFactory::CreatePanel(ring.transform(), "Disc", Color::Hex(0x1B2436), false);
    disc.sprite = UiFactory::CircleSprite();
    Rt(disc).Place({0.5f, 0.5f}, {0, 0}, {90, 90});
    Text& count = Label(disc.transform(), "Count", "5", 52, kGold);
    Rt(count).Stretch();
    revival.countdownText = count;
    Image& bar = UiFactory::CreateProgressBar(ct, "TimeLeft", 1);
    if (auto* barRt = bar.transform().parent()->gameObject().GetComponent<RectTransform>())
        barRt->Place({0.5f, 1}, {0, -240}, {320, 16});
    bar.color = kGold;
    revival.countdownBar = bar;

    Button& cont = ActionButton(ct, "Continue", "CONTINUE", kGreen, {0.5f, 1}, {0, -280}, {340, 84}, [rref] {
        if (auto* r = rref.get()) r->Continue();
    });
    if (auto* t = cont.gameObject().GetComponentInChildren<Text>()) {
        t->alignment = TextAnchor::MiddleLeft;
        Rt(*t).Stretch(28, 0, 120, 0);
        t->fontSize = 30;
    }
    Image& coin = UiFactory::CreatePanel(cont.transform(), "CoinIcon", kGold, false);
    coin.sprite = UiFactory::CircleSprite();
    coin.raycastTarget = false;
    Rt(coin).Place({1, 0.5f}, {-84, 0}, {30, 30});
    Text& price = Label(cont.transform(), "Price", "20", 30, kInk, TextAnchor::MiddleLeft);
    price.raycastTarget = false;
    Rt(price).Place({1, 0.5f}, {-26, 0}, {50, 40});
    revival.priceText = price;
    revival.continueButton = cont.gameObject();
    Text& balance = Label(ct, "Balance", "YOU HAVE 0", 18, Color(1, 1, 1, 0.7f));
    Rt(balance).Place({0.5f, 1}, {0, -376}, {360, 24});
    revival.balanceText = balance;
    Button& no = ActionButton(ct, "NoThanks", "NO THANKS", Color(1, 1, 1, 0.08f), {0.5f, 1}, {0, -414},
                              {220, 50}, [rref] {
                                  if (auto* r = rref.get()) r->NoThanks();
                              });
    if (auto* t = no.gameObject().GetComponentInChildren<Text>()) t->color = Color(1, 1, 1, 0.8f);
}

// Settings the game scene carries for services the platform runs in this game.
void AddServiceSettings(GameObject& go) {
    go.AddComponent<::game::RatingRequester>();
    go.AddComponent<::game::ScoreReporter>();
    go.AddComponent<::game::AchievementUnlocker>().achievements = {
        {"Getaway", 100}, {"Outrunner", 500}, {"Untouchable", 1000}};
    go.AddComponent<::game::AndroidBackButtonHandler>();
}

// Drives the game scene to one screen for a screenshot (StageScreen).
class ScreenStaging : public ComponentT<ScreenStaging> {
  public:
    std::string screen;

  protected:
    void Update() override {
        if (done_) return;
        ::game::GameManager* gm = ::game::GameManager::Instance();
        UIManager* ui = FindObjectOfType<UIManager>();
        if (!gm || !ui || !gm->PlayerObject()) return;
        t_ += Time::deltaTime();
        if (screen == "chooser") {
            ui->ShowCharacterSelectionScene();
            done_ = true;
            return;
        }
        if (screen == "revival" && gm->State() == ::game::GameState::Prepare) {
            auto* coins = ::game::CoinManager::Instance();
            auto* offer = ::game::RevivalUIController::Instance();
            if (coins && offer && coins->Coins() < offer->revivalPrice + 37)
                coins->AddCoins(offer->revivalPrice + 37 - coins->Coins());
        }
        if (gm->State() == ::game::GameState::Prepare && t_ > 0.2f) gm->StartGame();
        if (gm->State() == ::game::GameState::Playing && t_ > 5.0f)
            if (auto* car = gm->PlayerObject()->GetComponent<::game::PlayerController>())
                car->TakeDamage(car->currentHealth);
        if (screen == "revival" && gm->State() == ::game::GameState::PreGameOver) done_ = true;
        if (screen == "share" || screen == "gameover") {
            if (gm->State() == ::game::GameState::PreGameOver)
                if (auto* offer = ::game::RevivalUIController::Instance()) offer->NoThanks();
            auto* sharer = ::game::ScreenshotSharer::Instance();
            if (gm->State() == ::game::GameState::GameOver && ui->menuButtons &&
                ui->menuButtons->activeSelf() && sharer && sharer->captureCount() > 0) {
                if (screen == "share") ui->ShowShareUI();
                done_ = true;
            }
        }
    }

  private:
    float t_ = 0;
    bool done_ = false;
};

}  // namespace

void BuildGameScreens() {
    GameObject::Create("EventSystem").AddComponent<EventSystem>();
    auto& uiGo = GameObject::Create("UIManager");
    UIManager& ui = uiGo.AddComponent<UIManager>();
    Ref<UIManager> uiRef(ui);

    Canvas& canvas = UiFactory::CreateCanvas("MainCanvas", 0, {540, 960}, 0.5f);
    Transform& root = canvas.gameObject().transform();
    ui.mainCanvas = canvas.gameObject();

    // Header: coins on the left, best score on the right, hearts under the coins.
    GameObject& header = UiFactory::CreateObject(root, "Header");
    Rt(header).SetAnchors({0, 1}, {1, 1});
    Rt(header).pivot = {0.5f, 1};
    Rt(header).anchoredPosition = {0, 0};
    Rt(header).sizeDelta = {0, 120};
    ui.header = header;
    Image& coinIcon = UiFactory::CreatePanel(header.transform(), "CoinIcon", kGold, false);
    coinIcon.sprite = UiFactory::CircleSprite();
    Rt(coinIcon).Place({0, 1}, {40, -38}, {34, 34});
    Text& coins = Label(header.transform(), "Coins", "0", 28, kGold, TextAnchor::MiddleLeft);
    Rt(coins).Place({0, 1}, {150, -38}, {180, 40});
    ui.coinText = coins;
    Text& best = Label(header.transform(), "Best", "0", 24, kInk, TextAnchor::MiddleRight);
    Rt(best).Place({1, 1}, {-110, -38}, {200, 40});
    ui.bestScore = best;
    Text& bestCaption =
        Label(header.transform(), "BestCaption", "BEST", 16, Color(1, 1, 1, 0.7f), TextAnchor::MiddleRight);
    Rt(bestCaption).Place({1, 1}, {-110, -66}, {200, 24});
    for (int i = 0; i < 2; ++i) {
        Image& heart = UiFactory::CreatePanel(header.transform(), "Heart", kRed, false);
        heart.sprite = UiFactory::CircleSprite();
        Rt(heart).Place({0, 1}, {40.0f + 38.0f * i, -84}, {30, 30});
        ui.hearts.emplace_back(heart.gameObject());
    }

    Text& score = Label(root, "Score", "0", 84, kInk);
    Rt(score).Place({0.5f, 0.82f}, {0, 0}, {400, 110});
    auto& anim = score.gameObject().AddComponent<Animator>();
    anim.AddState(AnimationClip::Hold("Idle"));
    anim.AddState(AnimationClip::ScalePulse("NewScore", 1.18f, 0.25f), "Idle");
    anim.SetDefaultState("Idle");
    ui.score = score;

    Text& title = Label(root, "Title", "VANTO", 96, kInk);
    Rt(title).Place({0.5f, 0.75f}, {0, 0}, {520, 120});
    Text& subtitle = Label(title.transform(), "Subtitle", "OUTRUN  ·  OUTTURN  ·  OUTLAST", 20, kGold);
    Rt(subtitle).Place({0.5f, 0}, {0, -14}, {520, 30});
    ui.title = title.gameObject();

    ui.playBtn = MakeButton(root, "Play", "PLAY", kGreen, {0.5f, 0.47f}, {0, 0}, {260, 88}, uiRef,
                            &UIManager::StartGame)
                     .gameObject();
    ui.restartBtn = MakeButton(root, "Restart", "PLAY AGAIN", kGreen, {0.5f, 0.47f}, {0, 0}, {300, 88}, uiRef,
                               &UIManager::RestartGame)
                        .gameObject();
    ui.toMainMenuBtn = MakeButton(root, "MainMenu", "MAIN MENU", kBlue, {0.5f, 0.47f}, {0, 0}, {300, 88},
                                  uiRef, &UIManager::GotoMainScreen)
                           .gameObject();

    Button& daily = MakeButton(root, "DailyReward", "GRAB YOUR REWARD!", kGold, {0.5f, 0.30f}, {0, 0},
                               {360, 64}, uiRef, &UIManager::GrabDailyReward);
    ui.dailyRewardBtn = daily.gameObject();
    ui.dailyRewardBtnText = daily.gameObject().GetComponentInChildren<Text>();
    ui.dailyRewardBtnText->fontSize = 22;
    auto& dailyAnim = daily.gameObject().AddComponent<Animator>();
    dailyAnim.AddState(AnimationClip::Hold("Off"));
    dailyAnim.AddState(AnimationClip::ScalePulse("On", 1.06f, 0.8f, true));
    dailyAnim.AddTransition("activate", "On", "Off");
    dailyAnim.AddTransition("deactivate", "Off", "On");
    dailyAnim.SetDefaultState("Off");

    GameObject& menu = UiFactory::CreateObject(root, "MenuButtons");
    Rt(menu).Place({0.5f, 0}, {0, 60}, {520, 80});
    ui.menuButtons = menu;
    // The tournaments control opens the platform over the game: a row of its own above the others
    // in portrait, a fourth button of the row in landscape, where the height is short.
    const bool wide = Screen::isLandscape();
    const float step = wide ? 200.0f : 170.0f, rowX = wide ? -step / 2 : 0.0f;
    const Vector2 size{wide ? 190.0f : 160.0f, 60};
    MakeButton(menu.transform(), "Settings", "SETTINGS", kPanel, {0.5f, 0.5f}, {rowX - step, 0}, size, uiRef,
               &UIManager::ShowSettingsUI);
    MakeButton(menu.transform(), "Cars", "CARS", kPanel, {0.5f, 0.5f}, {rowX, 0}, size, uiRef,
               &UIManager::ShowCharacterSelectionScene);
    MakeButton(menu.transform(), "Store", "STORE", kPanel, {0.5f, 0.5f}, {rowX + step, 0}, size, uiRef,
               &UIManager::ShowStoreUI);
    Button& tournaments = MakeButton(menu.transform(), "Tournaments", "TOURNAMENTS", kTeal,
                                     wide ? Vector2{0.5f, 0.5f} : Vector2{0.5f, 1},
                                     wide ? Vector2{rowX + 2 * step, 0} : Vector2{0, 56},
                                     wide ? size : Vector2{330, 60}, uiRef, &UIManager::OpenQuorvix);
    if (wide) tournaments.gameObject().GetComponentInChildren<Text>()->fontSize = 20;

    ui.shareBtn = MakeButton(root, "ShareRun", "SHARE", kBlue, {0.5f, 0.375f}, {0, 0}, {220, 64}, uiRef,
                             &UIManager::ShowShareUI)
                      .gameObject();

    Text& newBest = Label(root, "NewBest", "NEW BEST!", 34, kGold);
    Rt(newBest).Place({0.5f, 0.66f}, {0, 0}, {400, 50});
    ui.newBestScore = newBest.gameObject();

    // Settings panel.
    Image& settings = UiFactory::CreatePanel(root, "Settings", Color(0.08f, 0.10f, 0.16f, 0.96f));
    Rt(settings).Place({0.5f, 0.5f}, {0, 40}, {420, 360});
    ui.settingsUI = settings.gameObject();
    Transform& st = settings.transform();
    Label(st, "Heading", "SETTINGS", 30, kInk)
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -40}, {380, 40});
    ui.soundOnBtn = MakeButton(st, "SoundOn", "SOUND: ON", kGreen, {0.5f, 0.5f}, {0, 40}, {300, 64}, uiRef,
                               &UIManager::ToggleSound)
                        .gameObject();
    ui.soundOffBtn = MakeButton(st, "SoundOff", "SOUND: OFF", kRed, {0.5f, 0.5f}, {0, 40}, {300, 64}, uiRef,
                                &UIManager::ToggleSound)
                         .gameObject();
    ui.musicOnBtn = MakeButton(st, "MusicOn", "MUSIC: ON", kGreen, {0.5f, 0.47f}, {0, 0}, {300, 64}, uiRef,
                               &UIManager::ToggleMusic)
                        .gameObject();
    ui.musicOffBtn = MakeButton(st, "MusicOff", "MUSIC: OFF", kRed, {0.5f, 0.47f}, {0, 0}, {300, 64}, uiRef,
                                &UIManager::ToggleMusic)
                         .gameObject();
    MakeButton(st, "Close", "CLOSE", kBlue, {0.5f, 0}, {0, 50}, {200, 56}, uiRef, &UIManager::HideSettingsUI);

    // Reward screen.
    Image& reward = UiFactory::CreatePanel(root, "Reward", Color(0.02f, 0.03f, 0.06f, 0.9f), false);
    Rt(reward).Stretch();
    ui.rewardUI = reward.gameObject();
    auto& rc = reward.gameObject().AddComponent<::game::RewardUIController>();
    Image& sunburst =
        UiFactory::CreatePanel(reward.transform(), "Sunburst", Color(1, 0.85f, 0.2f, 0.25f), false);
    sunburst.sprite = UiFactory::CircleSprite();
    Rt(sunburst).Place({0.5f, 0.5f}, {0, 60}, {460, 460});
    rc.sunburst = sunburst.gameObject();
    Image& gift = UiFactory::CreatePanel(reward.transform(), "GiftBox", Color::Hex(0xE63946));
    Rt(gift).Place({0.5f, 0.5f}, {0, 60}, {150, 150});
    Image& ribbon = UiFactory::CreatePanel(gift.transform(), "Ribbon", kGold, false);
    Rt(ribbon).Place({0.5f, 0.5f}, {0, 0}, {30, 150});
    rc.animatedGiftBox = gift.gameObject();
    GameObject& count = UiFactory::CreateObject(reward.transform(), "Count");
    Rt(count).Place({0.5f, 0.5f}, {0, 60}, {400, 140});
    Text& countText = Label(count.transform(), "Value", "", 110, kGold);
    Rt(countText).Stretch();
    auto& countAnim = count.AddComponent<Animator>();
    countAnim.AddState(AnimationClip::Hold("Idle"));
    countAnim.AddState(AnimationClip::ScalePulse("Pop", 1.3f, 0.4f), "Idle");
    countAnim.AddTransition("Reward", "Pop");
    countAnim.SetDefaultState("Idle");
    rc.reward = count;
    rc.rewardText = countText;
    Text& congrats = Label(reward.transform(), "Congrats", "COINS COLLECTED!", 38, kInk);
    Rt(congrats).Place({0.5f, 0.5f}, {0, -110}, {480, 60});
    rc.congratsText = congrats.gameObject();
    MakeButton(reward.transform(), "Close", "OK", kGreen, {0.5f, 0}, {0, 60}, {200, 70}, uiRef,
               &UIManager::HideRewardUI);

    BuildChooser(ui, uiRef);
    BuildStore(root, ui, uiRef);
    BuildRevivalScreen(root, ui);
    BuildShareScreen(root, ui, uiRef);
    AddServiceSettings(uiGo);

    // Screens the controller's reset leaves as the scene has them.
    reward.gameObject().SetActive(false);
    ui.toMainMenuBtn->SetActive(false);
}

bool StageScreen(const std::string& screen) {
    if (screen != "chooser" && screen != "share" && screen != "revival" && screen != "gameover") return false;
    GameObject::Create("ScreenStaging").AddComponent<ScreenStaging>().screen = screen;
    return true;
}

}  // namespace content::game
