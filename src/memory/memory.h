// The memory devices of every model.
#pragma once

#include "memory/mem6.h"
#include "memory/mem60.h"
#include "memory/mem62.h"
