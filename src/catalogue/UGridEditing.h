// Ends an open cell editor of a grid, keeping what was typed, so that a command started by
// a key while the editor is open (F2 saving the row) sees the typed text.
#pragma once

class DBGrid;

void commitCellEditor(DBGrid* grid);
