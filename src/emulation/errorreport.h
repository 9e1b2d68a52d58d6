// How the program tells the user about the current error code.
#pragma once

class IHost;

// Shows the current error's message (and its detail line) in a message box titled "Error" with the given icon
// type (MsgType), then clears the error.
void ReportError(IHost& host, int icon);
