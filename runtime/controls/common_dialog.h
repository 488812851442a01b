// CommonDialog: the open-file and save-file dialogs, shown on request.
#pragma once
#include <string>
#include <vector>

namespace zanvo {

struct CommonDialogSettings {
  const char* title = "";
  const char* filter = "";
  int filterIndex = 0;
  bool fileMustExist = false;
  bool folderMustExist = false;
  bool askOverwrite = false;
  bool offerCreate = false;
  bool keepCurrentFolder = false;
  const char* initialFolder = "";
  const char* defaultExtension = "";
  bool multiSelect = false;  // several files at once: ChosenFiles
};

// Shows the open-file dialog of a common-dialog unit; true when the user confirmed a
// file, whose full path is then the unit's file name.
bool OpenCommonDialog(int window, int unit);

// Shows the save-file dialog of a common-dialog unit, opening in `folder` when one is
// given; true when the user confirmed a name. With a default extension the dialog adds
// one to a name typed without any (the chosen type's own where the type list names one)
// before it asks about replacing, so the one path of ChosenFiles is the file it asked
// about.
bool SaveCommonDialog(int window, int unit, const std::wstring& folder = std::wstring());

// The type chosen in the unit's list when its dialog was last confirmed, from 1; 0 before.
int ChosenFilterIndex(int window, int unit);

// The full paths of the files the unit's dialog last confirmed, in the order the dialog
// gave them; one path without multi-select.
std::vector<std::wstring> ChosenFiles(int window, int unit);

}  // namespace zanvo
