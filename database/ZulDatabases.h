// The database layer's front: a connection (TQamDatabase) with the result sets it answers
// (TQamTable) and the row builder it hands out (TQamInsertUpdateRow). Code above the layer
// includes this; the layer's own units include only the part they use.
#pragma once

#include "database/ZulInsertUpdateRow.h"
#include "database/ZulQamDatabase.h"
#include "database/ZulQamTable.h"
