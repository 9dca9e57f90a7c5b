#include "res/MenuResources.h"

namespace res {

// The program's menus in ascending id order; the frame's menus join here with their commands.
const MenuResource* const kProgramMenus = nullptr;
const size_t kProgramMenuCount = 0;

} // namespace res
