// The window that both runtime copies of apart_test load: one definition, so the test's
// units and the library's have the same window and unit indexes; each copy's handlers
// record into the test's sequence, the library's units counted from kLibraryUnits.
#pragma once
#include "window_def.h"

namespace apart_window {

enum { kApartWindow = 1 };
enum ApartUnit { 窗口, 输入框1, 按钮1, 输入框2 };
constexpr int kLibraryUnits = 100;

using Recorder = void (*)(int unit, zanvo::EventId id);

// Each copy has its own.
zanvo::Reply Record(const zanvo::Event& e);

constexpr zanvo::WindowSettings kClosesOnEsc{.position = zanvo::Place::AsDefined, .escCloses = true};
constexpr zanvo::ButtonSettings kDefaultButton{.defaultButton = true};

// clang-format off
inline constexpr zanvo::UnitDef kApartUnits[] = {
    {窗口, zanvo::Kind::Window, "", "", 60, 60, 260, 150, "隔壁", zanvo::kShown, kClosesOnEsc,
     {{zanvo::EventId::CanBeClosed, Record}}},
    {输入框1, zanvo::Kind::EditBox, "输入框1", "", 10, 10, 100, 20, "", zanvo::kShownTab, {},
     {{zanvo::EventId::KeyDown, Record}}},
    {按钮1, zanvo::Kind::Button, "按钮1", "", 10, 40, 80, 24, "按钮1", zanvo::kShownTab, kDefaultButton,
     {{zanvo::EventId::Clicked, Record}}},
    {输入框2, zanvo::Kind::EditBox, "输入框2", "", 10, 70, 100, 20, "", zanvo::kShownTab, {}},
};
// clang-format on
static_assert(zanvo::RowsInOrder(kApartUnits));
static_assert(zanvo::SettingsMatchKinds(kApartUnits));
inline const zanvo::WindowDef kApartDef{kApartWindow, kApartUnits, 4};

}  // namespace apart_window
