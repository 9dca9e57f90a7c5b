#include "res/MenuResources.h"

namespace res {

// The program's accelerator tables in ascending id order; the frame's table joins here.
const AcceleratorResource* const kProgramAccelerators = nullptr;
const size_t kProgramAcceleratorCount = 0;

} // namespace res
