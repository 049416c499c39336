#pragma once
// The data-aware controls a window binds to its record sets' fields.
#include "dbedit.h"
#include "dblookupcombobox.h"
#include "dbmemo.h"
