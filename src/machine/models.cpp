/*
 * Maps a model code to a newly allocated machine, defaulting to VM60.
 */
#include "machine/models.h"

#include "machine/vm60.h"
#include "machine/vm62.h"

VM6* CreateMachine(int model, EL6* el) {
    switch (model) {
    case 62: return new VM62(el);
    case 66: return new VM66(el);
    default: return new VM60(el);
    }
}
