// Save-state interface of every device with state.
#pragma once

class cIni;

class IDoko {
public:
    virtual bool DokoLoad(cIni* ini) = 0;
    virtual bool DokoSave(cIni* ini) = 0;
    virtual ~IDoko() = default;
};
