#include "peripherals/printer.h"

#include "base/pathutil.h"

cPRT::~cPRT() { Close(); }

void cPRT::SetFile(const std::string& path) {
    Close();
    path_ = path;
}

void cPRT::Close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

void cPRT::Strobe(bool on) {
    if (!strobe_ && on) {
        if (!fp_ && !path_.empty()) fp_ = std::fopen(ToHostEncoding(path_).c_str(), "ab");
        if (fp_) std::fputc(data_, fp_);
    } else if (strobe_ && !on) {
        Close();
    }
    strobe_ = on;
}
