// The shared test support, under the name the core tests have always used.
#pragma once

#include "support/romtest.h"
