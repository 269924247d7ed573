#pragma once
// The images of the main window's actions, shown in the ribbon, the menus and the list popups:
// the list image of what an action works on with a small sign of what it does (add, edit,
// delete, ...), or, for the program's own actions, a plate drawn for it.

#include <QIcon>

#include "console/core/ActionEnabling.h"
#include "console/ui/ImageList.h"
#include "console/ui/MainActions.h"

namespace harlune::ui {

// The action's image at the size of each list (the small one for menus, the large one for the
// ribbon's large and image-only buttons).
QIcon ActionIcon(core::TMainAction action, const TImageList& small, const TImageList& large);
// Gives every action its image.
void SetActionImages(TMainActions& actions, const TImageList& small, const TImageList& large);

}  // namespace harlune::ui
