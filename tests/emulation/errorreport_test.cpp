// The error report: the current error's message under the title "Error", with the icon the
// caller asks for, and the error cleared afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "emulation/errorreport.h"
#include "emulation/headlesshost.h"

namespace {

// Records the message box type as well as what the headless host keeps.
class IconHost : public HeadlessHost {
public:
    int ShowMessage(const std::string& text, const std::string& title, int type) override {
        types.push_back(type);
        return HeadlessHost::ShowMessage(text, title, type);
    }
    std::vector<int> types;
};

TEST(ErrorReport, ShowsTheCurrentErrorWithTheCallersIconAndClearsIt) {
    IconHost host;
    Error::SetError(Error::ErrFontLoad);
    ReportError(host, MsgIconWarning);
    Error::SetError(Error::ErrTapeMount);
    ReportError(host, MsgIconCritical);
    EXPECT_EQ(Error::GetError(), Error::ErrNone);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0], std::string("Error: ") + Error::ErrorText(Error::ErrFontLoad));
    EXPECT_EQ(host.Messages()[1], "Error: TAPEイメージのマウントに失敗しました");
    EXPECT_EQ(host.types, (std::vector<int>{MsgIconWarning, MsgIconCritical}));
}

// A ROM error carries a detail line (the file); it goes under the message, once, and a
// later error without one shows no stale line.
TEST(ErrorReport, ShowsTheDetailLineUnderTheMessageOnlyForItsOwnError) {
    IconHost host;
    Error::SetError(Error::ErrRomSize, "ファイル: /r/BASICROM.60 (100 バイト、必要なサイズ 16384 バイト)");
    ReportError(host, MsgIconCritical);
    EXPECT_EQ(Error::GetErrorDetail(), "");
    Error::SetError(Error::ErrRomMissing);
    ReportError(host, MsgIconCritical);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0],
              "Error: ROMイメージのサイズが不正です\nファイル: /r/BASICROM.60 (100 バイト、必要なサイズ 16384 バイト)");
    EXPECT_EQ(host.Messages()[1], std::string("Error: ") + Error::ErrorText(Error::ErrRomMissing));
}

}  // namespace
