// `bookrental --labels SHOP OUT.pdf CODE…`: writes the labels of the given book codes to a PDF
// on the default sheet, without a display. Exit status 0 when every code had a book, 1 when
// some had none (the others are printed), 2 when nothing could be written.
#pragma once

// True when the arguments ask for labels; `status` is then the exit status.
bool runLabelCommand(int argc, char** argv, int* status);
