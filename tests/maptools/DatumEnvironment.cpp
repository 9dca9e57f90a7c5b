// The datum table is built once for the whole run.
#include "common/DatumEnvironment.h"
