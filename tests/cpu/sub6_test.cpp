/*
 * Tests the sub-CPU as the main CPU sees it: key and tape requests and commands go in, and Run
 * lists what was delivered as pairs of vector and data byte, with -1 where only a vector came. A
 * delivery ends once the main CPU has taken it; Run with false as its second argument leaves the
 * interrupt untaken, which keeps the engine in state 4. The last tests save in that state and load
 * damaged ones, which must end idle or be refused as a whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "memory/mem6.h"
#include "persistence/ini.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using Got = std::vector<std::pair<int, int>>;

TEST(Sub6, OrdinaryAndSpecialKeysAndJoystickAnswer) {
    TestMachine vm;
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'a'));
    EXPECT_EQ(vm.Run(5000), (Got{{0x02, 'a'}}));
    EXPECT_TRUE(vm.sub->RequestKeyIntr(4, 0xF0));
    EXPECT_EQ(vm.Run(5000), (Got{{0x14, 0xF0}}));
    EXPECT_TRUE(vm.sub->RequestKeyIntr(2, 0x07));
    EXPECT_EQ(vm.Run(5000), (Got{{0x14, 0x07}}));
    EXPECT_EQ(vm.sub->GetStatus8049(), 0);
    EXPECT_EQ(vm.sub->GetIntrFlag(), 0);

    // Game keys come from the last scan: SPACE and LEFT.
    vm.key->GetLiveMatrix()[5] &= ~0x80;
    // A cleared bit is a pressed key. The command answers from the last scan, so the live matrix
    // must be scanned first; both keys together give A0H.
    vm.key->GetLiveMatrix()[8] &= ~0x20;
    vm.key->ScanMatrix();
    vm.Run(5000);  // the scan sent LEFT (the higher row) as a key
    vm.Command(0x06);
    EXPECT_EQ(vm.Run(5000), (Got{{0x16, 0xA0}}));
}

TEST(Sub6, JoystickAnswerGoesBeforeAPendingKey) {
    TestMachine vm;
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'x'));
    vm.Command(0x06);
    vm.Command(0x06);  // ignored while one is pending
    // The answer overtakes the key although the key was requested first, and two commands give a
    // single answer. It is 00H as no game key is down.
    EXPECT_EQ(vm.Run(10000), (Got{{0x16, 0x00}, {0x02, 'x'}}));
}

TEST(Sub6, ASecondKeyWhileOneIsPendingIsRefused) {
    TestMachine vm;
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'a'));
    EXPECT_FALSE(vm.sub->RequestKeyIntr(0, 'b'));
    EXPECT_FALSE(vm.sub->RequestKeyIntr(1, 0xFA));
    // The refused keys are dropped and not queued; the caller has to ask again, as below for 'b'.
    EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'a'}}));
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'b'));
    EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'b'}}));
}

TEST(Sub6, StopDuringATapeLoadAndWithTheTapeIdle) {
    TestMachine vm;
    EXPECT_TRUE(vm.sub->RequestKeyIntr(1, 0xFA));
    EXPECT_EQ(vm.Run(10000), (Got{{0x14, 0xFA}}));

    // Starts a load, status 1. STOP then has its own vector, 0EH, without a data byte, where with
    // the tape idle it came as special key FAH.
    vm.Command(0x19);
    EXPECT_EQ(vm.sub->GetCmtStatus(), 1);
    EXPECT_TRUE(vm.sub->RequestKeyIntr(1, 0xFA));
    EXPECT_EQ(vm.Run(10000), (Got{{0x0E, -1}})) << "the vector alone";
    EXPECT_EQ(vm.sub->GetIntrFlag(), 0);
    vm.Command(0x1A);
    EXPECT_EQ(vm.sub->GetCmtStatus(), 0);
}

TEST(Sub6, TapeBytesAndKeysShareTheEngine) {
    TestMachine vm;
    EXPECT_FALSE(vm.sub->RequestCmtIntr(0x11)) << "not loading";
    EXPECT_FALSE(vm.sub->IsReadyForCmtByte());
    vm.Command(0x19);
    EXPECT_TRUE(vm.sub->IsReadyForCmtByte());
    EXPECT_TRUE(vm.sub->RequestCmtIntr(0x42));
    EXPECT_FALSE(vm.sub->IsReadyForCmtByte());
    EXPECT_FALSE(vm.sub->RequestCmtIntr(0x43)) << "one pending";
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'k')) << "a key does not wait behind the tape";
    // Tape byte and key are held separately, so the key was accepted while the byte was pending,
    // and both are delivered in turn.
    EXPECT_EQ(vm.Run(10000), (Got{{0x08, 0x42}, {0x02, 'k'}}));
    EXPECT_TRUE(vm.sub->IsReadyForCmtByte());

    // BoostUp: the ROM's flag at FA19H bit 1 (in the machine's RAM) holds the reader back.
    vm.vm()->mem->Write(0xFA19, 0x02);
    // With only this hook set, and returning true, the reader is held back while bit 1 at FA19H is
    // set and let go when it is cleared.
    SUB6::TapeHooks hooks;
    hooks.is_boost_up = [] { return true; };
    vm.sub->SetTapeHooks(hooks);
    EXPECT_FALSE(vm.sub->IsReadyForCmtByte());
    vm.vm()->mem->Write(0xFA19, 0x00);
    EXPECT_TRUE(vm.sub->IsReadyForCmtByte());
}

TEST(Sub6, TheEngineWaitsForTheMainCpuWithoutTimeOut) {
    TestMachine vm;
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'w'));
    // Far longer than the 10000 that is enough for a delivery elsewhere, yet the request stays
    // raised and the key is not lost.
    vm.Run(200000, false);
    EXPECT_EQ(vm.sub->GetStatus8049(), 4) << "still in delivery";
    EXPECT_TRUE(vm.intr->GetIntrFlag() & INT6::IREQ_8049);
    EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'w'}}));
}

struct TapeLog {
    std::vector<int> bytes;
    std::vector<int> bauds;
    int opens = 0, closes = 0;
    SUB6::TapeHooks Hooks() {
        SUB6::TapeHooks h;
        h.open_save = [this] { opens++; };
        h.close_save = [this] { closes++; };
        h.write_save = [this](BYTE b) { bytes.push_back(b); };
        h.set_save_baud = [this](int b) { bauds.push_back(b); };
        return h;
    }
};

TEST(Sub6, TapeSaveCommands) {
    TestMachine vm;
    TapeLog log;
    vm.sub->SetTapeHooks(log.Hooks());
    vm.Command(0x3E);
    vm.Command(0x39);
    EXPECT_EQ(vm.sub->GetCmtStatus(), 2);
    // 38H marks the next byte as save data. That is why 19H is written and does not start a load;
    // the final list holds the two data bytes without their 38H.
    vm.Command(0x38);
    vm.Command(0x19);  // data, not the load command
    EXPECT_EQ(vm.sub->GetCmtStatus(), 2);
    vm.Command(0x38);
    vm.Command(0xD3);
    vm.Command(0x3D);
    vm.Command(0x3A);
    EXPECT_EQ(vm.sub->GetCmtStatus(), 0);
    EXPECT_EQ(log.bytes, (std::vector<int>{0x19, 0xD3}));
    EXPECT_EQ(log.bauds, (std::vector<int>{1200, 600}));
    EXPECT_EQ(log.opens, 1);
    EXPECT_EQ(log.closes, 1);
}

TEST(Sub6, ASaveByteDuringAKeyDeliveryIsStillSaveData) {
    TestMachine vm;
    TapeLog log;
    vm.sub->SetTapeHooks(log.Hooks());
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'q'));
    vm.Run(2000, false);  // vector sent, not taken yet
    ASSERT_EQ(vm.sub->GetStatus8049(), 4);
    vm.Command(0x38);
    EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'q'}}));
    // The engine remembers through the delivery that a save byte is due, so 1AH is stored and not
    // taken as the command that ends a load.
    vm.Command(0x1A);
    EXPECT_EQ(log.bytes, (std::vector<int>{0x1A}));
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'r'));
    EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'r'}})) << "the delivery goes on after the byte";
}

TEST(Sub6, KanaCommandsOnlyOnTheMk2) {
    for (bool mk2 : {false, true}) {
        SCOPED_TRACE(mk2 ? "SUB62" : "SUB60");
        TestMachine vm(mk2 ? 62 : 60);
        vm.Command(0x04);
        EXPECT_EQ(vm.key->IsKana(), mk2);
        vm.Command(0x05);
        EXPECT_EQ(vm.key->IsKatakana(), mk2);
        // 04H toggles: the mkII is back to no kana after the second one, and the other model never
        // left it.
        vm.Command(0x04);
        EXPECT_FALSE(vm.key->IsKana());
    }
}

class Sub6Doko : public ::testing::Test {
protected:
    void SetUp() override {
        file = fs::path(HARUNOKI_TEST_BINARY_DIR) / "sub6_doko.ini";
        { std::ofstream(file) << "[8049]\n"; }
        // The inner block has closed the stream, so the heading is in the file before it is read.
        ASSERT_TRUE(ini.Read(file.string()));
    }
    fs::path file;
    cIni ini;
};

TEST_F(Sub6Doko, RoundTripInTheMiddleOfADelivery) {
    TestMachine a;
    EXPECT_TRUE(a.sub->RequestKeyIntr(0, 's'));
    a.Command(0x19);
    a.Run(2000, false);
    ASSERT_EQ(a.sub->GetStatus8049(), 4);
    ASSERT_TRUE(a.sub->DokoSave(&ini));
    std::string text;
    EXPECT_TRUE(ini.GetString("8049", "IntrFlag", text, ""));
    // The key's request bit is still set in the middle of the delivery, so the request is saved
    // along with its code and the events.
    EXPECT_EQ(text, "0x00000020");
    EXPECT_TRUE(ini.GetString("8049", "Event00000001", text, ""));
    EXPECT_TRUE(ini.GetString("8049", "Event00000003", text, ""));

    TestMachine b;
    ASSERT_TRUE(b.sub->DokoLoad(&ini));
    EXPECT_EQ(b.sub->GetStatus8049(), 4);
    EXPECT_EQ(b.sub->GetCmtStatus(), 1);
    EXPECT_EQ(b.sub->GetKeyCode(), 's');
}

TEST_F(Sub6Doko, AnInconsistentStateIsTakenAsIdle) {
    // A delivery state without its delivery event, an unknown state, flags beyond the eight
    // requests: none of them may stop the next key from arriving.
    for (const char* status : {"4", "8", "512", "516", "77", "1033"}) {
        SCOPED_TRACE(status);
        ini.PutValue("8049", nullptr, "Status8049", status);
        ini.PutValue("8049", nullptr, "IntrFlag", "0x00000100");
        TestMachine vm;
        ASSERT_TRUE(vm.sub->DokoLoad(&ini));
        const int s = vm.sub->GetStatus8049();
        // Waiting for a save byte is a state that may be loaded as such; it ends when the byte
        // comes, and only then can idle be expected.
        if (s == SUB6::ST_SAVEDATA) {
            vm.Command(0x00);  // the awaited save byte
        }
        EXPECT_EQ(vm.sub->GetStatus8049(), 0);
        EXPECT_EQ(vm.sub->GetIntrFlag(), 0);
        EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'i'));
        EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'i'}}));
    }
}

TEST_F(Sub6Doko, ALostPollEventIsRestarted) {
    TestMachine vm;
    vm.sche->Delete(vm.sub, SUB6::EID_POLL);
    // The section holds only its heading, so the poll event cannot come from the file. The load
    // itself has to start it for the key below to arrive.
    ASSERT_TRUE(vm.sub->DokoLoad(&ini));
    EXPECT_TRUE(vm.sub->RequestKeyIntr(0, 'p'));
    EXPECT_EQ(vm.Run(10000), (Got{{0x02, 'p'}}));
}

TEST_F(Sub6Doko, MalformedValuesFailAndChangeNothing) {
    for (auto [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"CmtStatus", "3"}, {"KeyCode", "0x100"}, {"Status8049", "abc"}, {"Event00000002", "1 x 2 3"}}) {
        SCOPED_TRACE(key);
        cIni bad;
        { std::ofstream(file) << "[8049]\n"; }
        ASSERT_TRUE(bad.Read(file.string()));
        // A valid value beside the bad one: the status must still be 0 afterwards, so nothing is
        // applied when one value fails. In the CmtStatus case the next line puts 3 in its place.
        bad.PutValue("8049", nullptr, "CmtStatus", "1");
        bad.PutValue("8049", nullptr, key, value);
        TestMachine vm;
        EXPECT_FALSE(vm.sub->DokoLoad(&bad));
        EXPECT_EQ(vm.sub->GetCmtStatus(), 0);
    }
    TestMachine vm;
    EXPECT_FALSE(vm.sub->DokoLoad(nullptr));
}

}  // namespace
