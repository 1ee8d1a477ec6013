#pragma once
// A runtime with a virtual clock, a known screen size and a fresh canvas for each UI test.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTestDriver.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

class UiTest : public ::testing::Test {
  protected:
    UiTest() {
        Screen::Set(540, 960);
        canvas = &UiFactory::CreateCanvas("Canvas");
        root = &canvas->gameObject().transform();
    }
    ~UiTest() override { Screen::Set(540, 960); }

    RectTransform& Add(const std::string& name, Transform* parent = nullptr) {
        return *UiFactory::CreateObject(parent ? *parent : *root, name).GetComponent<RectTransform>();
    }
    void Layout() { Canvas::UpdateAllLayouts(); }

    Runtime rt{RuntimeOptions{ClockKind::Virtual, 1.0 / 60}};
    Canvas* canvas = nullptr;
    Transform* root = nullptr;
};

}  // namespace uitest
