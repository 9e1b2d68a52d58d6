// The machine of a configured model code.
#pragma once

class EL6;
class VM6;

// 62 and 66 build their own machines; any other code builds the PC-6001.
VM6* CreateMachine(int model, EL6* el);
