/*
 * Fetches the message before clearing the error code it comes from.
 */
#include "emulation/errorreport.h"

#include "base/error.h"
#include "core/hostif.h"

void ReportError(IHost& host, int icon) {
    host.ShowMessage(Error::GetErrorMessage(), "Error", icon);
    Error::SetError(Error::ErrNone);
}
