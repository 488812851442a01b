// Every control kind, one line each. A kind is its header here (its settings record
// <Kind>Settings, the codes and functions it offers handlers) and its source (its
// operations, k<Kind>Ops). The Kind enumerators, the Settings variant, the kinds table
// and the declarations of the operations all follow from this list.
#pragma once
#include "button.h"
#include "check_box.h"
#include "colour_picker.h"
#include "combo_box.h"
#include "common_dialog.h"
#include "drop_target.h"
#include "edit_box.h"
#include "group_box.h"
#include "label.h"
#include "picture_box.h"
#include "progress_bar.h"
#include "status_bar.h"
#include "timer.h"
#include "transparent_label.h"

// clang-format off
#define ZANVO_CONTROL_KINDS(X) \
  X(Button)                    \
  X(Label)                     \
  X(EditBox)                   \
  X(CheckBox)                  \
  X(ComboBox)                  \
  X(GroupBox)                  \
  X(PictureBox)                \
  X(TransparentLabel)          \
  X(ColourPicker)              \
  X(Timer)                     \
  X(StatusBar)                 \
  X(ProgressBar)               \
  X(DropTarget)                \
  X(CommonDialog)
// clang-format on
