/*
 * Shows either the still picture or the clip view, as ImageType says, and fits the preview and its
 * container to the picture's shape. Awake sets the starting sizes and visibility, each enabling
 * loads the view for the current format, and Update tints the two format buttons. The preview
 * reads ImgTex only when the picture view loads, so it has to be set before the screen is enabled.
 * The layout is brought up to date before sizes are read, since the fitting works from the current
 * rectangles.
 */
#include "game/shell/ShareUIController.h"

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/run/ScoreManager.h"
#include "game/shell/AppInfo.h"
#include "game/shell/ScreenshotSharer.h"

namespace game {

using engine::ui::RectTransform;

namespace {

void Relayout(engine::GameObject& go) {
    if (auto* canvas = engine::ui::CanvasOf(go)) canvas->UpdateLayout();
}

RectTransform* Rt(const engine::Ref<engine::GameObject>& o) {
    return o ? o->GetComponent<RectTransform>() : nullptr;
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    // An empty pattern would match at every position and the loop would never end.
    if (what.empty()) return;
    // The search goes on after the inserted text, so a replacement that itself contains the
    // pattern cannot be expanded forever.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

void ShareUIController::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(container, modal, noImageMsg, clipPlayer, noClipMsg, toolbar, statusbar, gifButton,
                 pngButton, logo1, logo2, staticImage, gifImage_, pngImage_);
}

void ShareUIController::Awake() {
    // Cached here so that Update needs no component lookup each frame.
    if (gifButton) gifImage_ = gifButton->GetComponent<engine::ui::Image>();
    if (pngButton) pngImage_ = pngButton->GetComponent<engine::ui::Image>();
    if (RectTransform* c = Rt(container)) {
        Relayout(gameObject());
        containerRect_ = c->rect();
        // The preview and the clip view start at the container's size, centred in it.
        if (auto* img = staticImage.get())
            if (auto* rt = img->gameObject().GetComponent<RectTransform>())
                rt->sizeDelta = containerRect_.size();
        if (RectTransform* rt = Rt(clipPlayer)) rt->sizeDelta = containerRect_.size();
    }
    for (const Obj* o : {&modal, &noImageMsg, &noClipMsg, &statusbar, &logo1, &logo2}) SetOn(*o, false);
    SetOn(toolbar, true);
}

void ShareUIController::OnEnable() {
    LoadMatchingView();
}

void ShareUIController::LoadMatchingView() {
    if (ImageType == ImageFormat::PNG)
        LoadStaticImage();
    else
        LoadAnimatedClip(0);
}

void ShareUIController::Update() {
    // Tinting from the current value each frame means that a direct change of ImageType shows on
    // the buttons too, though only a load changes the view.
    const bool gif = ImageType == ImageFormat::GIF;
    if (auto* g = gifImage_.get()) g->color = gif ? buttonEnableColor : buttonDisableColor;
    if (auto* p = pngImage_.get()) p->color = gif ? buttonDisableColor : buttonEnableColor;
}

void ShareUIController::LoadStaticImage() {
    engine::ui::Image* img = staticImage.get();
    // The size checks also keep the divisions below away from zero.
    if (img && ImgTex && ImgTex->width() > 0 && ImgTex->height() > 0) {
        SetOn(noImageMsg, false);
        auto sprite = engine::ui::Sprite::Create(
            ImgTex,
            engine::Rect{0, 0, static_cast<float>(ImgTex->width()), static_cast<float>(ImgTex->height())},
            {0.5f, 0.5f});
        RectTransform* rt = img->gameObject().GetComponent<RectTransform>();
        if (sprite && rt) {
            Relayout(gameObject());
            const engine::Rect r = rt->rect();
            const engine::Vector2 s = sprite->size();
            // A preview 300 wide with a 600 x 1200 picture gets a factor of 0.5, so the picture is
            // drawn 300 x 600 if its scale was 1. The factor multiplies the present scale: a
            // rectangle already at the picture's size gives 1 and leaves the scale as it is.
            const float factor = scaleMode == ScaleMode::AutoHeight ? r.width / s.x : r.height / s.y;
            img->sprite = sprite;
            img->SetNativeSize();
            img->transform().SetLocalScale(img->transform().localScale() * factor);
            ScaleContainer(s.x / s.y);
        }
    } else {
        // Without a usable picture the message is shown and the container keeps its size.
        SetOn(noImageMsg, true);
    }
    SetOn(clipPlayer, false);
    // The clip view hides this object, so it is turned on again even when there is no picture.
    if (img) img->gameObject().SetActive(true);
}

void ShareUIController::LoadAnimatedClip(float) {
    // No clip is ever recorded in this game: the clip view says so a frame after it opens.
    if (auto* img = staticImage.get()) img->gameObject().SetActive(false);
    SetOn(clipPlayer, true);
    StartTask(ShowNoClipMessage());
}

engine::Task ShareUIController::ShowNoClipMessage() {
    co_await engine::NextFrame();
    SetOn(noClipMsg, true);
}

void ShareUIController::ScaleContainer(float aspect) {
    RectTransform* c = Rt(container);
    // Written as a negated comparison so that a NaN aspect is rejected along with zero and
    // negative ones.
    if (!c || !(aspect > 0)) return;
    Relayout(gameObject());
    const engine::Rect r = c->rect();
    // The difference between the wanted and the present size is added, because sizeDelta equals
    // the size only when the anchors coincide. At 300 x 400 with an aspect of 0.5 the wanted
    // height is 600, so 200 is added.
    if (scaleMode == ScaleMode::AutoHeight)
        c->sizeDelta.y += r.width / aspect - r.height;
    else
        c->sizeDelta.x += r.height * aspect - r.width;
}

void ShareUIController::SwitchFormat() {
    ImageType = ImageType == ImageFormat::PNG ? ImageFormat::GIF : ImageFormat::PNG;
    // The picture view does not hide this message itself, so it is cleared before the new view
    // loads.
    SetOn(noClipMsg, false);
    LoadMatchingView();
}

void ShareUIController::Share() {
    if (ImageType == ImageFormat::PNG)
        SharePNG();
    else
        ShareGIF();
}

void ShareUIController::SharePNG() {
    if (!ImgTex)
        engine::Log::Info("SharePNG failed: no captured screenshot.");
    else
        engine::Log::Info("Sharing feature requires Portkit plugin.");
}

void ShareUIController::ShareGIF() {
    engine::Log::Info("Sharing feature requires Portkit Pro plugin.");
}

std::string ShareUIController::ConstructShareMessage() const {
    ScreenshotSharer* sharer = ScreenshotSharer::Instance();
    std::string msg = sharer ? sharer->shareMessage : std::string(ScreenshotSharer::kDefaultShareMessage);
    // With no score manager in place the message reports a score of 0.
    const int score = ScoreManager::Instance() ? ScoreManager::Instance()->Score() : 0;
    AppInfo* info = AppInfo::Instance();
    const std::string name = info ? info->APP_NAME : std::string(AppInfo::kDefaultAppName);
    std::string tag;
    // The hashtag must be one word, so "My Game" becomes "#MyGame" while the plain name keeps its
    // space.
    for (char ch : name)
        if (ch != ' ') tag += ch;
    ReplaceAll(msg, "[score]", std::to_string(score));
    // The # keeps this pattern from matching inside "[#AppName]", which is left for the next call.
    ReplaceAll(msg, "[AppName]", name);
    ReplaceAll(msg, "[#AppName]", "#" + tag);
    return msg;
}

void ShareUIController::ShowToolbar() {
    SetOn(toolbar, true);
    SetOn(statusbar, false);
}

}  // namespace game
