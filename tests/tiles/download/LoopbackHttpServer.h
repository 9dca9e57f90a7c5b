#pragma once
// Moved to tests/common; kept for tests written before the move.
#include "common/LoopbackHttpServer.h"
