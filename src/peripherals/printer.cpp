/*
 * Appends one byte per rising strobe, opening the file on demand and closing it when the strobe
 * falls.
 */
#include "peripherals/printer.h"

#include <cerrno>
#include <cstring>

#include "base/pathutil.h"

cPRT::~cPRT() { Close(); }

void cPRT::SetFile(const std::string& path) {
    // Closing comes first, so that a close error names the old path and does not mark the new file
    // as failed.
    Close();
    path_ = path;
    failed_ = false;
}

void cPRT::Close() {
    if (fp_ && std::fclose(fp_) != 0) Fail("cannot write", errno);
    fp_ = nullptr;
}

void cPRT::Fail(const char* what, int err) {
    if (!failed_) std::fprintf(stderr, "printer: %s %s: %s\n", what, path_.c_str(), std::strerror(err));
    failed_ = true;
}

void cPRT::Strobe(bool on) {
    if (!strobe_ && on) {
        if (!fp_ && !path_.empty()) {
            fp_ = std::fopen(ToHostEncoding(path_).c_str(), "ab");
            if (!fp_) Fail("cannot open", errno);
        }
        // Flushed at once: a full disk shows on this byte, not at some later close.
        if (fp_ && (std::fputc(data_, fp_) == EOF || std::fflush(fp_) != 0)) {
            // Reported before fclose, which may change errno.
            Fail("cannot write", errno);
            std::fclose(fp_);
            fp_ = nullptr;
        }
    } else if (strobe_ && !on) {
        Close();
    }
    strobe_ = on;
}
